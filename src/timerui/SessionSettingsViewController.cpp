/*
 * Edits the manager's timer set in place through one binder per setting, which reads the value
 * from the model, writes it there and shows it in its control. Loading goes from model to control,
 * a user's action from control to model, and a reset does both. Edits therefore count at once, and
 * OK merely closes the panel. When the panel goes away the whole set is handed to Settings and the
 * binders are released; from then on the binder accessors return null and the actions do nothing,
 * so a closed panel is not meant to be shown again.
 */
#include "timerui/SessionSettingsViewController.h"

#include "kit/PopUpButton.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/Settings.h"
#include "store/TavrinManager.h"
#include "timer/SessionDurations.h"
#include "timer/TavrinSet.h"
#include "timerui/TimerMenus.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The slider works in whole steps while the session keeps a fraction: position 35 stands for a
// volume of 0.35.
constexpr int volumeSteps = 100;

// Looked up at each call and not kept, so the binders work on whatever set the manager holds at
// that moment. The set must exist, as the pointer is not checked.
TavrinSet& model()
{
    return *TavrinManager::shared().tavrinSet();
}

TavrinSession& session()
{
    return *model().session;
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    // Starting from the label's own font changes the weight alone and keeps its family and size.
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

SessionSettingsViewController::SessionSettingsViewController(QWidget* parent)
    : QDialog(parent)
{
    // Neither closable nor resizable: the panel goes away through its OK button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_autostartCheckbox = new QCheckBox(
        localized("Start the next session automatically", "Autostart check box"), this);
    m_pauseOnSleepCheckbox = new QCheckBox(
        localized("Pause the session when the computer sleeps", "Pause on sleep check box"), this);
    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setRange(0, volumeSteps);
    // A page step moves the volume by 0.1.
    m_volumeSlider->setPageStep(10);
    m_workDurationPopup = new PopUpButton(this);
    // The menus are filled before loadSettings() runs, because showing a value only selects an
    // item that is already there, by index or by title.
    fillDurationPopup(m_workDurationPopup);
    m_breakDurationPopup = new PopUpButton(this);
    fillDurationPopup(m_breakDurationPopup);
    m_restFrequencyPopup = new PopUpButton(this);
    fillRestFrequencyPopup(m_restFrequencyPopup);
    m_workSoundsPopup = new PopUpButton(this);
    fillSoundPopup(m_workSoundsPopup);
    m_breakSoundsPopup = new PopUpButton(this);
    fillSoundPopup(m_breakSoundsPopup);
    m_restSoundsPopup = new PopUpButton(this);
    fillSoundPopup(m_restSoundsPopup);
    m_resetButton = new QPushButton(localized("Reset to Default", "Reset session settings"), this);
    // Keeps the default role with OK when the focus is on this button, so that Return does not
    // reset the settings by surprise.
    m_resetButton->setAutoDefault(false);
    m_okButton = new QPushButton(localized("OK", "OK"), this);
    m_okButton->setDefault(true);

    // The user's changes only: programmatic updates send none of these.
    connect(m_autostartCheckbox, &QCheckBox::clicked, this,
        [this] { autostartAction(m_autostartCheckbox); });
    connect(m_pauseOnSleepCheckbox, &QCheckBox::clicked, this,
        [this] { pauseOnSleepAction(m_pauseOnSleepCheckbox); });
    // Keys and clicks on the track change the value at once; a drag counts when it ends.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this] {
        // Without this test a drag would store the volume and start a sample sound at every step
        // it passes.
        if (!m_volumeSlider->isSliderDown())
            volumeAction(m_volumeSlider);
    });
    // Comes once at the end of a drag, also when the handle is back where it started, so letting
    // go of it gives a sample either way.
    connect(
        m_volumeSlider, &QSlider::sliderReleased, this, [this] { volumeAction(m_volumeSlider); });
    m_workDurationPopup->setActionHandler(
        [this](Actionable&) { workDurationPopupAction(m_workDurationPopup); });
    m_breakDurationPopup->setActionHandler(
        [this](Actionable&) { breakDurationPopupAction(m_breakDurationPopup); });
    m_restFrequencyPopup->setActionHandler(
        [this](Actionable&) { restFrequencyPopupAction(m_restFrequencyPopup); });
    m_workSoundsPopup->setActionHandler(
        [this](Actionable&) { workSoundsPopupAction(m_workSoundsPopup); });
    m_breakSoundsPopup->setActionHandler(
        [this](Actionable&) { breakSoundsPopupAction(m_breakSoundsPopup); });
    m_restSoundsPopup->setActionHandler(
        [this](Actionable&) { restSoundsPopupAction(m_restSoundsPopup); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] { resetToDefault(m_resetButton); });
    connect(m_okButton, &QPushButton::clicked, this, [this] { okAction(m_okButton); });

    auto* lengths = new QFormLayout;
    lengths->setLabelAlignment(Qt::AlignRight);
    lengths->addRow(localized("Work session:", "Work length label"), m_workDurationPopup);
    lengths->addRow(localized("Break:", "Break length label"), m_breakDurationPopup);
    auto* rest = new QHBoxLayout;
    rest->addWidget(m_restFrequencyPopup);
    rest->addWidget(new QLabel(localized("work sessions", "After the rest frequency"), this));
    rest->addStretch(1);
    lengths->addRow(localized("Rest after:", "Rest frequency label"), rest);

    auto* sounds = new QFormLayout;
    sounds->setLabelAlignment(Qt::AlignRight);
    sounds->addRow(localized("End of work:", "Work end sound label"), m_workSoundsPopup);
    sounds->addRow(localized("End of break:", "Break end sound label"), m_breakSoundsPopup);
    sounds->addRow(localized("Start of rest:", "Rest start sound label"), m_restSoundsPopup);
    sounds->addRow(localized("Volume:", "Volume label"), m_volumeSlider);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_resetButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    // Holds the dialog at the size its contents ask for, which also takes resizing away from the
    // user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(sectionTitle(localized("Sessions", "Session settings section"), this));
    layout->addLayout(lengths);
    layout->addSpacing(8);
    layout->addWidget(sectionTitle(localized("Sounds", "Session settings section"), this));
    layout->addLayout(sounds);
    layout->addSpacing(8);
    layout->addWidget(m_autostartCheckbox);
    layout->addWidget(m_pauseOnSleepCheckbox);
    layout->addSpacing(10);
    layout->addLayout(buttons);

    // Tab goes down the panel as it reads; the keyboard starts at the work length.
    QWidget* order[] = { m_workDurationPopup, m_breakDurationPopup, m_restFrequencyPopup,
        m_workSoundsPopup, m_breakSoundsPopup, m_restSoundsPopup, m_volumeSlider,
        m_autostartCheckbox, m_pauseOnSleepCheckbox, m_resetButton, m_okButton };
    // A call links just two neighbours, so the chain is built from front to back: 11 widgets take
    // 10 calls. A new control needs its place in the list above, or its turn is left to the order
    // of creation.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    m_workDurationPopup->setFocus(Qt::OtherFocusReason);

    // Runs after the controls, menus and connections are complete, as it touches every bound
    // control and creates the binders on the way.
    loadSettings();
    updateWindowTitle();
}

