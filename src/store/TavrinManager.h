#pragma once

#include "kit/Binder.h"
#include "platform/NotificationCenter.h"
#include "platform/StoreResult.h"
#include "platform/Time.h"
#include "store/RunsManager.h"
#include "store/StoreBackupResult.h"
#include "store/TavrinManagerEvents.h"
#include "store/TavrinTaskState.h"
#include "timer/Mode.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class ObjectContext;
class TasksController;
class TavrinRun;
class TavrinSet;
class TavrinTask;
class TavrinWork;
class Timer;

// The single controller of tasks and sessions and the source of every change announcement.
//
// One manager lives for the whole process: shared() makes it on first use (with the timer
// settings read from the user defaults) and never releases it. Everything runs on the main
// thread.
//
// Tests: create() makes a standalone manager that posts with itself as the object;
// replaceShared() installs one as the shared manager, and replaceShared(nullptr) drops the
// current one so that the next shared() makes a fresh manager.
class TavrinManager : public std::enable_shared_from_this<TavrinManager> {
public:
    using Event = TavrinManagerEvent;
    using TaskEvent = ::TaskEvent;
    using SessionEvent = ::SessionEvent;

    // "tavrinManagerNotification": object = the manager, user info "event" = an Event.
    static const QString& notificationName();
    // "event"
    static const QString& eventKey();
    // The event carried by a manager notification, null for any other notification.
    static const Event* event(const Notification& notification);

    static TavrinManager& shared();
    // A manager that is not the shared one; a null set gives the default settings.
    static std::shared_ptr<TavrinManager> create(std::shared_ptr<TavrinSet> tavrinSet);
    // For tests: `manager` becomes the shared one; nullptr drops it (made anew on next use).
    static void replaceShared(std::shared_ptr<TavrinManager> manager);

    ~TavrinManager();
    TavrinManager(const TavrinManager&) = delete;
    TavrinManager& operator=(const TavrinManager&) = delete;

    // The one live timer settings object; the engine holds it weakly.
    const std::shared_ptr<TavrinSet>& tavrinSet() const { return m_tavrinSet; }
    // The countdown engine, made on first use from tavrinSet() and kept from then on.
    const std::shared_ptr<TavrinWork>& tavrinWork();
    // The engine when it was made already, else null (asking does not make it).
    const std::shared_ptr<TavrinWork>& existingTavrinWork() const { return m_tavrinWork; }

    const std::shared_ptr<TavrinTask>& activeTask() const { return m_activeTask; }
    // Stores the new active task, then posts deactivated(old) when there was one and
    // activated(activeTask()). Posts nothing when the task does not change.
    void setActiveTask(std::shared_ptr<TavrinTask> task);

    // Posts at once: every observer runs inside this call.
    void postEvent(const Event& event);
    // Posts taskModified(event) on a later turn of the main queue, after the caller and
    // whatever it does in this turn (closing an undo group, calling its completion).
    void postTaskEventAsync(TaskEvent event);
    // The undo of adding a session: next turn, looks up the task's row and posts
    // runDeleted(task, row, no sender) through postTaskEventAsync (so two turns from now).
    void postRunDeletedAsync(std::shared_ptr<TavrinTask> task);

    // Observes the events of this manager until the token goes.
    [[nodiscard]] Observation observeEvents(std::function<void(const Event&)> handler) const;

    // The task's row in the task list; none when the list does not show it.
    std::optional<int> indexOfTask(const std::shared_ptr<TavrinTask>& task) const;

    // ---- Tasks and sessions (TavrinManagerTasks.cpp, TavrinManagerRuns.cpp) ----
    //
    // Every operation works on the view context of AppDelegate::shared() (no delegate: the
    // fatal stop "Invalid app delegate"). The undoable ones ("Delete Task", "Reset Task",
    // "%d Add Session(s)", "%d Delete Session(s)") open one named group on the context's undo
    // manager ("undo manager is missing" without one) and refresh the views after the undo
    // and after the redo. Only newTask() saves.

    // The task list's controller, made on first use (which deletes the runs left without a
    // task) with the filter of the stored settings.
    TasksController& tasksController() const;
    // The task list: the filtered tasks, highest `index` first. Rows of task events are
    // positions in it. A copy, so that callers may change tasks while they walk it.
    std::vector<std::shared_ptr<TavrinTask>> tasks() const;
    // Every stored task, highest `index` first; a failed fetch is a fatal stop.
    std::vector<std::shared_ptr<TavrinTask>> fetchTasks() const;
    // Every stored run, earliest start first; a failed fetch is a fatal stop.
    RunList fetchRuns() const;
    // running (the session's current run is the task's), else done (complete), else active
    // (the active task), else idle.
    TavrinTaskState taskState(const TavrinTask& task) const;

