/*
 * Shows the work and break timers as two circle buttons and answers the commands that drive them.
 * Commands and clicks go to the shared timer manager; its events come back through
 * handleManagerEvent(), which redraws the circles, so the display also follows changes made
 * elsewhere. The session's mode decides which circle is current, and ticks, states and starts are
 * drawn on that one alone. Both buttons must be set before an event or a refresh arrives, because
 * circleButtons() ends in fatal() when either is missing.
 */
#include "app/WorkBreakCircles.h"

#include "app/MainMenu.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/RequestPause.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timerui/ModeButton.h"
#include "timerui/TavrinButton.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

TavrinManager& manager()
{
    return TavrinManager::shared();
}

// The set and its session are dereferenced unchecked, so both must exist whenever a circle or a
// command asks for them. Fetched anew at each call, so a replaced session is picked up.
TavrinSession& session()
{
    return *manager().tavrinSet()->session;
}

const QString& modeButtonPressedCommand = MainMenu::Command::modeButtonPressed;
const QString& pauseSessionCommand = MainMenu::Command::pauseSession;
const QString& stopSessionCommand = MainMenu::Command::stopSession;
const QString& resetSessionsCommand = MainMenu::Command::resetSessions;
const QString& startOrPauseSessionCommand = MainMenu::Command::startOrPauseSession;

// The title of the start or pause command as the session stands.
QString startOrPauseTitle(TavrinWork::State state, Mode mode)
{
    // Any mode other than Break counts as work: paused with Break gives "Resume Break", idle with
    // work gives "Start Work".
    const bool work = mode != Mode::Break;
    switch (state) {
    case TavrinWork::State::running:
        return work ? localized("Pause Work", "Menu item: pauses the running work session")
                    : localized("Pause Break", "Menu item: pauses the running break");
    case TavrinWork::State::paused:
        return work ? localized("Resume Work", "Menu item: resumes the paused work session")
                    : localized("Resume Break", "Menu item: resumes the paused break");
    // Leaves the switch for the shared return below, which also gives the function a result for a
    // value outside the enumeration.
    case TavrinWork::State::idle:
        break;
    }
    return work ? localized("Start Work", "Menu item: starts a work session on the active task")
                : localized("Start Break", "Menu item: starts a break on the active task");
}

// The ring value that draws a full ring.
constexpr double fullRing = 101;

} // namespace

// The commands installIn() forwards. A command handled in the constructor but absent from this
// list would work on this widget and not reach the handlers it is installed in.
QStringList WorkBreakCircles::commands()
{
    return { startOrPauseSessionCommand, modeButtonPressedCommand, pauseSessionCommand,
        stopSessionCommand, resetSessionsCommand };
}