// A panel that is already hidden, or was never shown, saves nothing here.
SessionSettingsViewController::~SessionSettingsViewController()
{
    // The base destructor hides the panel where our hideEvent no longer runs.
    if (isVisible())
        viewDidDisappear();
}

// --- Binders ------------------------------------------------------------------------------------

const RequiredBinder<bool>* SessionSettingsViewController::autostartBinder()
{
    // Made on first use, and not again once the binders are released. The returned pointer leads
    // into the member itself, so it is valid only until releaseBinders() and should be fetched
    // anew for each use.
    if (!m_autostartBinder && !m_bindersReleased)
        m_autostartBinder.emplace([] { return model().autostart; },
            [](const bool& v) { model().autostart = v; },
            [this](const bool& v) {
                // Setting the state from code does not emit clicked, so showing a value does not
                // write it back.
                m_autostartCheckbox->setCheckState(v ? Qt::Checked : Qt::Unchecked);
            });
    return m_autostartBinder ? &*m_autostartBinder : nullptr;
}

const RequiredBinder<bool>* SessionSettingsViewController::pauseOnSleepBinder()
{
    if (!m_pauseOnSleepBinder && !m_bindersReleased)
        m_pauseOnSleepBinder.emplace([] { return model().pauseOnSleep; },
            [](const bool& v) { model().pauseOnSleep = v; },
            [this](const bool& v) {
                m_pauseOnSleepCheckbox->setCheckState(v ? Qt::Checked : Qt::Unchecked);
            });
    return m_pauseOnSleepBinder ? &*m_pauseOnSleepBinder : nullptr;
}

