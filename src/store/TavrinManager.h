#pragma once

#include "platform/Binder.h"
#include "platform/NotificationCenter.h"
#include "platform/StoreResult.h"
#include "platform/Time.h"
#include "store/RunsManager.h"
#include "store/StoreBackupResult.h"
#include "store/TavrinManagerEvents.h"
#include "store/TavrinTaskState.h"
#include "timer/Mode.h"
#include "timer/Sound.h"
#include "timer/TavrinWork.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImportReport;
class Importer;
class ImporterDelegate;
class ObjectContext;
class TasksController;
class TasksXMLDocument;
class TasksXMLElement;
class TavrinRun;
class TavrinLifecycle;
class TavrinSessionControl;
class TavrinSet;
class TavrinTask;
class TavrinTaskOperations;
class TavrinWork;
class Timer;
struct ImportError;

// The single controller of tasks and sessions and the source of every change announcement.
//
// One manager lives for the whole process: shared() makes it on first use (with the timer
// settings read from the user defaults) and never releases it. Everything runs on the main
// thread.
//
// Tests: create() makes a standalone manager that posts with itself as the object;
// replaceShared() installs one as the shared manager, and replaceShared(nullptr) drops the
// current one so that the next shared() makes a fresh manager.
//
// A facade: each group of methods below is passed on to the collaborator its heading names.
//   - the manager itself (TavrinManager.cpp): the settings, the engine, the active task, the
//     change announcements and their observers;
//   - TavrinTaskOperations: the task list, the task and run operations and their undo;
//   - the store's save and daily copy (TavrinManagerStore.cpp) and the tasks XML file
//     (TavrinManagerXML.cpp), on top of StoreBackup, TasksXMLWriter and Importer;
//   - TavrinLifecycle: launch, autosave, termination, the last save and the system hooks;
//   - TavrinSessionControl: starting, pausing, resuming and ending sessions, the engine's
//     reports and the reactions to sleep, wake and time-zone changes.
class TavrinManager : public std::enable_shared_from_this<TavrinManager>,
                      public TavrinWorkDelegate {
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

    // ---- Tasks and their sessions (runs): the task list and the task and run operations
    // (each passed on to TavrinTaskOperations) ----
    //
    // Every operation works on the view context of AppDelegate::shared() (no delegate: the
    // fatal stop "Invalid app delegate"). The undoable ones ("Delete Task", "Reset Task",
    // "%d Add Session(s)", "%d Delete Session(s)") open one named group on the context's undo
    // manager ("undo manager is missing" without one) and refresh the views after the undo
    // and after the redo. Only newTask() saves.

    // The task list's controller, made on first use (which deletes the runs left without a
    // task) with the filter of the stored settings.
    TasksController& tasksController() const;
    // The task's row in the task list; none when the list does not show it.
    std::optional<int> indexOfTask(const std::shared_ptr<TavrinTask>& task) const;
    // The task list: the filtered tasks, highest `index` first. Rows of task events are
    // positions in it. A copy, so that callers may change tasks while they walk it.
    std::vector<std::shared_ptr<TavrinTask>> tasks() const;
    // Every stored task, highest `index` first; a failed fetch is a fatal stop.
    std::vector<std::shared_ptr<TavrinTask>> fetchTasks() const;
    // Every stored run, earliest start first; a failed fetch is a fatal stop.
    RunList fetchRuns() const;
    // The runs whose interval meets `interval` (closed), read through the store's indexes,
    // unsaved changes included, in no particular order; a failed fetch is a fatal stop.
    RunList fetchRuns(const DateInterval& interval) const;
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
    // recorded, or its session is paused, the countdown is stopped (a recording run closed)
    // first; the deletion follows once the stop was handled (a later turn).
    void deleteTask(std::shared_ptr<TavrinTask> task);
    // Deletes every run of the task, undoably; the task's session is stopped first as above.
    void resetTask(std::shared_ptr<TavrinTask> task);
    void renameTask(const std::shared_ptr<TavrinTask>& task, const QString& name);
    // A row outside the task list does nothing.
    void renameTask(int row, const QString& name);
    void setTaskDescription(int row, const QString& description);
    // True when the description changed; the recording run takes it too, and it joins the
    // recent descriptions.
    bool setTaskDescription(const std::shared_ptr<TavrinTask>& task, const QString& description);
    // Completing the task that is being recorded, or whose session is paused, stops the
    // countdown.
    void setTask(const std::shared_ptr<TavrinTask>& task, bool complete);
    // Filters the task list by the stored "filterString" and "filterTag", writes them back in
    // normal form and posts searchPerformed.
    void applyFilter();
    // The session control's deferred start: runs `start` after `delay` seconds unless the
    // task was deleted or reset in between (a task deleted in that half second gets no run).
    void scheduleSessionStart(
        std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start);

    // Every stored run (earliest start first), fetched on each call.
    RunList runs() const { return fetchRuns(); }
    double runGap() const { return RunsManager::defaultRunGap; }
    // The neighbour rules over every stored run, read through the indexes (RunNeighbours);
    // a failed read is a fatal stop, as for fetchRuns().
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

    // ---- The tasks XML file (TavrinManagerXML.cpp) ----
    // "Tasks", the root element's name.
    static const QString& xmlRootName();
    // The document of `tasks` in the given order (the export command passes the task list):
    // per task its values, then its "sessions" with all of its runs. Write it with
    // TasksXMLDocument::write().
    TasksXMLDocument exportXML(const std::vector<std::shared_ptr<TavrinTask>>& tasks) const;
    // The same document written straight into the file at `path` as it is made, task by
    // task: a task's sessions that were not loaded are loaded for it and released once it is
    // written (unless something else holds them), so that a whole store is never in memory.
    // Tasks deleted since the list was taken are left out. Through a temporary file renamed
    // into place (see TasksXMLWriter).
    StoreResult writeXML(
        const std::vector<std::shared_ptr<TavrinTask>>& tasks, const QString& path) const;
    // A document whose root "Tasks" holds `children` in order (both writers build on it).
    static TasksXMLDocument xmlDocument(const std::vector<TasksXMLElement>& children);
    // Imports the tasks XML file at `path` into `viewContext`: opens a new import panel
    // (importPanel(), shown through AppDelegate::presentImportPanel) and starts reading the
    // file in slices on the main loop; the panel shows the progress and offers Cancel, and the
    // importer's answers below bring the outcome. Once the import is in the view context the
    // store is saved (saveStore() for the application's view context), before the panel says
    // it is complete. A running import is cancelled by the next one.
    void importFile(const QString& path, ObjectContext& viewContext);
    // The import command's entry: into the view context of AppDelegate::persistentContainer().
    void importFile(const QString& path);
    // Whether an import is running.
    bool isImporting() const { return m_importer != nullptr; }
    // The report of the last import; null before the first.
    const std::shared_ptr<ImportReport>& importPanel() const { return m_importPanel; }
    // The importer's answers: the outcome goes into the panel; after a finished import every
    // observer and every open log is brought up to date.
    void importerDidFinish(Importer& importer);
    void importerDidFail(Importer& importer, const ImportError& error);
    void importerDidProgress(Importer& importer, double fraction);
    void importerDidCancel(Importer& importer);

private:
    explicit TavrinManager(std::shared_ptr<TavrinSet> tavrinSet);

    friend class TavrinTaskOperations;
    // Before the settings and the engine, so that the task list is torn down after them.
    std::shared_ptr<TavrinTaskOperations> m_taskOperations;
    std::optional<double> m_cachedTaskWorkedTime;

    std::shared_ptr<TavrinSet> m_tavrinSet;
    std::shared_ptr<TavrinTask> m_activeTask;
    std::shared_ptr<TavrinWork> m_tavrinWork;

    // ---- Lifecycle: launch, autosave, termination and the last save before a crash, and the
    // system hooks (each passed on to TavrinLifecycle; the reactions to the system events are
    // the session control's) ----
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
    // at its stored end (the last autosave's time) and saved; the session never resumes it.
    // Returns how many were closed. Nothing without an open store.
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
    // closing time should the process die), then the store is saved; then the view context
    // releases what nothing holds (ObjectContext::releaseUnused).
    void autoSave();

    // Activates the task whose URI is stored under "lastActiveTaskID". A missing, malformed,
    // foreign or stale value restores nothing and posts nothing.
    void restoreActiveTask();

    // Reads and writes the session's mode; update() posts modeSwitched.
    const RequiredBinder<Mode>& modeBinder();

    // On Linux there is no permission to ask for: the request succeeds at once.
    void requestNotificationAuthorization();
    bool notificationsAuthorized() const;

    // The sleep, wake and time-zone observers on the default notification centre; each calls
    // its hook below. removeSystemObservers() drops them.
    void observeSystemEvents();
    void removeSystemObservers();
    bool observesSystemEvents() const;
    // The session control's reactions (TavrinSessionControl).
    void systemWillSleep(const Notification& notification);
    void systemDidWake(const Notification& notification);
    void systemTimeZoneDidChange(const Notification& notification);

private:
    friend class TavrinLifecycle;
    std::shared_ptr<TavrinLifecycle> m_lifecycle;

    // ---- Session control: starting, pausing, resuming and moving a session, switching the
    // mode, the end of a session, and the reactions to sleep, wake and time-zone changes
    // (each passed on to TavrinSessionControl) ----
public:
    // The request identifier of the one session notification: each replaces the last.
    static const QString& sessionNotificationIdentifier();

    // A work session on `task`. When the rest is due (restFrequency reached), the count goes
    // back to 0 first (sessionModified(resetCompleted)); in break mode the mode is switched
    // first (see switchMode()).
    void startWork(std::shared_ptr<TavrinTask> task);
    // A break on `task`, switching the mode first when needed; the count is not touched.
    void startBreak(std::shared_ptr<TavrinTask> task);
    // At once: `task` becomes active and the engine's length `duration`. 0.5 s later: the
    // run opens, the countdown begins and sessionModified(started(task, duration)) is posted.
    // A later request within that half second takes the place of this one; a countdown that
    // is under way when the run would open is stopped first (its run closed, `stopped`).
    void startSession(std::shared_ptr<TavrinTask> task, double duration);
    // Toggles work and break: modeSwitched(new mode), then the session's mode, then
    // `completion`. A running or paused session is stopped first (an early stop).
    void switchMode(std::function<void()> completion = {});
    // A length of `mode` became `seconds`: the running countdown of that mode follows it;
    // durationChanged(seconds, mode) in every case.
    void applyDuration(double seconds, Mode mode);
    // The pause duty's completion: forgets the cached worked time, closes the current run,
    // posts sessionModified(paused(task)), then calls `completion`.
    void pauseSession(std::shared_ptr<TavrinTask> task, std::function<void()> completion = {});
    // Makes `task` active, (re)opens its run, posts sessionModified(resumed(task)) and
    // restarts the countdown's clock 0.5 s later where it stopped. While a pause of the
    // session is still waiting for its tick, all this happens right after that pause.
    void resumeSession(std::shared_ptr<TavrinTask> task);
    // While a run is recorded: at the next tick the run on its task closes (paused) and one
    // on `task` opens (resumed); the countdown keeps its elapsed time. Otherwise nothing.
    void moveSession(std::shared_ptr<TavrinTask> task);
    // While a run is recorded: the engine pauses at its next tick and the run closes
    // (pauseSession for the run's task). Otherwise nothing. The free requestPause() calls it.
    void requestPause();

    // The end of a session, on the turn after the engine's stop report: closes the run,
    // posts stopped and, for a countdown that reached zero, complete; counts, plays the
    // sound, posts the notification, starts the next session (autostart) or shows the
    // session-ended panel, and saves the store.
    void finishSession(TavrinWork& work);
    // Plays `sound` at the session's volume. A sound without its asset is the fatal stop
    // "invalid sound"; one that cannot be played plays nothing and leaves the last one on.
    void playSound(Sound sound);
    // The notification texts for the session that just ended (count already updated).
    struct NotificationContent {
        QString title;
        QString subtitle;
        bool operator==(const NotificationContent&) const = default;
    };
    NotificationContent notificationContent() const;
    // Shows notificationContent() on the desktop under sessionNotificationIdentifier().
    void postUserNotification();

    // The engine's state as last reported (one main-queue turn behind the engine).
    TavrinWork::State state() const;
    // The task whose run the engine's pause closed, while the engine stays paused; else null.
    std::shared_ptr<TavrinTask> pausedTask() const;
    // The running session was paused because the machine went to sleep.
    bool sleepPaused() const;

    // The live base of `task`'s worked time, to which the windows add the running seconds
    // of each tick. While a run is recorded: the task's worked time taken when its run
    // (re)opened, for the run's task only, so that a task made or activated during the session
    // does not take the live time over. Otherwise cachedTaskWorkedTime() when `task` is the
    // active task. None for any other task.
    std::optional<double> cachedTaskWorkedTime(const std::shared_ptr<TavrinTask>& task) const;

    // TavrinWorkDelegate
    void workStateDidChange(TavrinWork& work) override;
    void workDidTick(TavrinWork& work, double remaining, double runElapsed) override;
    void workDidStop(TavrinWork& work, std::function<void()> completion) override;

private:
    friend class TavrinSessionControl;
    std::shared_ptr<TavrinSessionControl> m_sessionControl;

    // The tasks XML file.
    std::shared_ptr<ImportReport> m_importPanel;
    std::shared_ptr<ImporterDelegate> m_importerDelegate;
    // The running import; dropped once it has ended.
    std::shared_ptr<Importer> m_importer;
    // How an import into `context` reaches the file.
    StoreResult saveImport(ObjectContext& context);
};