WorkBreakCircles::WorkBreakCircles(QWidget* parent, QObject* viewController)
    : QWidget(parent)
    , m_viewController(viewController)
{
    setObjectName(QStringLiteral("workBreakCircles"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* work = new TavrinButton(this);
    work->setObjectName(QStringLiteral("workButton"));
    auto* rest = new TavrinButton(this);
    rest->setObjectName(QStringLiteral("breakButton"));
    layout->addWidget(work);
    layout->addWidget(rest);
    // The setters, not plain assignments, because they also set each button's mode, controller and
    // click connection.
    setWorkButton(work);
    setBreakButton(rest);

    on(
        startOrPauseSessionCommand, [this](QObject*) { startOrPauseSession(); },
        [this](QAction* action) {
            // The action is null when only the enabled state is asked for. When present, its title
            // is renewed at each validation, so it follows the state and the mode.
            if (action)
                action->setText(startOrPauseTitle(manager().state(), session().mode));
            return std::optional<bool>(canStartOrPauseSession());
        });
    on(
        modeButtonPressedCommand, [this](QObject*) { modeButtonPressed(); },
        [](QAction* action) {
            if (action)
                action->setText(session().mode == Mode::Break
                        ? localized(
                            "Switch to Work", "Menu item: makes the next session a work session")
                        : localized(
                            "Switch to Break", "Menu item: makes the next session a break"));
            // Switching is allowed in every state; modeSwitchCompletion() deals with a session
            // under way.
            return std::optional<bool>(true);
        });
    on(
        pauseSessionCommand, [this](QObject*) { pauseSession(); },
        [](QAction*) { return std::optional<bool>(sessionIsRecorded()); });
    on(
        stopSessionCommand, [this](QObject*) { stopSession(); },
        [](QAction*) { return std::optional<bool>(engineIsActive()); });
    on(
        resetSessionsCommand, [this](QObject*) { resetSessions(); },
        [](QAction*) { return std::optional<bool>(engineIsActive()); });

    // Subscribes last: an event handled before both buttons were set would end in fatal().
    m_managerObserver
        = manager().observeEvents([this](const TavrinManager::Event& e) { handleManagerEvent(e); });
}

WorkBreakCircles::~WorkBreakCircles() = default;

// Lets another responder answer these commands by passing each one back to this object's own
// handlers, so action and validation stay defined in one place. The lambdas hold `this`, so the
// handlers must not be used once this widget is gone.
void WorkBreakCircles::installIn(CommandHandlers& handlers)
{
    for (const QString& command : commands()) {
        handlers.on(
            command, [this, command](QObject* sender) { performCommand(command, sender); },
            [this, command](QAction* action) { return validateCommand(command, action); });
    }
}

// Prepares a button for its mode; null is accepted and leaves that circle unset. Both circles'
// mode buttons lead to the same slot, which switches to the other mode whichever was clicked.
void WorkBreakCircles::connectButton(TavrinButton* button, Mode mode)
{
    if (!button)
        return;
    button->setMode(mode);
    button->updateRunningTimeSliceEditor();
    button->setViewController(m_viewController);
    // The unique connection keeps a button that is set twice from switching the mode twice per
    // click. Qt supports this for a member function but not for a lambda.
    QObject::connect(button->modeButton(), &QAbstractButton::clicked, this,
        &WorkBreakCircles::modeButtonPressed, Qt::UniqueConnection);
}

TavrinButton* WorkBreakCircles::workButton() const
{
    return m_workButton;
}

TavrinButton* WorkBreakCircles::breakButton() const
{
    return m_breakButton;
}

void WorkBreakCircles::setWorkButton(TavrinButton* button)
{
    m_workButton = button;
    connectButton(button, Mode::Work);
}

void WorkBreakCircles::setBreakButton(TavrinButton* button)
{
    m_breakButton = button;
    connectButton(button, Mode::Break);
}

// Updates the buttons already present; one set later receives the stored controller in
// connectButton().
void WorkBreakCircles::setViewController(QObject* controller)
{
    m_viewController = controller;
    for (TavrinButton* button : { m_workButton.data(), m_breakButton.data() }) {
        if (button)
            button->setViewController(controller);
    }
}

// The binder reads this member each time it shows a value, so a display may be replaced after the
// binder has been made. An empty one turns the output off.
void WorkBreakCircles::setWorkedTimeDisplay(WorkedTimeDisplay display)
{
    m_workedTimeDisplay = std::move(display);
}

void WorkBreakCircles::setCellWorkedTimeDisplay(CellWorkedTimeDisplay display)
{
    m_cellWorkedTimeDisplay = std::move(display);
}

// Brings the circles to their starting look with work as the mode. The durations go in first,
// because drawing the mode shows each circle full at its own duration.
void WorkBreakCircles::setUpAfterLoad()
{
    titleCircleButtons();
    durationDidChange(Mode::Work, session().workDuration);
    durationDidChange(Mode::Break, session().breakDuration);
    modeBinder().update(Mode::Work);
    modeBinder().set(Mode::Work);
}

// Redraws from the present session without touching the mode. A running or paused session keeps
// its remaining time, since durationDidChange() asks the engine for it; the state follows last.
void WorkBreakCircles::refreshAll()
{
    durationDidChange(Mode::Work, session().workDuration);
    durationDidChange(Mode::Break, session().breakDuration);
    showWorkState(manager().state());
}

void WorkBreakCircles::titleCircleButtons()
{
    if (m_workButton && m_workButton->modeLabel()) {
        m_workButton->modeLabel()->setText(localized(
            "work_button_circle_label", "The text 'Work' shown under the work circle button"));
    }
    if (m_breakButton && m_breakButton->modeLabel()) {
        m_breakButton->modeLabel()->setText(localized(
            "break_button_circle_label", "The text 'Break' shown under the break circle button"));
    }
}

// Returns the circle of `mode` first and the other second: Break gives { break, work }. Both are
// required even when the caller uses just the first.
std::pair<TavrinButton*, TavrinButton*> WorkBreakCircles::circleButtons(Mode mode) const
{
    if (!m_workButton || !m_breakButton)
        fatal(QStringLiteral("circle button missing"));
    if (mode == Mode::Break)
        return { m_breakButton.data(), m_workButton.data() };
    return { m_workButton.data(), m_breakButton.data() };
}

TavrinButton* WorkBreakCircles::currentCircleButton() const
{
    return circleButtons(session().mode).first;
}

// Full means the button's whole duration as the time and a full ring, so the duration must be set
// beforehand.
void WorkBreakCircles::showFull(TavrinButton& button)
{
    button.showRemainingTime(button.duration());
    button.setRemainingPercentage(fullRing);
}

// Built on first use from three functions: one reads the session's mode, one writes it, one draws
// it.
const RequiredBinder<Mode>& WorkBreakCircles::modeBinder()
{
    if (!m_modeBinder) {
        m_modeBinder.emplace([] { return session().mode; },
            [](const Mode& mode) { session().mode = mode; },
            [this](const Mode& mode) {
                // Drawing a mode checks its circle, unchecks the other and shows both full, so any
                // remaining time on display is replaced by the whole duration.
                auto [on, off] = circleButtons(mode);
                showFull(*on);
                on->setState(Qt::Checked);
                off->setState(Qt::Unchecked);
                showFull(*off);
            });
    }
    return *m_modeBinder;
}

// The active task's worked time, or 0 without a task. The same function serves for setting and for
// showing, so a value given to the binder reaches the display and is not written to the task.
const RequiredBinder<double>& WorkBreakCircles::taskWorkedTimeBinder()
{
    if (!m_taskWorkedTimeBinder) {
        auto show = [this](const double& seconds) {
            if (m_workedTimeDisplay)
                m_workedTimeDisplay(seconds);
        };
        m_taskWorkedTimeBinder.emplace(
            [] {
                const auto& task = manager().activeTask();
                return task ? task->workedTime() : 0.0;
            },
            show, show);
    }
    return *m_taskWorkedTimeBinder;
}

// Gives the function that carries the current task over a mode switch, or an empty one when no run
// has a task, so nothing is started then.
std::function<void()> WorkBreakCircles::modeSwitchCompletion() const
{
    const auto& run = session().currentRun;
    std::shared_ptr<TavrinTask> task = run ? run->task() : nullptr;
    if (!task)
        return {};
    // The task is taken now, since the current run may change with the switch, and the capture
    // keeps it alive. Deletion and mode are checked when the function is called: if the session is
    // in Break by then, the same task gets a break.
    return [task] {
        if (task->isDeleted())
            return;
        if (session().mode == Mode::Break)
            manager().startBreak(task);
        else
            manager().startWork(task);
    };
}

// Each event matches at most one branch. Kinds not named here, including other session events, are
// ignored.
void WorkBreakCircles::handleManagerEvent(const TavrinManager::Event& event)
{
    using Event = TavrinManager::Event;
    if (const auto* tick = event.as<Event::TimerFired>()) {
        timerDidFire(tick->timeRemaining, tick->runningTime);
    } else if (const auto* state = event.as<Event::StateChanged>()) {
        showWorkState(state->state);
    } else if (const auto* switched = event.as<Event::ModeSwitched>()) {
        modeBinder().update(switched->mode);
    } else if (const auto* length = event.as<Event::DurationChanged>()) {
        durationDidChange(length->mode, length->seconds);
    } else if (const TavrinManager::SessionEvent* s = event.sessionEvent()) {
        if (const auto* started = s->as<TavrinManager::SessionEvent::Started>())
            sessionDidStart(started->task, started->duration);
        else if (const auto* resumed = s->as<TavrinManager::SessionEvent::Resumed>())
            sessionDidResume(resumed->task);
        else if (s->as<TavrinManager::SessionEvent::ResetCompleted>())
            showSessionCountReset();
    }
}

void WorkBreakCircles::showWorkState(TavrinWork::State state)
{
    TavrinButton* circle = currentCircleButton();
    // The button receives the state even when it has no pulse to animate; only the steps below
    // depend on the pulse.
    circle->setTavrinWorkState(state);
    if (!circle->pulse())
        return;
    switch (state) {
    case TavrinWork::State::idle:
        showFull(*circle);
        circle->stopPulse();
        break;
    case TavrinWork::State::running:
        circle->startPulse();
        break;
    // Only the animation stops. Time and ring stay where the last tick left them, so a pause does
    // not look like a reset.
    case TavrinWork::State::paused:
        circle->stopPulse();
        break;
    }
}

void WorkBreakCircles::timerDidFire(double remaining, double runningTime)
{
    TavrinButton* circle = currentCircleButton();
    circle->showRemainingTime(remaining);
    // The ring shows the share still left: 300 of 1500 seconds gives 20. A duration of 0 would
    // divide by zero, so the ring is then left as it is.
    if (circle->duration() > 0)
        circle->setRemainingPercentage(remaining / circle->duration() * 100);
    // Without a value, as on a break, the worked-time displays keep what they show instead of
    // dropping to 0.
    const std::optional<double> worked = liveWorkedTime(runningTime);
    if (!worked)
        return;
    if (m_cellWorkedTimeDisplay)
        m_cellWorkedTimeDisplay(manager().activeTask(), *worked);
    taskWorkedTimeBinder().update(*worked);
}

// The active task's worked time including the current run. No value means there is nothing to
// show, which differs from a worked time of 0.
std::optional<double> WorkBreakCircles::liveWorkedTime(double runningTime)
{
    if (session().mode == Mode::Break)
        return std::nullopt;
    // Constant work per tick: the base was taken when the run opened.
    const auto& task = manager().activeTask();
    if (!task)
        return std::nullopt;
    const std::optional<double> cached = manager().cachedTaskWorkedTime(task);
    if (!cached)
        return std::nullopt;
    // Rounding up counts a begun second as whole: 12.3 seconds on a cached 600 gives 613.
    return std::ceil(runningTime) + *cached;
}

void WorkBreakCircles::sessionDidStart(const std::shared_ptr<TavrinTask>& task, double duration)
{
    (void)task;
    TavrinButton* circle = currentCircleButton();
    // The circle takes the duration this session really has, because later ticks divide by it to
    // get the ring's share.
    circle->setDuration(duration);
    circle->showRemainingTime(duration);
    circle->flash();
}

void WorkBreakCircles::sessionDidResume(const std::shared_ptr<TavrinTask>& task)
{
    (void)task;
    currentCircleButton()->flash();
}

// Applies a new length to one circle. With that mode under way it shows the engine's remaining
// time; otherwise the circle shows the full new length.
void WorkBreakCircles::durationDidChange(Mode mode, double seconds)
{
    TavrinButton* circle = circleButtons(mode).first;
    circle->setDuration(seconds);
    circle->showRemainingTime(seconds);
    TavrinManager& m = manager();
    if (mode == session().mode && m.state() != TavrinWork::State::idle) {
        const std::shared_ptr<TavrinWork>& work = m.existingTavrinWork();
        // A state other than idle implies an engine, so its absence is a broken invariant and not
        // a case to draw around.
        if (!work)
            fatal(QStringLiteral("timer engine missing"));
        // The time left comes from the engine's own duration, the ring from the new setting. With
        // 1500 seconds, 600 elapsed and a new length of 1800, the circle shows 900 seconds and a
        // ring of 50.
        const double remainder = work->duration() - work->elapsedTime();
        // With nothing left, or a new length of 0, control falls through to the full ring, which
        // also avoids dividing by zero.
        if (work->state() != TavrinWork::State::idle && remainder > 0 && seconds > 0) {
            circle->showRemainingTime(remainder);
            circle->setRemainingPercentage(remainder / seconds * 100);
            return;
        }
    }
    circle->setRemainingPercentage(fullRing);
}

void WorkBreakCircles::showSessionCountReset()
{
    if (m_workButton)
        showFull(*m_workButton);
}

void WorkBreakCircles::modeButtonPressed()
{
    // The completion is built before the switch starts, while the current run still names the
    // task. The circles change when the ModeSwitched event comes back.
    manager().switchMode(modeSwitchCompletion());
}

void WorkBreakCircles::startOrPauseSession()
{
    // What the circle of the session's mode does with a click: a running session pauses,
    // any other starts or resumes.
    if (manager().state() == TavrinWork::State::running) {
        requestPause();
        return;
    }
    currentCircleButton()->startOrResume();
}

// Whether the command would have an effect. A running session can be paused at any time; otherwise
// the current circle must be on, have a controller and have a task to start or resume.
bool WorkBreakCircles::canStartOrPauseSession() const
{
    if (manager().state() == TavrinWork::State::running)
        return true;
    const TavrinButton* circle = currentCircleButton();
    return circle->isOn() && circle->hasViewController() && circle->startOrResumeTask();
}

void WorkBreakCircles::pauseSession()
{
    requestPause();
}

void WorkBreakCircles::stopSession()
{
    // An engine that never started has nothing to stop.
    if (!engineIsActive())
        return;
    // The guard above also covers a missing engine, so the pointer is not null here. It is needed
    // although validation makes the same test, since this method can be called directly.
    manager().existingTavrinWork()->stop();
}

void WorkBreakCircles::resetSessions()
{
    if (!engineIsActive())
        return;
    // The count is cleared before the event goes out, so observers that read it find 0. This
    // object is one of them and answers by showing the work circle full.
    manager().tavrinSet()->sessionsCompleted = 0;
    manager().postEvent(
        TavrinManager::Event::sessionModified(TavrinManager::SessionEvent::resetCompleted()));
}

// Running and paused both count as active. The engine is looked up as an existing one and may be
// null, which counts as inactive.
bool WorkBreakCircles::engineIsActive()
{
    const std::shared_ptr<TavrinWork>& work = manager().existingTavrinWork();
    return work && work->state() != TavrinWork::State::idle;
}

// Pausing needs a current run that belongs to a task; an active engine alone does not enable the
// pause command.
bool WorkBreakCircles::sessionIsRecorded()
{
    const auto& run = session().currentRun;
    return run && run->task();
}
