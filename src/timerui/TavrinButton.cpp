/*
 * Holds the picture a session circle shows and turns clicks and keys into calls on the shared
 * manager. Mode, check state, session state, percentage and seconds are pushed in from outside;
 * the setters store them and refresh the texts, while the ring's slice and centre picture change
 * only through updateRunningTimeSliceEditor(). Input takes two routes: starting and resuming act
 * at once on a task looked up at that moment, whereas a mouse pause waits on a timer that later
 * input can cancel. The ring reports each pulse back to the button, which moves the gradient of
 * the ring's first slice.
 */
#include "timerui/TavrinButton.h"

#include "kit/ImageAssets.h"
#include "kit/SecondaryLabel.h"
#include "kit/SliceEditorView.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/RequestPause.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "timer/TavrinSet.h"
#include "timerui/FlowingSlice.h"
#include "timerui/ModeButton.h"
#include "timerui/PulsingSliceEditor.h"
#include "timerui/RunningTimeStackView.h"
#include "timerui/TavrinButtonAccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QStyleHints>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Every mode other than Break takes the second, blue pair of colours.
SliceGradient progressGradient(Mode mode)
{
    if (mode == Mode::Break)
        return { QColor::fromRgbF(0.6f, 0.333f, 0.733f, 1),
            QColor::fromRgbF(0.749f, 0.352f, 0.949f, 1) };
    return { QColor::fromRgbF(0.137f, 0.47f, 0.745f, 1),
        QColor::fromRgbF(0.184f, 0.58f, 0.819f, 1) };
}

// Both names have to exist in the image assets, because updateRunningTimeSliceEditor() ends
// fatally on a null image.
QString imageName(Mode mode)
{
    return mode == Mode::Break ? QStringLiteral("TavrinShortBreak") : QStringLiteral("TavrinWork");
}

// Flow step of each pulse report: one turn of the gradient every 100 steps.
constexpr double flowStep = 0.01;

} // namespace

// The order matters: the ring gets its size before its setup, and its slice before anything calls
// progressSlice(). All child widgets exist before refreshHelp(), which writes to several of them
// without a null check.
TavrinButton::TavrinButton(QWidget* parent, int ringDiameter)
    : QWidget(parent)
    , m_ring(std::make_shared<PulsingSliceEditor>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    m_ringView = new SliceEditorView(m_ring, this);
    m_ringView->setFixedSize(ringDiameter, ringDiameter);
    // Lets eventFilter() see the ring's resizes and double clicks, which go to the child view and
    // not to the button.
    m_ringView->installEventFilter(this);
    layout->addWidget(m_ringView, 0, Qt::AlignHCenter);

    m_runningTimeStackView = new RunningTimeStackView(this);
    // The time comes and goes with the state; the layout keeps its place so nothing jumps.
    QSizePolicy keep = m_runningTimeStackView->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_runningTimeStackView->setSizePolicy(keep);
    layout->addWidget(m_runningTimeStackView, 0, Qt::AlignHCenter);

    m_pausedLabel = new QLabel(localized("Paused", "Under a circle whose session is paused"), this);
    m_pausedLabel->setObjectName(QStringLiteral("pausedLabel"));
    // Clicks on the word fall through to the button beneath, so they count as clicks on the button
    // itself.
    m_pausedLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Uses the time's policy, so the hidden label also keeps its room and the mode row below does
    // not move when a session pauses.
    m_pausedLabel->setSizePolicy(keep);
    SecondaryLabel::apply(m_pausedLabel);
    m_pausedLabel->hide();
    layout->addWidget(m_pausedLabel, 0, Qt::AlignHCenter);

    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(6);
    m_modeButton = new ModeButton(this);
    m_modeLabel = new QLabel(this);
    // A click on the label is a click on its box.
    m_modeLabel->installEventFilter(this);
    modeRow->addStretch(1);
    modeRow->addWidget(m_modeButton, 0, Qt::AlignVCenter);
    modeRow->addWidget(m_modeLabel, 0, Qt::AlignVCenter);
    modeRow->addStretch(1);
    layout->addLayout(modeRow);

    // The size comes first because the thickness and the picture limit are shares of the bounds.
    // With the default diameter of 120 and bounds starting at 0, the ring is 120 × 0.12 = 14.4
    // thick and the picture may take 36 by 36.
    m_ring->setSize(QSizeF(ringDiameter, ringDiameter));
    setUpRunningTimeSliceEditor();
    m_ring->awakeFromNib();
    awakeFromNib();

    TavrinButtonAccessible::install();
    // Focus comes by Tab alone, so a mouse click never brings up the focus frame drawn in
    // paintEvent().
    setFocusPolicy(Qt::TabFocus);

    // Off at start: no time shown.
    m_runningTimeStackView->setVisible(false);
    // Fills both labels with zeros. The stored time is already 0, so no value change is announced
    // to screen readers.
    showRemainingTime(0);
    refreshHelp();
}

