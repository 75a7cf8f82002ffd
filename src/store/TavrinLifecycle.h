#pragma once

#include "platform/Binder.h"
#include "platform/NotificationCenter.h"
#include "store/TavrinManager.h"
#include "timer/Mode.h"

#include <memory>
#include <optional>

class TavrinSet;
class TavrinTask;
class Timer;

// The manager's lifecycle and system hooks: the launch steps, the closing of runs a dead
// process left running, the termination handlers and the last save before a crash, the
// autosave, the restored active task, the mode binder and the observers of the system
// events. TavrinManager owns one and passes its lifecycle methods on to it (each is described
// there). Main thread only, except saveBeforeExit() in a fatal-signal handler.
class TavrinLifecycle : public std::enable_shared_from_this<TavrinLifecycle> {
public:
    using Event = TavrinManagerEvent;
    static constexpr double autoSaveInterval = TavrinManager::autoSaveInterval;

    explicit TavrinLifecycle(TavrinManager& manager);
    TavrinLifecycle(const TavrinLifecycle&) = delete;
    TavrinLifecycle& operator=(const TavrinLifecycle&) = delete;

    void launch();
    bool isLaunched() const;
    int closeInterruptedRuns();
    void installTerminationHandlers();
    bool catchesTerminationSignals() const;
    void handleAppTermination();
    static void saveBeforeExit();
    void startAutoSave();
    const std::shared_ptr<Timer>& autoSaveTimer() const;
    void autoSave();
    void restoreActiveTask();
    const RequiredBinder<Mode>& modeBinder();
    void requestNotificationAuthorization();
    bool notificationsAuthorized() const { return m_notificationsAuthorized; }
    void observeSystemEvents();
    void removeSystemObservers();
    bool observesSystemEvents() const { return static_cast<bool>(m_sleepObserver); }

private:
    struct Lifecycle;
    Lifecycle& lifecycle();
    // Sets the recording run's end to now while it runs.
    void stampRecordingRun();
    // The store save of the autosave and the termination.
    void saveForLifecycle();

    // What the lifecycle uses of its manager.
    void postEvent(const Event& event) { m_manager.postEvent(event); }
    void activate(std::shared_ptr<TavrinTask> task) { m_manager.activate(std::move(task)); }
    StoreResult saveStore() { return m_manager.saveStore(); }
    void systemWillSleep(const Notification& n) { m_manager.systemWillSleep(n); }
    void systemDidWake(const Notification& n) { m_manager.systemDidWake(n); }
    void systemTimeZoneDidChange(const Notification& n) { m_manager.systemTimeZoneDidChange(n); }

    TavrinManager& m_manager;
    // The manager's settings.
    const std::shared_ptr<TavrinSet>& m_tavrinSet;

    std::shared_ptr<Lifecycle> m_lifecycle;
    std::optional<RequiredBinder<Mode>> m_modeBinder;
    bool m_notificationsAuthorized = false;
    Observation m_sleepObserver;
    Observation m_wakeObserver;
    Observation m_timeZoneObserver;
};
