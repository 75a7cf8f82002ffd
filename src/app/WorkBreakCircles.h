#pragma once

#include "desktop/CommandHandlers.h"
#include "platform/Binder.h"
#include "platform/NotificationCenter.h"
#include "store/TavrinManager.h"
#include "timer/Mode.h"
#include "timer/TavrinWork.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TavrinButton;
class TavrinTask;

// The work circle and the break circle of the main window's header. The circle of the
// session's mode is on and counts the running session down; the other is off and shows its
// full length. While a work session runs, the active task's worked time is shown live: the
// worked time cached when the run opened plus the run's seconds, so a tick costs the same
// however many runs the task has.
//
// It follows the manager's events by itself, and answers the session menu commands
// "startOrPauseSession:" (what a click on the circle of the session's mode does),
// "modeButtonPressed:", "pauseSession:", "stopSession:" and "resetSessions:". The first two
// title their menu items after the session: "Start Work", "Pause Break", "Switch to Work".
class WorkBreakCircles : public QWidget, public CommandHandlers {
    Q_OBJECT

public:
    // Shows a worked time somewhere: the header, or the cell of a task.
    using WorkedTimeDisplay = std::function<void(double seconds)>;
    using CellWorkedTimeDisplay
        = std::function<void(const std::shared_ptr<TavrinTask>& task, double seconds)>;

    // The selectors answered here.
    static QStringList commands();

    // Makes both circles, side by side. `viewController` becomes their controller (clicks act
    // only while it is set); it may be set later.
    explicit WorkBreakCircles(QWidget* parent = nullptr, QObject* viewController = nullptr);
    ~WorkBreakCircles() override;

    // Registers the session commands in `handlers`, forwarding to this object.
    void installIn(CommandHandlers& handlers);

    TavrinButton* workButton() const;
    TavrinButton* breakButton() const;
    // Connects a circle: its mode, its ring and its controller.
    void setWorkButton(TavrinButton* button);
    void setBreakButton(TavrinButton* button);
    void setViewController(QObject* controller);

    // Where the live worked time goes: the header, and the active task's cell.
    void setWorkedTimeDisplay(WorkedTimeDisplay display);
    void setCellWorkedTimeDisplay(CellWorkedTimeDisplay display);

    // The end of loading: titles, full lengths and rings, the mode as work.
    void setUpAfterLoad();
    // Both lengths from the settings, the engine's state, the mode shown.
    void refreshAll();

    void titleCircleButtons();
    // The circle of `mode`, then the other one. A missing circle is a fatal stop.
    std::pair<TavrinButton*, TavrinButton*> circleButtons(Mode mode) const;
    TavrinButton* currentCircleButton() const;

    const RequiredBinder<Mode>& modeBinder();
    // get: the active task's worked time (0 without one); set and update show a value.
    const RequiredBinder<double>& taskWorkedTimeBinder();
    // What runs after a mode switch: a session of the new mode on the current run's task.
    std::function<void()> modeSwitchCompletion() const;

    void handleManagerEvent(const TavrinManager::Event& event);
    void showWorkState(TavrinWork::State state);
    void timerDidFire(double remaining, double runningTime);
    // The active task's worked time at a tick of a work session whose run has been running
    // `runningTime` seconds; none in a break, without an active task or its cached base.
    static std::optional<double> liveWorkedTime(double runningTime);
    void sessionDidStart(const std::shared_ptr<TavrinTask>& task, double duration);
    void sessionDidResume(const std::shared_ptr<TavrinTask>& task);
    void durationDidChange(Mode mode, double seconds);
    // The count of completed sessions went back to 0: the work circle is full again.
    void showSessionCountReset();

    // The commands.
    void startOrPauseSession();
    // Running: the pause is always there; otherwise the circle must have a task to start on.
    bool canStartOrPauseSession() const;
    void modeButtonPressed();
    void pauseSession();
    void stopSession();
    void resetSessions();
    // Whether the engine has started: stopSession: and resetSessions: are greyed otherwise.
    static bool engineIsActive();
    // Whether a run is being recorded, which pauseSession: needs.
    static bool sessionIsRecorded();

private:
    void connectButton(TavrinButton* button, Mode mode);
    static void showFull(TavrinButton& button);

    QPointer<TavrinButton> m_workButton;
    QPointer<TavrinButton> m_breakButton;
    QPointer<QObject> m_viewController;
    WorkedTimeDisplay m_workedTimeDisplay;
    CellWorkedTimeDisplay m_cellWorkedTimeDisplay;
    std::optional<RequiredBinder<Mode>> m_modeBinder;
    std::optional<RequiredBinder<double>> m_taskWorkedTimeBinder;
    Observation m_managerObserver;
};