TavrinButton::~TavrinButton()
{
    // The ring is shared and may outlive the button, so both references back to the button are
    // cleared before the pulse is stopped.
    m_ring->setPulseListener(nullptr);
    m_ring->setTavrinButton(nullptr);
    m_ring->stopPulse();
}

PulsingSliceEditor& TavrinButton::runningTimeSliceEditor() const
{
    return *m_ring;
}

// Prepares the grey track under the progress slice and registers the button with the ring. It
// needs the ring's size to be set already, since the thickness is taken from the right edge of the
// bounds.
void TavrinButton::setUpRunningTimeSliceEditor()
{
    m_ring->setEditable(false);
    m_ring->setForegroundColor(std::nullopt);
    m_ring->setTicks({});
    m_ring->setThickness(m_ring->bounds().right() * thicknessRate);
    const QColor from = QColor::fromRgbF(0.71224135f, 0.71224135f, 0.71224135f, 1);
    const QColor to = QColor::fromRgbF(0.87864393f, 0.87864393f, 0.87864393f, 1);
    m_ring->setCrownGradient(SliceGradient(from, to));
    m_ring->setCrownGradientStyle(GradientStyle::linear);
    m_ring->setNeedsDisplay();
    m_ring->setPulseListener(this);
    m_ring->setTavrinButton(this);
}

void TavrinButton::awakeFromNib()
{
    updateRunningTimeSliceEditor();
}

// The new slice spans the whole circle, so after a rebuild the ring reads as full until the next
// setRemainingPercentage().
std::shared_ptr<FlowingSlice> TavrinButton::progressSlice(Mode mode)
{
    auto slice = std::make_shared<FlowingSlice>(0, 360, SliceColors::systemRed());
    slice->setGradient(progressGradient(mode));
    slice->setGradientStyle(GradientStyle::linear);
    return slice;
}

// Looks the slice up in the ring on each call. The reference is good only until the slices are
// replaced, so don't keep it across updateRunningTimeSliceEditor().
FlowingSlice& TavrinButton::progressSlice() const
{
    const auto& slices = m_ring->slices();
    auto* slice = slices.empty() ? nullptr : dynamic_cast<FlowingSlice*>(slices.front().get());
    if (!slice)
        fatal("progress slice missing");
    return *slice;
}

// Replaces the slice and picture with those of the present mode. The old slice's start angle and
// flow are not carried over.
void TavrinButton::updateRunningTimeSliceEditor()
{
    m_ring->setSlices({ progressSlice(m_mode) });
    m_ring->clearSortedboundedSlices();
    m_ring->setNeedsDisplay();

    const QString name = imageName(m_mode);
    // Any ratio above 1 asks for the double-size picture, so a 1.5 display gets scale 2.
    const int scale = devicePixelRatioF() > 1.0 ? 2 : 1;
    const QImage image = ImageAssets::storedImage(name, scale);
    if (image.isNull())
        fatal(QStringLiteral("missing image ") + name);
    m_ring->setBackgroundImage(limitedImage(image));
}

