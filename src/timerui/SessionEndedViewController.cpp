/*
 * Builds the panel's widgets once, then fills them with one of three set-ups chosen from the
 * manager's current session and count. A set-up stores its texts together with two functions, and
 * a button press runs the matching function before it closes the panel. Hint texts come from a
 * file read afresh for each hint, with English as the fallback, and an unusable file stops the
 * program. The choice is made in the constructor, so the manager must hold its final state by
 * then.
 */
#include "timerui/SessionEndedViewController.h"

#include "desktop/Presenters.h"

#include "kit/ImageAssets.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/Settings.h"
#include "store/TavrinManager.h"
#include "timer/TavrinSet.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// Without an active task this does nothing; the button that called it still closes the panel.
void startWork()
{
    TavrinManager& manager = TavrinManager::shared();
    if (const auto task = manager.activeTask())
        manager.startWork(task);
}

void startBreak()
{
    TavrinManager& manager = TavrinManager::shared();
    if (const auto task = manager.activeTask())
        manager.startBreak(task);
}

// The count goes to 0 before the event is posted, so listeners find the new value. Without the
// reset, a frequency of 4 and a count of 4 would lead to 5 after the next work session, and the
// panel would announce the rest again.
void acknowledgeRest()
{
    TavrinManager& manager = TavrinManager::shared();
    manager.tavrinSet()->sessionsCompleted = 0;
    manager.postEvent(TavrinManager::Event::sessionModified(SessionEvent::resetCompleted()));
}

// One string for the whole process, made on first use and returned by reference so that
// setHintsFolder() can assign to it. While it is empty, hintsFolder() falls back to the built-in
// folder.
QString& hintsFolderOverride()
{
    static QString folder;
    return folder;
}

// Being noreturn, it can end a branch of a function that has to return a value, without a dummy
// return after it.
[[noreturn]] void noHints()
{
    fatal("No hints in the bundle");
}

} // namespace

SessionEndedViewController::SessionEndedViewController(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_messageIconView = new QLabel(this);
    // The fixed square keeps the text column in the same place whichever picture a set-up chooses.
    m_messageIconView->setFixedSize(64, 64);
    m_messageIconView->setAlignment(Qt::AlignCenter);

    m_titleTextField = new QLabel(this);
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.35);
    title.setWeight(QFont::Bold);
    m_titleTextField->setFont(title);

    m_subTitleTextField = new QLabel(this);
    QFont subtitle = font();
    subtitle.setWeight(QFont::DemiBold);
    m_subTitleTextField->setFont(subtitle);

    m_informativeTextField = new QLabel(this);
    // A wrapping label can be squeezed very narrow, so the minimum width below gives longer hints
    // room before they wrap.
    m_informativeTextField->setWordWrap(true);
    m_informativeTextField->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_informativeTextField->setMinimumWidth(360);

    m_primaryActionButton = new QPushButton(this);
    m_primaryActionButton->setDefault(true);
    m_secondaryActionButton = new QPushButton(this);
    m_pauseButton = new QPushButton(
        localized("Not Now", "Closes the session-ended panel without starting a session"), this);
    // Buttons in a dialog are auto-default unless told otherwise and take over the default role
    // when focused. Turning that off for these two leaves the role with the primary button.
    m_pauseButton->setAutoDefault(false);
    m_secondaryActionButton->setAutoDefault(false);

    // The handlers look the action up at the moment of the click, so a set-up may assign
    // primaryAction and secondaryAction after these connections are made.
    connect(m_primaryActionButton, &QPushButton::clicked, this,
        [this] { primaryButtonAction(m_primaryActionButton); });
    connect(m_secondaryActionButton, &QPushButton::clicked, this,
        [this] { secondaryButtonAction(m_secondaryActionButton); });
    connect(
        m_pauseButton, &QPushButton::clicked, this, [this] { pauseButtonAction(m_pauseButton); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_titleTextField);
    texts->addWidget(m_subTitleTextField);
    texts->addWidget(m_informativeTextField);
    texts->addStretch(1);

    auto* message = new QHBoxLayout;
    message->setSpacing(16);
    message->addWidget(m_messageIconView, 0, Qt::AlignTop);
    message->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pauseButton);
    buttons->addStretch(1);
    buttons->addWidget(m_secondaryActionButton);
    buttons->addWidget(m_primaryActionButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(18);
    layout->addLayout(message, 1);
    layout->addLayout(buttons);

    // This must come last, because the set-ups write to labels and buttons that have to exist by
    // then.
    viewDidLoad();
}