const RequiredBinder<float>* SessionSettingsViewController::volumeBinder()
{
    if (!m_volumeBinder && !m_bindersReleased)
        m_volumeBinder.emplace([] { return session().volume; },
            [](const float& v) { session().volume = v; },
            [this](const float& v) {
                // Unlike clicked, valueChanged also fires when code sets the value. Unblocked,
                // merely loading the panel would run volumeAction(), which writes the volume back
                // and plays a sound.
                const QSignalBlocker quiet(m_volumeSlider);
                // Rounds to the nearest step: a stored 0.456 becomes 45.6 and shows as 46, where a
                // plain cast would give 45.
                m_volumeSlider->setValue(static_cast<int>(std::lround(v * volumeSteps)));
            });
    return m_volumeBinder ? &*m_volumeBinder : nullptr;
}

const RequiredBinder<double>* SessionSettingsViewController::workDurationBinder()
{
    return durationBinder(m_workDurationBinder, Mode::Work, &TavrinSession::workDuration,
        &SessionSettingsViewController::m_workDurationPopup);
}

const RequiredBinder<double>* SessionSettingsViewController::breakDurationBinder()
{
    return durationBinder(m_breakDurationBinder, Mode::Break, &TavrinSession::breakDuration,
        &SessionSettingsViewController::m_breakDurationPopup);
}

// Serves both lengths: the member pointers say which session field and which popup belong
// together. The lambdas capture them by value because the binder outlives this call, and the
// reference to the optional is used only during it.
const RequiredBinder<double>* SessionSettingsViewController::durationBinder(
    std::optional<RequiredBinder<double>>& binder, Mode mode, double TavrinSession::*duration,
    PopUpButton* SessionSettingsViewController::*popup)
{
    if (!binder && !m_bindersReleased)
        binder.emplace([duration] { return session().*duration; },
            [mode, duration](const double& v) {
                // The session is written before the manager is told, so anything that reads the
                // length from the session during applyDuration() finds the new one.
                session().*duration = v;
                TavrinManager::shared().applyDuration(v, mode);
            },
            [this, popup](
                const double& v) { (this->*popup)->setCurrentIndex(durationPopupIndex(v)); });
    return binder ? &*binder : nullptr;
}

const RequiredBinder<RestFrequency>* SessionSettingsViewController::restFrequencyBinder()
{
    if (!m_restFrequencyBinder && !m_bindersReleased)
        m_restFrequencyBinder.emplace([] { return session().restFrequency; },
            [](const RestFrequency& v) { session().restFrequency = v; },
            [this](const RestFrequency& v) {
                // The title built here has to equal the one the menu was filled with, since the
                // item is found by its text. A raw value of 6 looks for "6"; None looks for the
                // localized words.
                selectItem(m_restFrequencyPopup,
                    v == RestFrequency::None ? localized("No Rest", "No Rest")
                                             : QString::number(rawValue(v)));
            });
    return m_restFrequencyBinder ? &*m_restFrequencyBinder : nullptr;
}

namespace {

// No sound is a choice of its own with a localized title, while a sound is listed under its raw
// value. When no item has the title, the popup keeps its current selection.
void showSound(PopUpButton* popup, const std::optional<Sound>& sound)
{
    const QString title = sound ? rawValue(*sound) : localized("No Sound", "No Sound");
    const int index = popup->findText(title);
    if (index >= 0)
        popup->setCurrentIndex(index);
}

} // namespace

// The sounds use Binder and not RequiredBinder because their value may be absent: the setter takes
// an optional, and an empty one stores "no sound".
const Binder<Sound>* SessionSettingsViewController::workSoundBinder()
{
    if (!m_workSoundBinder && !m_bindersReleased)
        m_workSoundBinder.emplace([] { return session().endWorkSound; },
            [](const std::optional<Sound>& v) { session().endWorkSound = v; },
            [this](const std::optional<Sound>& v) { showSound(m_workSoundsPopup, v); });
    return m_workSoundBinder ? &*m_workSoundBinder : nullptr;
}

const Binder<Sound>* SessionSettingsViewController::breakSoundBinder()
{
    if (!m_breakSoundBinder && !m_bindersReleased)
        m_breakSoundBinder.emplace([] { return session().endBreakSound; },
            [](const std::optional<Sound>& v) { session().endBreakSound = v; },
            [this](const std::optional<Sound>& v) { showSound(m_breakSoundsPopup, v); });
    return m_breakSoundBinder ? &*m_breakSoundBinder : nullptr;
}