// Both sides are replaced together, so the proportions are not kept: in a ring of 120 an 80 by 40
// picture becomes 36 by 36, while one of 30 by 20 stays as it is.
QSizeF TavrinButton::limitedImageSize(const QSizeF& image, const QSizeF& bounds)
{
    const QSizeF limit(bounds.width() * imageRate, bounds.height() * imageRate);
    if (image.height() > limit.height() || image.width() > limit.width())
        return limit;
    return image;
}

// Sizes are compared in device-independent units, but scaling works in pixels: a limit of 36 at
// ratio 2 gives 72 pixels, and setting the ratio again makes them count as 36. A ring without area
// gives an empty limit, and then the picture is returned unscaled.
QImage TavrinButton::limitedImage(const QImage& image) const
{
    const QSizeF size = image.deviceIndependentSize();
    const QSizeF limited = limitedImageSize(size, m_ring->bounds().size());
    if (limited == size || limited.isEmpty())
        return image;
    const double ratio = image.devicePixelRatio();
    QImage scaled = image.scaled(QSize(std::max(1, qRound(limited.width() * ratio)),
                                     std::max(1, qRound(limited.height() * ratio))),
        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}

// Thickness and picture are shares of the ring, so both are worked out anew: shrinking from 120 to
// 60 takes a 36 by 36 picture to 18 by 18. The picture already in the ring is refitted; the asset
// is not read again.
void TavrinButton::ringResized(const QSizeF& size)
{
    m_ring->setSize(size);
    m_ring->setThickness(m_ring->bounds().right() * thicknessRate);
    if (!m_ring->backgroundImage().isNull())
        m_ring->setBackgroundImage(limitedImage(m_ring->backgroundImage()));
}

void TavrinButton::setState(Qt::CheckState state)
{
    m_state = state;
    // A partially checked button shows its time, yet clicks, keys and help treat it as off,
    // because they test for Qt::Checked.
    m_runningTimeStackView->setVisible(state != Qt::Unchecked);
    // 101 refills the ring on every call, even when the state is unchanged. A caller that wants to
    // show progress must set the percentage after the state.
    setRemainingPercentage(101);
    m_modeButton->setState(state);
    refreshHelp();
}

void TavrinButton::setMode(Mode mode)
{
    m_mode = mode;
    refreshHelp();
}

void TavrinButton::setTavrinWorkState(TavrinWork::State state)
{
    m_tavrinWorkState = state;
    refreshHelp();
}

// The checks run from the outermost condition inwards: off, then running or paused, then idle with
// or without a task. Only the idle case looks up a task, so its answer can change without any
// setter being called.
QString TavrinButton::helpText() const
{
    const bool work = m_mode != Mode::Break;
    if (m_state != Qt::Checked)
        return work ? localized("Select Work to switch to work sessions",
                   "Tooltip of the work circle while breaks are chosen")
                    : localized("Select Break to switch to breaks",
                        "Tooltip of the break circle while work sessions are chosen");
    switch (m_tavrinWorkState) {
    case TavrinWork::State::running:
        return localized("Click to pause", "Tooltip of the circle of a running session");
    case TavrinWork::State::paused:
        return localized("Double-click to resume", "Tooltip of the circle of a paused session");
    case TavrinWork::State::idle:
        break;
    }
    // Without a controller the button acts on nothing, and asks the manager nothing.
    if (!m_viewController || !startOrResumeTask())
        return work ? localized(
                   "Add a task to start work", "Tooltip of the work circle while there is no task")
                    : localized("Add a task to start a break",
                        "Tooltip of the break circle while there is no task");
    return work ? localized("Double-click to start work", "Tooltip of the work circle")
                : localized("Double-click to start a break", "Tooltip of the break circle");
}

// For 1453 seconds this gives "24:13". A time that is not finite gives "00:", since secondsText()
// is then empty.
QString TavrinButton::shownTimeText() const
{
    return minutesText(m_shownTime) + QLatin1Char(':') + secondsText(m_shownTime);
}

// Derives everything from the current members, so each setter that affects the texts stores its
// value first and then calls this.
void TavrinButton::refreshHelp()
{
    const bool work = m_mode != Mode::Break;
    setAccessibleName(work ? localized("Start work", "Screen reader name of the work circle")
                           : localized("Start break", "Screen reader name of the break circle"));
    m_modeButton->setAccessibleName(work
            ? localized("Work mode", "Screen reader name of the work circle's box")
            : localized("Break mode", "Screen reader name of the break circle's box"));
    const QString help = helpText();
    setToolTip(help);
    setAccessibleDescription(help);
    m_pausedLabel->setVisible(
        m_state == Qt::Checked && m_tavrinWorkState == TavrinWork::State::paused);
    // The hand appears only while a click on the label picks the mode, which is when the button is
    // not checked.
    m_modeLabel->setCursor(m_state == Qt::Checked ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TavrinButton::activateFromKeyboard()
{
    if (m_state != Qt::Checked) {
        // As a click on its box: the box of the mode that is on takes no click.
        m_modeButton->click();
        return;
    }
    if (isRunning()) {
        // A key has no double click to wait for.
        cancelPendingPause();
        // The global function asks for the pause straight away; the member of the same name would
        // first wait out the double-click interval.
        if (hasViewController())
            ::requestPause();
        return;
    }
    startOrResume();
}

// Auto-repeats are accepted but ignored, so holding Space acts once. Space with a modifier, like
// every other key, goes to the base class.
void TavrinButton::keyPressEvent(QKeyEvent* event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if (press && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!event->isAutoRepeat())
            activateFromKeyboard();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TavrinButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus frame depends on hasFocus(), so the button has to be repainted when focus arrives,
    // and again when it leaves.
    update();
}

void TavrinButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TavrinButton::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    // The keyboard's place: a frame of the highlight colour around the circle and its time.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so the frame is moved in by 1 to keep its outer
    // half inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

bool TavrinButton::event(QEvent* event)
{
    // The help follows the task list too (a task added, the last one deleted).
    if (event->type() == QEvent::ToolTip)
        refreshHelp();
    return QWidget::event(event);
}

// The slice ends at 360 and its start moves towards that end: 75 percent gives 360 - 270 = 90,
// leaving 270 degrees, and 0 gives 360, leaving nothing. Out of range, -10 gives 396 and is held
// at 360. NaN is tested separately because std::clamp would pass it through; it shows a full ring.
void TavrinButton::setRemainingPercentage(double percentage)
{
    FlowingSlice& slice = progressSlice();
    double start = percentage == 101 ? 0.0 : percentage * 360.0 / -100.0 + 360.0;
    // A session run past its end (or a length cut below the time gone) must not turn the
    // slice inside out.
    start = std::isnan(start) ? 0.0 : std::clamp(start, 0.0, 360.0);
    slice.setStart(start);
    // The cached path belongs to the old start angle and must go before the redraw.
    slice.dropCachedPath();
    m_ring->setNeedsDisplay();
}

// Fractions are cut off, never rounded up. 65 gives "01" and 3900 gives "1:05": hours appear only
// from 3600 on and are not padded, but the minutes after them are.
QString TavrinButton::minutesText(double seconds)
{
    if (!std::isfinite(seconds))
        return QStringLiteral("00");
    const double t = std::max(0.0, seconds);
    const auto hours = static_cast<qint64>(std::floor(t / 3600.0));
    const auto minutes = static_cast<qint64>(std::floor(std::fmod(t, 3600.0) / 60.0));
    QString text = hours > 0 ? QString::number(hours) + QLatin1Char(':')
            + QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'))
                             : QString::number(minutes);
    if (text.size() < 2)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString TavrinButton::secondsText(double seconds)
{
    if (!std::isfinite(seconds))
        return QString();
    const double t = std::max(0.0, seconds);
    // Whole seconds are taken before the remainder, so 119.9 reads 59, matching the "01" from
    // minutesText(); rounding would show the next minute too early.
    const auto secs = static_cast<int>(std::fmod(std::floor(t), 60.0));
    return QStringLiteral("%1").arg(secs, 2, 10, QLatin1Char('0'));
}

void TavrinButton::showRemainingTime(double seconds)
{
    QLabel* minutes = m_runningTimeStackView->minutesLeft();
    QLabel* secs = m_runningTimeStackView->secondsLeft();
    if (!minutes || !secs)
        fatal("running time labels missing");
    minutes->setText(minutesText(seconds));
    secs->setText(secondsText(seconds));
    // The labels are always written, but the announcement is made only when the value changed. The
    // comparison uses raw seconds, so 59.9 followed by 59.2 counts as a change although both read
    // "00:59".
    if (m_shownTime == seconds)
        return;
    m_shownTime = seconds;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, seconds);
        QAccessible::updateAccessibility(&changed);
    }
}

// The fade down starts at once and the fade back after flashDuration, about half a second in all.
// The weak pointer covers a button deleted between the two.
void TavrinButton::flash()
{
    animateRingAlpha(0.5, true);
    QPointer<TavrinButton> self(this);
    RunLoop::main().after(flashDuration, [self] {
        if (self)
            self->animateRingAlpha(1.0, false);
    });
}

// Starts from the effect's present opacity, so a flash that interrupts another continues without a
// jump. The opacity effect is made when first needed and kept until the ring is back at full.
void TavrinButton::animateRingAlpha(double alpha, bool easeIn)
{
    m_ringAlpha = alpha;
    // Two animations must not drive the same opacity. The stopped one deletes itself, and the
    // QPointer to it then becomes null.
    if (m_opacityAnimation)
        m_opacityAnimation->stop();
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(m_ringView);
        m_opacity->setOpacity(1.0);
        m_ringView->setGraphicsEffect(m_opacity);
    }
    auto* animation = new QPropertyAnimation(m_opacity, QByteArrayLiteral("opacity"), this);
    animation->setDuration(static_cast<int>(flashDuration * 1000));
    animation->setStartValue(m_opacity->opacity());
    animation->setEndValue(alpha);
    animation->setEasingCurve(easeIn ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    if (alpha >= 1.0) {
        // Back to full: the ring paints directly again.
        connect(animation, &QPropertyAnimation::finished, this, [this] {
            // The target is checked again because a newer flash may have asked for a lower opacity
            // since this animation was made.
            if (m_ringAlpha >= 1.0 && m_opacity) {
                // Removing the effect from the view also deletes it, so the raw pointer has to be
                // cleared; the next flash makes a new one.
                m_ringView->setGraphicsEffect(nullptr);
                m_opacity = nullptr;
            }
        });
    }
    m_opacityAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TavrinButton::startPulse()
{
    m_ring->startPulse();
}

void TavrinButton::stopPulse()
{
    FlowingSlice& slice = progressSlice();
    m_ring->stopPulse();
    slice.setFlow(0);
}

void TavrinButton::pulseDidChange()
{
    FlowingSlice& slice = progressSlice();
    if (!m_pulse)
        return;
    // The flow runs from 0 to 1 and starts over at 0 once a step takes it past 1. While m_pulse is
    // false it keeps its last value, unlike after stopPulse(), which resets it.
    double flow = slice.flow() + flowStep;
    if (flow > 1.0)
        flow = 0;
    slice.setFlow(flow);
}

void TavrinButton::startOrResume()
{
    // A double click: a single click's pause that is still waiting was part of it.
    cancelPendingPause();
    // The waiting pause is cancelled before these guards, so a double click on a running button,
    // turned away just below, still leaves its session running.
    if (m_state != Qt::Checked)
        return;
    if (m_tavrinWorkState == TavrinWork::State::running)
        return;
    if (!m_viewController)
        return;
    TavrinManager& manager = TavrinManager::shared();
    const std::shared_ptr<TavrinTask> task = startOrResumeTask();
    if (!task)
        return;
    // The choice rests on the session state pushed into the button. The mode decides only between
    // the two kinds of new session; a paused one is resumed whatever the mode.
    if (m_tavrinWorkState == TavrinWork::State::paused)
        manager.resumeSession(task);
    else if (m_mode == Mode::Break)
        manager.startBreak(task);
    else
        manager.startWork(task);
}

// The manager's set and its session must exist, as they are used unchecked. With no current run,
// or a run that yields no task, the active task is taken, which may itself be null.
std::shared_ptr<TavrinTask> TavrinButton::startOrResumeTask() const
{
    TavrinManager& manager = TavrinManager::shared();
    std::shared_ptr<TavrinTask> task;
    if (const auto& run = manager.tavrinSet()->session->currentRun)
        task = run->task();
    if (!task)
        task = manager.activeTask();
    return task;
}

// Each request takes a new number, and its timer acts only if that number is still the pending
// one. After clicks 1 and 2 the first timer finds 2 and does nothing; after a cancel it finds 0.
// Numbers start at 1, which leaves 0 to mean that nothing waits. The interval is converted from
// milliseconds, so 400 becomes 0.4 seconds.
void TavrinButton::requestPause()
{
    const quint64 serial = ++m_pauseSerial;
    m_pendingPause = serial;
    const double interval = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
    QPointer<TavrinButton> self(this);
    RunLoop::main().after(interval, [self, serial] {
        if (!self || self->m_pendingPause != serial)
            return;
        self->m_pendingPause = 0;
        // Checked again because the mode, the session or the controller may have changed during
        // the wait.
        if (self->isOn() && self->isRunning() && self->hasViewController())
            ::requestPause();
    });
}

void TavrinButton::cancelPendingPause()
{
    m_pendingPause = 0;
}

void TavrinButton::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the release comes here.
    event->accept();
    // A new press begins a new click, so a mark left by a double click whose release never arrived
    // cannot swallow this click's release.
    m_releaseEndsDoubleClick = false;
}

void TavrinButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The release that ends a double click is no click of its own.
    if (std::exchange(m_releaseEndsDoubleClick, false))
        return;
    if (isOn() && isRunning() && hasViewController())
        requestPause();
}

// Qt sends press, release, double click, release. The first release has already asked for a pause,
// which is withdrawn here, and the mark makes mouseReleaseEvent() skip the second one. Nothing is
// started here.
void TavrinButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    m_releaseEndsDoubleClick = event->button() == Qt::LeftButton;
    cancelPendingPause();
}

void TavrinButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
}

// Runs at every show, because the button may have been moved to another window. The filter on the
// former window is removed so that its closing no longer stops this button's pulse.
void TavrinButton::watchWindow()
{
    QWidget* top = window();
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    // A button that is its own window gets no filter on itself.
    if (top && top != this)
        top->installEventFilter(this);
}

// Watches three objects: the label's left clicks are consumed while the button is off, but events
// of the ring and the window are only observed and then passed on.
bool TavrinButton::eventFilter(QObject* watched, QEvent* event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (watched == m_modeLabel && m_state != Qt::Checked
        && (press || event->type() == QEvent::MouseButtonRelease)) {
        // The box of the mode that is off: the label is part of it. (On the button that is on,
        // a click on the label is a click on the button.)
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The mode is picked on release, and only if the pointer is still over the label, so
        // dragging away abandons the click.
        if (!press && m_modeLabel->rect().contains(mouse->position().toPoint()))
            m_modeButton->click();
        return true;
    }
    if (watched == m_ringView) {
        if (event->type() == QEvent::Resize)
            ringResized(QSizeF(static_cast<QResizeEvent*>(event)->size()));
        else if (event->type() == QEvent::MouseButtonDblClick)
            cancelPendingPause();
    } else if (watched == m_watchedWindow && event->type() == QEvent::Hide
        && !event->spontaneous()) {
        // The window closed (a minimized one hides spontaneously and keeps its pulse).
        stopPulse();
        // A click made just before closing must not pause the session once the window is gone.
        // Showing the window again does not restart the pulse by itself; showEvent() only renews
        // the watch.
        cancelPendingPause();
    }
    return QWidget::eventFilter(watched, event);
}