SessionEndedViewController::~SessionEndedViewController() = default;

SessionEndedViewController* SessionEndedViewController::present(QWidget* mainWindow)
{
    // Made without a parent, since presentPanel() finds the window it belongs to. The returned
    // pointer is good only until the panel closes, so a caller that keeps it should hold it in a
    // QPointer.
    auto* panel = new SessionEndedViewController;
    presentPanel(panel, mainWindow);
    return panel;
}

void SessionEndedViewController::presentPanel(QWidget* panel, QWidget* parent)
{
    if (!panel)
        return;
    // No window here means that the panel stands alone. Its flags are then set before it is shown,
    // because changing them hides a widget that is already on screen.
    QWidget* window = Presenters::sheetWindow(parent);
    if (!window)
        panel->setWindowFlags(
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Modeless: the panel waits for its answer while the menus, Quit and the other windows
    // go on working; the end of the session has saved already.
    Presenters::presentPanel(panel, window, Presenters::PanelModality::Modeless);
    if (window)
        return;
    panel->setWindowTitle(localized("BreakAdviceTitle", "Title for the break advice window"));
    // The size is settled first, as the centring below works from the frame's final size. On an
    // available area of 1920 by 1040 at the origin, a frame of 400 by 200 ends up at (760, 420).
    panel->adjustSize();
    if (const QScreen* screen = panel->screen()) {
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
}

void SessionEndedViewController::viewDidLoad()
{
    // Set and session are both used without a check, so the manager needs a set with a session
    // before a panel is constructed.
    const std::shared_ptr<TavrinSet>& set = TavrinManager::shared().tavrinSet();
    const TavrinSession& session = *set->session;
    if (session.mode == Mode::Break) {
        setUpBreakOver();
        return;
    }
    // With a frequency of 4, a count of 3 gives the work-ended set-up, and 4 or more the rest. The
    // test is "at least" because a user who chooses to work on keeps the count, and the rest is
    // then offered again next time. None is ruled out first, so without rests the count does not
    // matter.
    const int frequency = rawValue(session.restFrequency);
    if (session.restFrequency != RestFrequency::None && set->sessionsCompleted >= frequency)
        setUpAllSessionsOver();
    else
        setUpWorkEnded();
}

void SessionEndedViewController::setIcon(const QString& imageName)
{
    const QPixmap image = ImageAssets::imageNamed(imageName, devicePixelRatioF());
    if (image.isNull())
        fatal(QStringLiteral("missing image ") + imageName);
    m_messageIconView->setPixmap(image);
}

// Like the other two set-ups, this one writes the name, the icon, all texts and both actions, so
// calling a different one later leaves nothing of it behind.
void SessionEndedViewController::setUpBreakOver()
{
    m_setUpName = QStringLiteral("breakOver");
    setIcon(QStringLiteral("TavrinWork"));
    m_titleTextField->setText(localized("The break is over", "Break ended"));
    m_primaryActionButton->setText(localized("Start Work", "Start Work"));
    primaryAction = startWork;
    m_secondaryActionButton->setText(localized("Start Break", "Start Break"));
    secondaryAction = startBreak;
    m_subTitleTextField->setText(localized("The break is over", "Break ended"));
    m_informativeTextField->setText(
        localized("Use the buttons to start the work or to continue the break.",
            "Start Work Buttons usage."));
}

void SessionEndedViewController::setUpWorkEnded()
{
    m_setUpName = QStringLiteral("workEnded");
    setIcon(QStringLiteral("TavrinShortBreak"));
    m_titleTextField->setText(localized("Work session ended", "Work ended"));
    m_primaryActionButton->setText(localized("Start Break", "Start Break"));
    primaryAction = startBreak;
    m_secondaryActionButton->setText(localized("Start Work", "Start Work"));
    secondaryAction = startWork;
    // The hint file is read only when suggestions are on; with them off, a missing file does not
    // stop the program.
    const bool suggestions = Settings::suggestBreakActivities();
    if (suggestions) {
        m_subTitleTextField->setText(localized("Small hint for the break:", "Hint"));
        m_informativeTextField->setText(randomHint(false));
    } else {
        m_subTitleTextField->setText(localized("Take a break!", "Invite to break"));
        m_informativeTextField->setText(
            localized("Use the buttons to start the break or to continue working.",
                "Start Break Buttons usage."));
    }
}

void SessionEndedViewController::setUpAllSessionsOver()
{
    m_setUpName = QStringLiteral("allSessionsOver");
    setIcon(QStringLiteral("TavrinLongBreak"));
    m_titleTextField->setText(
        localized("All work sessions are over", "All work sessions are over"));
    m_primaryActionButton->setText(localized("Start Rest", "Start Rest"));
    // The primary button only clears the count here, while the secondary one starts work and
    // leaves the count as it is.
    primaryAction = acknowledgeRest;
    m_secondaryActionButton->setText(localized("Start Work", "Start Work"));
    secondaryAction = startWork;
    const bool suggestions = Settings::suggestBreakActivities();
    if (suggestions) {
        m_subTitleTextField->setText(localized("Enjoy your rest!", "Enjoy your rest!"));
        m_informativeTextField->setText(randomHint(true));
    } else {
        m_subTitleTextField->setText(localized("Time to rest", "Invite to rest"));
        m_informativeTextField->setText(
            localized("Use the buttons to start the rest or to continue working.",
                "Start Rest Buttons usage."));
    }
}

QString SessionEndedViewController::randomHint(bool rest)
{
    // An empty list has to be caught before the draw, which needs at least one entry. The upper
    // bound is excluded, so three hints give the indexes 0 to 2.
    const QStringList hints = loadHints(rest);
    if (hints.isEmpty())
        noHints();
    return hints.at(QRandomGenerator::global()->bounded(hints.size()));
}

QString SessionEndedViewController::hintsFolder()
{
    const QString& folder = hintsFolderOverride();
    return folder.isEmpty() ? QStringLiteral(":/hints") : folder;
}

void SessionEndedViewController::setHintsFolder(const QString& folder)
{
    hintsFolderOverride() = folder;
}

QStringList SessionEndedViewController::hintLines(const QString& text)
{
    // "A\n\nB\n" gives the two lines A and B, so blank lines and a final line feed never turn up
    // as empty hints.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList SessionEndedViewController::loadHints(bool rest, const QString& folder)
{
    const QString name
        = rest ? QStringLiteral("HintsForRest.txt") : QStringLiteral("HintsForBreak.txt");
    // For the language "de" and a break this is ":/hints/de/HintsForBreak.txt", then
    // ":/hints/en/HintsForBreak.txt". The fallback works per file, so a language may translate
    // just one of the two.
    QString path = folder + QLatin1Char('/') + Localization::language() + QLatin1Char('/') + name;
    if (!QFile::exists(path))
        path = folder + QStringLiteral("/en/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        noHints();
    const QByteArray data = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder does its work when the result is converted to a QString, so hasError() means
    // something only after this line.
    const QString text = decoder(data);
    if (decoder.hasError())
        noHints();
    return hintLines(text);
}

void SessionEndedViewController::primaryButtonAction(QObject*)
{
    if (primaryAction) {
        // The copy is what runs, so an action that assigns a new primaryAction does not destroy
        // the function it is still executing in.
        const auto action = primaryAction;
        action();
    }
    closePanel();
}

void SessionEndedViewController::secondaryButtonAction(QObject*)
{
    if (secondaryAction) {
        const auto action = secondaryAction;
        action();
    }
    closePanel();
}

void SessionEndedViewController::closeAction(QObject*)
{
    closePanel();
}

void SessionEndedViewController::pauseButtonAction(QObject*)
{
    // The timer stopped at the end of the session and stays so.
    closePanel();
}

void SessionEndedViewController::closePanel()
{
    // A sheet and a window of its own close alike: neither runs a modal loop to end.
    close();
}