const Binder<Sound>* SessionSettingsViewController::restSoundBinder()
{
    if (!m_restSoundBinder && !m_bindersReleased)
        m_restSoundBinder.emplace([] { return session().startRestSound; },
            [](const std::optional<Sound>& v) { session().startRestSound = v; },
            [this](const std::optional<Sound>& v) { showSound(m_restSoundsPopup, v); });
    return m_restSoundBinder ? &*m_restSoundBinder : nullptr;
}

void SessionSettingsViewController::selectItem(PopUpButton* popup, const QString& title)
{
    // findText() gives -1 for an unknown title. Passing that on would clear the selection, hence
    // the test.
    const int index = popup->findText(title);
    if (index >= 0)
        popup->setCurrentIndex(index);
}

// The flag matters as much as the resets: the accessors build a missing binder on demand, so
// without it the next action would bring one back and change the model after the save.
void SessionSettingsViewController::releaseBinders()
{
    m_autostartBinder.reset();
    m_pauseOnSleepBinder.reset();
    m_volumeBinder.reset();
    m_workDurationBinder.reset();
    m_breakDurationBinder.reset();
    m_restFrequencyBinder.reset();
    m_workSoundBinder.reset();
    m_breakSoundBinder.reset();
    m_restSoundBinder.reset();
    m_bindersReleased = true;
}

// --- Loading, defaults, title -------------------------------------------------------------------

void SessionSettingsViewController::loadSettings()
{
    // Each pair reads the model and shows the value without calling set(), so opening the panel
    // changes nothing and plays nothing.
    if (auto* b = autostartBinder())
        b->update(b->get());
    if (auto* b = pauseOnSleepBinder())
        b->update(b->get());
    if (auto* b = volumeBinder())
        b->update(b->get());
    if (auto* b = workDurationBinder())
        b->update(b->get());
    if (auto* b = breakDurationBinder())
        b->update(b->get());
    if (auto* b = restFrequencyBinder())
        b->update(b->get());
    if (auto* b = workSoundBinder())
        b->update(b->get());
    if (auto* b = breakSoundBinder())
        b->update(b->get());
    if (auto* b = restSoundBinder())
        b->update(b->get());
}

void SessionSettingsViewController::applyDefaults()
{
    // Generic because the binders differ in type. The control is updated first and the model
    // written next; a null binder, as after the release, is skipped. Going through the binders and
    // not through the actions also keeps a reset silent.
    const auto reset = [](const auto* binder, const auto& value) {
        if (binder) {
            binder->update(value);
            binder->set(value);
        }
    };
    reset(autostartBinder(), false);
    reset(pauseOnSleepBinder(), true);
    reset(volumeBinder(), 1.0f);
    // Lengths are in seconds, so these are 50 minutes of work and a break of 10. Their setters
    // also call applyDuration(), so a reset reaches the manager just as a choice in the popup
    // does.
    reset(workDurationBinder(), 3000.0);
    reset(breakDurationBinder(), 600.0);
    reset(restFrequencyBinder(), RestFrequency::Six);
    reset(workSoundBinder(), std::optional<Sound>(Sound::Temple));
    reset(breakSoundBinder(), std::optional<Sound>(Sound::Coin));
    reset(restSoundBinder(), std::optional<Sound>(Sound::Clapping));
}

void SessionSettingsViewController::updateWindowTitle()
{
    // Names the top-level window that holds the panel, which is the dialog itself while it is a
    // window of its own.
    if (QWidget* top = window())
        top->setWindowTitle(localized("options_title", "Title of the vesk options panel"));
}

// Closing hides the dialog, and hideEvent() then does the saving, so nothing needs to be stored
// here.
void SessionSettingsViewController::dismissPanel()
{
    // Shown as a sheet or in a window of its own, the panel goes away alike.
    done(QDialog::Accepted);
}

void SessionSettingsViewController::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A minimized window hides spontaneously and is still there.
    if (!event->spontaneous())
        viewDidDisappear();
}

void SessionSettingsViewController::viewDidDisappear()
{
    // Saves the model as it stands, whichever way the panel was closed. There is no way to cancel:
    // the edits were made in the live set. A second call would save again and find the binders
    // already gone.
    Settings::setTavrinSet(model());
    releaseBinders();
}