    // Makes the task (or none) the active task: caches its worked time, posts the change and
    // remembers it under "lastActiveTaskID". Nothing when it is already the active task.
    void activate(std::shared_ptr<TavrinTask> task);
    // Worked time of the active task as it was when it became active; the session control
    // clears and refreshes it.
    std::optional<double> cachedTaskWorkedTime() const { return m_cachedTaskWorkedTime; }
    void setCachedTaskWorkedTime(std::optional<double> seconds)
    {
        m_cachedTaskWorkedTime = seconds;
    }

    // A new task "Task <n>" (n = the highest index in the task list + 1) described "General
    // Activity" ("Attività varie" in Italian); saved, listed and made active. When the
    // highest index is 32767 the tasks are first renumbered 1...n in their order.
    std::shared_ptr<TavrinTask> newTask();
    // Deletes the task, undoably, and closes its log window. When one of its runs is being
    // recorded the countdown is stopped and the run closed first; the deletion follows once
    // the stop was handled (a later turn).
    void deleteTask(std::shared_ptr<TavrinTask> task);
    // Deletes every run of the task, undoably; a recording run is closed first as above.
    void resetTask(std::shared_ptr<TavrinTask> task);
    void renameTask(const std::shared_ptr<TavrinTask>& task, const QString& name);
    // A row outside the task list does nothing.
    void renameTask(int row, const QString& name);
    void setTaskDescription(int row, const QString& description);
    // True when the description changed; the recording run takes it too, and it joins the
    // recent descriptions.
    bool setTaskDescription(const std::shared_ptr<TavrinTask>& task, const QString& description);
    // Completing the task that is being recorded stops the countdown.
    void setTask(const std::shared_ptr<TavrinTask>& task, bool complete);
    // Filters the task list by the stored "filterString" and "filterTag", writes them back in
    // normal form and posts searchPerformed.
    void applyFilter();
    // The session control's deferred start: runs `start` after `delay` seconds unless the
    // task was deleted or reset in between (a task deleted in that half second gets no run).
    void scheduleSessionStart(
        std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start);

    // The neighbour rules over every stored run (earliest start first), fetched on each call.
    RunList runs() const { return fetchRuns(); }
    double runGap() const { return RunsManager::defaultRunGap; }
    std::optional<Date> minimumStartDate(const TavrinRun& run) const;
    std::optional<Date> maximumEndDate(const TavrinRun& run) const;

    // Lengthens the task's latest finished work run that has more than `seconds` of room
    // before the task's next run (less the 0.5 s gap); nothing when none has. Not undoable.
    void addTime(const std::shared_ptr<TavrinTask>& task, double seconds);
    // Shortens the task's latest finished work run (with an end date) that lasts longer than
    // `seconds`. Not undoable.
    void subtractTime(const std::shared_ptr<TavrinTask>& task, double seconds);
    // Adds one session to the task, undoably ("1 Add Session(s)"); the day dial and the log
    // call it (isBreak ? Mode::Break : Mode::Work). runAdded arrives after this call, and
    // after `completion` had the new run.
    void createRun(Mode mode, Date start, Date end, const std::shared_ptr<TavrinTask>& task,
        EventSender sender = {},
        std::function<void(const std::shared_ptr<TavrinRun>&)> completion = {});
    // Deletes the runs, undoably ("<n> Delete Session(s)", each run counted once), posts
    // runDeleted once per task, then calls `completion`. A recording run among them is closed
    // first as for deleteTask().
    void deleteRuns(RunList runs, EventSender sender = {}, std::function<void()> completion = {});

    // ---- Saving the store (TavrinManagerStore.cpp) ----

    // The autosave and the save at termination and power-off: when the view context of
    // AppDelegate::shared() has changes, saves it and then makes the daily copy. A failed
    // save logs "Error during save: " + the reason and keeps every change in the context for
    // the next autosave (nothing is rolled back or refreshed, and no copy is made). Stops
    // with "Invalid app delegate" without a registered delegate.
    StoreResult saveStore();
    // Copies the store to "Velmora.backup.sqlite" beside it, at most once a calendar day
    // (see StoreBackup::makeDailyCopy); a failure leaves the old copy and "LastBackupDate"
    // as they were and is not logged. Called by saveStore() after a successful save.
    StoreBackupResult dailyBackup();

private:
    explicit TavrinManager(std::shared_ptr<TavrinSet> tavrinSet);

