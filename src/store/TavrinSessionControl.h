#pragma once

#include "platform/NotificationCenter.h"
#include "store/TavrinManager.h"
#include "timer/Mode.h"
#include "timer/Sound.h"
#include "timer/TavrinWork.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TavrinSet;
class TavrinTask;

// The session control behind TavrinManager: starting, pausing, resuming and moving a session,
// switching the mode, the engine's reports, the end of a session, and the reactions to sleep,
// wake and time-zone changes. TavrinManager owns one and passes its session methods on to it
// (each is described there); the engine's delegate stays the manager.
//
// It keeps the session's own state and works on the manager's settings, engine and active
// task through the manager. Main thread only.
class TavrinSessionControl : public std::enable_shared_from_this<TavrinSessionControl> {
public:
    using Event = TavrinManagerEvent;
    using SessionEvent = ::SessionEvent;
    using NotificationContent = TavrinManager::NotificationContent;

    explicit TavrinSessionControl(TavrinManager& manager);
    TavrinSessionControl(const TavrinSessionControl&) = delete;
    TavrinSessionControl& operator=(const TavrinSessionControl&) = delete;

    void startWork(std::shared_ptr<TavrinTask> task);
    void startBreak(std::shared_ptr<TavrinTask> task);
    void startSession(std::shared_ptr<TavrinTask> task, double duration);
    void switchMode(std::function<void()> completion);
    void applyDuration(double seconds, Mode mode);
    void pauseSession(std::shared_ptr<TavrinTask> task, std::function<void()> completion);
    void resumeSession(std::shared_ptr<TavrinTask> task);
    void moveSession(std::shared_ptr<TavrinTask> task);
    void requestPause();

    void finishSession(TavrinWork& work);
    void playSound(Sound sound);
    NotificationContent notificationContent() const;
    void postUserNotification();

    TavrinWork::State state() const { return m_state; }
    std::shared_ptr<TavrinTask> pausedTask() const;
    bool sleepPaused() const { return m_sleepPaused; }
    std::optional<double> cachedTaskWorkedTime(const std::shared_ptr<TavrinTask>& task) const;

    void workStateDidChange(TavrinWork& work);
    void workDidTick(TavrinWork& work, double remaining, double runElapsed);
    void workDidStop(TavrinWork& work, std::function<void()> completion);

    void systemWillSleep(const Notification& notification);
    void systemDidWake(const Notification& notification);
    void systemTimeZoneDidChange(const Notification& notification);

private:
    // A pause duty of ours waiting for its tick, with what must run right after it.
    struct PendingPause {
        bool done = false;
        std::vector<std::function<void()>> after;
    };
    // The engine with the session's tick hook installed.
    const std::shared_ptr<TavrinWork>& sessionWork();
    // Installs (replacing any pending duty) a pause at the next tick that closes the run on
    // `task` and then calls `completion`.
    std::shared_ptr<PendingPause> pauseAtNextTick(
        std::shared_ptr<TavrinTask> task, std::function<void()> completion = {});
    // A pause installed by pauseAtNextTick() is still waiting for its tick.
    bool pausePending() const;
    // The deferred half of startSession().
    void openSession(std::shared_ptr<TavrinTask> task, double duration);
    // Caches the worked time of the task of the run just (re)opened.
    void cacheWorkedTimeOfCurrentRun();
    void forgetWorkedTime();
    void reportEngineState();
    void requestSessionEndedPanel();
    void autostartWork();
    // Holds the sleep lock while the engine runs and pauseOnSleep is on, else drops it.
    void updateSleepInhibitor();
    // The engine runs and its last tick lies more than a moment back: the machine slept
    // since. The countdown goes on from the last tick's elapsed time.
    void leaveSleepOutOfCountdown();
    void beforeTick();
    std::shared_ptr<TavrinTask> currentRunTask() const;

    // What the session uses of its manager.
    void postEvent(const Event& event) { m_manager.postEvent(event); }
    void activate(std::shared_ptr<TavrinTask> task) { m_manager.activate(std::move(task)); }
    const RequiredBinder<Mode>& modeBinder() { return m_manager.modeBinder(); }
    const std::shared_ptr<TavrinWork>& tavrinWork() { return m_manager.tavrinWork(); }
    void setCachedTaskWorkedTime(std::optional<double> seconds)
    {
        m_manager.setCachedTaskWorkedTime(seconds);
    }
    void scheduleSessionStart(
        std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start)
    {
        m_manager.scheduleSessionStart(std::move(task), delay, std::move(start));
    }

    TavrinManager& m_manager;
    // The manager's settings, engine, active task and its cached worked time.
    const std::shared_ptr<TavrinSet>& m_tavrinSet;
    const std::shared_ptr<TavrinWork>& m_tavrinWork;
    const std::shared_ptr<TavrinTask>& m_activeTask;
    std::optional<double>& m_cachedTaskWorkedTime;

    // The worked time of the run's task when the run (re)opened.
    std::optional<double> m_sessionWorkedTime;
    std::weak_ptr<TavrinTask> m_sessionWorkedTimeTask;
    // The task of the last pause (see pausedTask()).
    std::weak_ptr<TavrinTask> m_pausedTask;
    TavrinWork::State m_state = TavrinWork::State::idle;
    bool m_sleepPaused = false;
    // A sleep was announced and its wake has not come yet.
    bool m_awaitingWake = false;
    uint64_t m_startRequest = 0;
    std::shared_ptr<PendingPause> m_pendingPause;
    // Lives exactly as long as the engine holds the duty of m_pendingPause.
    std::weak_ptr<void> m_pendingPauseDuty;
    bool m_holdsSleepLock = false;
};