// --- Actions ------------------------------------------------------------------------------------

void SessionSettingsViewController::checkboxAction(
    QCheckBox* box, const RequiredBinder<bool>* binder)
{
    // A box in the mixed state has no Boolean to give.
    if (!binder || box->checkState() == Qt::PartiallyChecked)
        return;
    // The click has already changed the box, so its state is the new value.
    binder->set(box->checkState() == Qt::Checked);
}

// The sender is ignored here and in the other actions, which read their own control; calling one
// without an argument works the same.
void SessionSettingsViewController::autostartAction(QObject*)
{
    checkboxAction(m_autostartCheckbox, autostartBinder());
}

void SessionSettingsViewController::pauseOnSleepAction(QObject*)
{
    checkboxAction(m_pauseOnSleepCheckbox, pauseOnSleepBinder());
}

void SessionSettingsViewController::volumeAction(QObject*)
{
    const auto* binder = volumeBinder();
    if (!binder)
        return;
    // The cast comes before the division on purpose: dividing whole numbers would give 0 for every
    // position below 100. Position 35 gives 0.35.
    binder->set(static_cast<float>(m_volumeSlider->value()) / volumeSteps);
    // The new volume is stored by the time the sample starts. With no end-of-work sound chosen,
    // Temple stands in, so that moving the slider can still be heard.
    TavrinManager::shared().playSound(session().endWorkSound.value_or(Sound::Temple));
}

void SessionSettingsViewController::durationAction(
    PopUpButton* popup, const RequiredBinder<double>* binder)
{
    if (!binder)
        return;
    // The index goes straight into the table of minutes, so the menu must list the lengths in the
    // table's order. No selection is -1 and ends in the fatal stop, like any index past the end.
    const int index = popup->currentIndex();
    if (index < 0 || index >= static_cast<int>(sessionDurationMinutes.size()))
        fatal(QStringLiteral("invalid session length item %1").arg(index));
    // The table holds minutes and the session seconds: an entry of 50 is stored as 3000.
    binder->set(sessionDurationMinutes[static_cast<size_t>(index)] * 60.0);
}

void SessionSettingsViewController::workDurationPopupAction(QObject*)
{
    durationAction(m_workDurationPopup, workDurationBinder());
}

void SessionSettingsViewController::breakDurationPopupAction(QObject*)
{
    durationAction(m_breakDurationPopup, breakDurationBinder());
}

void SessionSettingsViewController::restFrequencyPopupAction(QObject*)
{
    const auto* binder = restFrequencyBinder();
    if (!binder)
        return;
    // The frequency is taken from the item's data and not from its title, which may be localized.
    // Missing data, data that is not a number and a number that is no known frequency all end in
    // the same fatal stop.
    const QVariant data = m_restFrequencyPopup->currentData();
    bool ok = false;
    const int raw = data.toInt(&ok);
    const auto frequency = ok && data.isValid() ? restFrequencyFromRawValue(raw) : std::nullopt;
    if (!frequency)
        fatal("invaild rest frequency object");
    binder->set(*frequency);
}

void SessionSettingsViewController::soundAction(PopUpButton* popup, const Binder<Sound>* binder)
{
    if (!binder)
        return;
    // "No Sound" carries nothing.
    const std::optional<Sound> sound = soundFromRawValue(popup->currentData().toString());
    binder->set(sound);
    // Plays what the model holds after the write, so the user hears the sound that was actually
    // stored; with none stored it stays quiet.
    if (const std::optional<Sound> now = binder->get())
        TavrinManager::shared().playSound(*now);
}

void SessionSettingsViewController::workSoundsPopupAction(QObject*)
{
    soundAction(m_workSoundsPopup, workSoundBinder());
}

void SessionSettingsViewController::breakSoundsPopupAction(QObject*)
{
    soundAction(m_breakSoundsPopup, breakSoundBinder());
}

void SessionSettingsViewController::restSoundsPopupAction(QObject*)
{
    soundAction(m_restSoundsPopup, restSoundBinder());
}

// Takes effect at once and leaves the panel open, so the defaults can still be changed one by one
// before OK.
void SessionSettingsViewController::resetToDefault(QObject*)
{
    applyDefaults();
}

void SessionSettingsViewController::okAction(QObject*)
{
    dismissPanel();
}
