#pragma once

#include "kit/Binder.h"
#include "platform/NotificationCenter.h"
#include "platform/StoreResult.h"
#include "store/StoreBackupResult.h"
#include "store/TavrinManagerEvents.h"
#include "timer/Mode.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

    // Power-off and application termination call handleAppTermination(); SIGABRT, SIGILL,
    // SIGSEGV, SIGFPE, SIGBUS and SIGPIPE make the last save and end the process with status
    // 1; SIGTERM, SIGINT and SIGHUP run terminateOnSignal() on the main loop.
    void installTerminationHandlers();
    // Gives the termination signals up (for the application's own quit path, which then
    // calls handleAppTermination() itself).
    void removeTerminationSignals();
    bool catchesTerminationSignals() const;
    // The termination save: stamps the recording run's end and saves the store.
    void handleAppTermination();
    // A termination signal arrived: the termination save, then the event loop ends with 0.
    void terminateOnSignal(int signalNumber);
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