    // ---- Tasks and sessions, private (TavrinManagerTasks.cpp, TavrinManagerRuns.cpp) ----
    static ObjectContext& viewContext();
    // Whether the session's current run is one of the task's.
    bool isRecording(const TavrinTask& task) const;
    // Stops the countdown and closes the recording run, then calls `then` (at once, or once
    // the session control handled the stop).
    void stopRecordingThen(std::function<void()> then);
    // Without the session control's stopRun: ends the current run now and clears it.
    void closeRecordingRunWithoutSessionControl();
    void cancelSessionStart(const TavrinTask& task);

    // shared_ptr: the manager's own file need not know the type to destroy it.
    mutable std::shared_ptr<TasksController> m_tasksController;
    std::optional<double> m_cachedTaskWorkedTime;
    std::unordered_map<const TavrinTask*, uint64_t> m_sessionStartCancels;

    std::shared_ptr<TavrinSet> m_tavrinSet;
    std::shared_ptr<TavrinTask> m_activeTask;
    std::shared_ptr<TavrinWork> m_tavrinWork;

    // ---- Lifecycle: launch, autosave, termination and the last save before a crash ----
    // (TavrinManagerLifecycle.cpp; the system-event reactions in TavrinManagerSystemHooks.cpp)
public:
    static constexpr double autoSaveInterval = 60;

    // The launch steps that shared() runs once, right after making the manager: closes the
    // runs a dead process left running, installs the termination handlers, observes the
    // system events, asks for notification authorization and starts the autosave. From then
    // on a fatal signal makes its last save. Public so that tests can launch a manager of
    // their own.
    void launch();
    bool isLaunched() const;

    // Every stored run still marked running that is not the session's current run is closed
    // at its stored end (the last autosave's time) and saved. Returns how many were closed.
    // Nothing without an open store.
    int closeInterruptedRuns();

    // Power-off and the end of the application's event loop (aboutToQuit) call
    // handleAppTermination(). SIGTERM, SIGINT and SIGHUP go to the platform's quit path
    // (QuitRouter, through its self-pipe): without a handler of the application's it ends the
    // event loop, and the save follows on aboutToQuit, never inside the signal handler.
    // SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS and SIGPIPE make the last save and end the
    // process with status 1 (see FatalSignals).
    void installTerminationHandlers();
    bool catchesTerminationSignals() const;
    // The termination save, the entry of the application's quit path: sets the recording
    // run's end to now and saves the store (saveStore()).
    void handleAppTermination();
    // The body of the fatal-signal handler: sets the recording run's end and saves the view
    // context of the launched manager when it has changes; failures are ignored.
    static void saveBeforeExit();

    // (Re)starts the one repeating autosave timer on the main loop.
    void startAutoSave();
    const std::shared_ptr<Timer>& autoSaveTimer() const;
    // One autosave: the recording run's end is set to now (invisible while it runs, the
    // closing time should the process die), then the store is saved.
    void autoSave();

    // Activates the task whose URI is stored under "lastActiveTaskID". A missing, malformed,
    // foreign or stale value restores nothing and posts nothing.
    void restoreActiveTask();

    // Reads and writes the session's mode; update() posts modeSwitched.
    const RequiredBinder<Mode>& modeBinder();

    // On Linux there is no permission to ask for: the request succeeds at once.
    void requestNotificationAuthorization();
    bool notificationsAuthorized() const { return m_notificationsAuthorized; }

    // The sleep, wake and time-zone observers on the default notification centre; each calls
    // its hook below. removeSystemObservers() drops them.
    void observeSystemEvents();
    void removeSystemObservers();
    bool observesSystemEvents() const { return static_cast<bool>(m_sleepObserver); }
    // The session control's reactions (TavrinManagerSystemHooks.cpp).
    void systemWillSleep(const Notification& notification);
    void systemDidWake(const Notification& notification);
    void systemTimeZoneDidChange(const Notification& notification);

private:
    struct Lifecycle;
    Lifecycle& lifecycle();
    // Sets the recording run's end to now while it runs.
    void stampRecordingRun();
    // The store save of the autosave and the termination.
    void saveForLifecycle();

    std::shared_ptr<Lifecycle> m_lifecycle;
    std::optional<RequiredBinder<Mode>> m_modeBinder;
    bool m_notificationsAuthorized = false;
    Observation m_sleepObserver;
    Observation m_wakeObserver;
    Observation m_timeZoneObserver;
};
