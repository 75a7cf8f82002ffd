#include "store/TavrinSessionControl.h"

#include "platform/DesktopNotifier.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemEvents.h"
#include "store/AppDelegate.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSet.h"

#include <utility>

namespace {
// Starting a session and restarting the clock of a resumed one wait this long, so that the
// task is active and the engine knows the length before the run opens.
constexpr double startDelay = 0.5;
// A tick this long after the last one means the machine slept in between.
constexpr double sleepGap = 2.0;
// A time-zone change pauses the session and resumes it this long after.
constexpr double timeZoneResumeDelay = 0.5;

bool restDue(const TavrinSet& set)
{
    const RestFrequency frequency = set.session->restFrequency;
    return frequency != RestFrequency::None && set.sessionsCompleted >= rawValue(frequency);
}
} // namespace

TavrinSessionControl::TavrinSessionControl(TavrinManager& manager)
    : m_manager(manager)
    , m_tavrinSet(manager.m_tavrinSet)
    , m_tavrinWork(manager.m_tavrinWork)
    , m_activeTask(manager.m_activeTask)
    , m_cachedTaskWorkedTime(manager.m_cachedTaskWorkedTime)
{
}

// ---- Starting -----------------------------------------------------------------------------

void TavrinSessionControl::startWork(std::shared_ptr<TavrinTask> task)
{
    if (restDue(*m_tavrinSet)) {
        m_tavrinSet->sessionsCompleted = 0;
        postEvent(Event::sessionModified(SessionEvent::resetCompleted()));
    }
    if (m_tavrinSet->session->mode != Mode::Work) {
        std::weak_ptr<TavrinSessionControl> self = weak_from_this();
        switchMode([self, task] {
            if (auto manager = self.lock())
                manager->startSession(task, manager->m_tavrinSet->session->workDuration);
        });
        return;
    }
    startSession(std::move(task), m_tavrinSet->session->workDuration);
}

void TavrinSessionControl::startBreak(std::shared_ptr<TavrinTask> task)
{
    if (m_tavrinSet->session->mode != Mode::Break) {
        std::weak_ptr<TavrinSessionControl> self = weak_from_this();
        switchMode([self, task] {
            if (auto manager = self.lock())
                manager->startSession(task, manager->m_tavrinSet->session->breakDuration);
        });
        return;
    }
    startSession(std::move(task), m_tavrinSet->session->breakDuration);
}

void TavrinSessionControl::startSession(std::shared_ptr<TavrinTask> task, double duration)
{
    if (!task)
        return;
    // Two requests in the same half second (two double clicks) make one session: the later
    // one wins.
    const uint64_t request = ++m_startRequest;
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    // A task deleted or reset in that half second gets no run.
    scheduleSessionStart(task, startDelay, [self, task, duration, request] {
        auto manager = self.lock();
        if (manager && manager->m_startRequest == request)
            manager->openSession(task, duration);
    });
    setCachedTaskWorkedTime(task->workedTime());
    activate(task);
    // A countdown under way keeps its own length until it is stopped for this one.
    const std::shared_ptr<TavrinWork>& work = sessionWork();
    if (work->state() == TavrinWork::State::idle)
        work->setDuration(duration);
}

void TavrinSessionControl::openSession(std::shared_ptr<TavrinTask> task, double duration)
{
    const std::shared_ptr<TavrinWork>& work = sessionWork();
    if (work->state() != TavrinWork::State::idle) {
        // A countdown is under way: beginning over it would restart it without a run, so it
        // ends first, with its run, and the new session opens once that stop is handled.
        std::weak_ptr<TavrinSessionControl> self = weak_from_this();
        work->stop([self, task, duration] {
            if (auto manager = self.lock())
                manager->openSession(task, duration);
        });
        return;
    }
    // A duty left over from a session that ended before its tick is not this session's.
    work->setTimerDuty({});
    work->setDuration(duration);
    m_tavrinSet->session->startRun(task);
    cacheWorkedTimeOfCurrentRun();
    work->begin(m_manager.shared_from_this());
    postEvent(Event::sessionModified(SessionEvent::started(task, duration)));
}

void TavrinSessionControl::switchMode(std::function<void()> completion)
{
    if (m_state == TavrinWork::State::running || m_state == TavrinWork::State::paused) {
        std::weak_ptr<TavrinSessionControl> self = weak_from_this();
        sessionWork()->stop([self, completion = std::move(completion)] {
            if (auto manager = self.lock())
                manager->switchMode(completion);
        });
        return;
    }
    const Mode next = m_tavrinSet->session->mode == Mode::Work ? Mode::Break : Mode::Work;
    const RequiredBinder<Mode>& binder = modeBinder();
    binder.update(next);
    binder.set(next);
    if (completion)
        completion();
}

void TavrinSessionControl::applyDuration(double seconds, Mode mode)
{
    if (mode == m_tavrinSet->session->mode && m_state != TavrinWork::State::idle)
        sessionWork()->setDuration(seconds);
    postEvent(Event::durationChanged(seconds, mode));
}

// ---- Pausing, resuming, moving ------------------------------------------------------------

void TavrinSessionControl::pauseSession(std::shared_ptr<TavrinTask> task, std::function<void()> completion)
{
    forgetWorkedTime();
    m_tavrinSet->session->stopRun(false);
    m_pausedTask = task;
    postEvent(Event::sessionModified(SessionEvent::paused(std::move(task))));
    if (completion)
        completion();
}

void TavrinSessionControl::resumeSession(std::shared_ptr<TavrinTask> task)
{
    if (pausePending()) {
        // The pause has not closed the run yet; resuming now would open a run that the pause
        // then closes, leaving the session paused after its resume.
        std::weak_ptr<TavrinSessionControl> self = weak_from_this();
        m_pendingPause->after.push_back([self, task] {
            if (auto manager = self.lock())
                manager->resumeSession(task);
        });
        return;
    }
    activate(task);
    m_tavrinSet->session->startRun(task);
    cacheWorkedTimeOfCurrentRun();
    postEvent(Event::sessionModified(SessionEvent::resumed(task)));
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    RunLoop::main().after(startDelay, [self] {
        auto manager = self.lock();
        if (!manager)
            return;
        const std::shared_ptr<TavrinWork>& work = manager->sessionWork();
        work->setStartTime(RunLoop::main().now() - work->elapsedTime());
        work->start();
    });
}

void TavrinSessionControl::moveSession(std::shared_ptr<TavrinTask> task)
{
    std::shared_ptr<TavrinTask> from = currentRunTask();
    if (!from)
        return;
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    pauseAtNextTick(std::move(from), [self, task] {
        if (auto manager = self.lock())
            manager->resumeSession(task);
    });
}

void TavrinSessionControl::requestPause()
{
    if (std::shared_ptr<TavrinTask> task = currentRunTask())
        pauseAtNextTick(std::move(task));
}

std::shared_ptr<TavrinSessionControl::PendingPause> TavrinSessionControl::pauseAtNextTick(
    std::shared_ptr<TavrinTask> task, std::function<void()> completion)
{
    auto pending = std::make_shared<PendingPause>();
    auto token = std::make_shared<int>(0);
    m_pendingPause = pending;
    m_pendingPauseDuty = token;
    const std::shared_ptr<TavrinWork>& work = sessionWork();
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    std::weak_ptr<TavrinWork> weakWork = work;
    // The duty is the pause itself, not an installer of one: a duty installed from inside a
    // duty is dropped by the tick.
    work->setTimerDuty([self, weakWork, pending, token, task, completion](Timer& firingTimer) {
        auto manager = self.lock();
        auto engine = weakWork.lock();
        if (!manager || !engine) {
            firingTimer.invalidate();
            return;
        }
        engine->pause(firingTimer, [&] {
            pending->done = true;
            manager->pauseSession(task, completion);
            std::vector<std::function<void()>> after = std::exchange(pending->after, {});
            for (const auto& next : after)
                next();
        });
    });
    return pending;
}

bool TavrinSessionControl::pausePending() const
{
    return m_pendingPause && !m_pendingPause->done && !m_pendingPauseDuty.expired() && m_tavrinWork
        && m_tavrinWork->state() != TavrinWork::State::idle;
}

// ---- The engine's reports -----------------------------------------------------------------

void TavrinSessionControl::workStateDidChange(TavrinWork& work)
{
    // The lock is taken at once, so that a sleep right after the start waits for the pause.
    if (work.state() == TavrinWork::State::running)
        updateSleepInhibitor();
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    RunLoop::main().post([self] {
        if (auto manager = self.lock())
            manager->reportEngineState();
    });
}

void TavrinSessionControl::reportEngineState()
{
    if (!m_tavrinWork)
        return;
    m_state = m_tavrinWork->state();
    std::optional<double> remaining;
    if (m_state != TavrinWork::State::idle)
        remaining = m_tavrinWork->duration() - m_tavrinWork->elapsedTime();
    postEvent(Event::stateChanged(m_state, remaining));
    AppDelegate::shared().updateStatusItem(remaining);
    // Dropped only now, after the pause has closed and saved the run.
    updateSleepInhibitor();
}

void TavrinSessionControl::workDidTick(TavrinWork&, double remaining, double runElapsed)
{
    postEvent(Event::timerFired(remaining, runElapsed));
    AppDelegate::shared().updateStatusItem(remaining);
    // pauseOnSleep may have changed in the settings panel.
    updateSleepInhibitor();
}

void TavrinSessionControl::workDidStop(TavrinWork& work, std::function<void()> completion)
{
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    std::weak_ptr<TavrinWork> weakWork = work.weak_from_this();
    RunLoop::main().post([self, weakWork, completion = std::move(completion)] {
        auto manager = self.lock();
        auto engine = weakWork.lock();
        if (!manager || !engine)
            return;
        manager->finishSession(*engine);
        if (completion)
            completion();
    });
}

// ---- The end of a session -----------------------------------------------------------------

void TavrinSessionControl::finishSession(TavrinWork& work)
{
    forgetWorkedTime();
    // A sleep pause that the end overtook has nothing left to resume.
    m_sleepPaused = false;
    std::shared_ptr<TavrinTask> task = currentRunTask();
    if (!task)
        return;
    const bool complete = work.complete();
    m_tavrinSet->session->stopRun(complete);
    std::shared_ptr<TavrinWork> engine = work.shared_from_this();
    postEvent(Event::sessionModified(SessionEvent::stopped(engine, task)));
    if (!complete)
        return;
    postEvent(Event::sessionModified(SessionEvent::complete(engine, task)));

    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    const auto panel = [self] {
        if (auto manager = self.lock())
            manager->requestSessionEndedPanel();
    };
    TavrinSession& session = *m_tavrinSet->session;
    std::optional<Sound> sound;
    std::function<void()> next;
    if (session.mode == Mode::Break) {
        sound = session.endBreakSound;
        if (m_tavrinSet->autostart) {
            next = [self] {
                if (auto manager = self.lock())
                    manager->autostartWork();
            };
        } else {
            next = panel;
        }
    } else {
        ++m_tavrinSet->sessionsCompleted;
        if (!restDue(*m_tavrinSet)) {
            sound = session.endWorkSound;
            if (m_tavrinSet->autostart) {
                next = [self, task] {
                    if (auto manager = self.lock())
                        manager->startBreak(task);
                };
            } else {
                next = panel;
            }
        } else {
            // The rest is always offered in the panel, autostart or not.
            sound = session.startRestSound;
            next = panel;
        }
    }
    if (sound)
        playSound(*sound);
    postUserNotification();
    next();
    if (work.complete()) {
        // A failed save keeps its changes for the next autosave.
        (void)AppDelegate::shared().persistentContainer().viewContext().save();
    }
}

void TavrinSessionControl::requestSessionEndedPanel()
{
    AppDelegate::shared().presentSessionEnded();
}

void TavrinSessionControl::autostartWork()
{
    if (m_activeTask)
        startWork(m_activeTask);
}

void TavrinSessionControl::playSound(Sound sound)
{
    const SoundLoad result
        = SoundPlayer::shared().play(rawValue(sound), m_tavrinSet->session->volume);
    if (result == SoundLoad::Missing)
        fatal("invalid sound");
}

TavrinSessionControl::NotificationContent TavrinSessionControl::notificationContent() const
{
    if (m_tavrinSet->session->mode == Mode::Break)
        return { localized("The break is over", "Break ended"),
            localized("Time to work", "Invite to work") };
    if (restDue(*m_tavrinSet))
        return { localized("All work sessions are over", "All work sessions are over"),
            localized("Time to rest", "Invite to rest") };
    return { localized("Work session ended", "Work ended"),
        localized("Take a break!", "Invite to break") };
}

void TavrinSessionControl::postUserNotification()
{
    const NotificationContent content = notificationContent();
    DesktopNotifier::shared().notify(
        TavrinManager::sessionNotificationIdentifier(), content.title, content.subtitle);
}

// ---- Worked time, the engine, the sleep lock ----------------------------------------------

std::optional<double> TavrinSessionControl::cachedTaskWorkedTime(
    const std::shared_ptr<TavrinTask>& task) const
{
    if (!task)
        return std::nullopt;
    if (const std::shared_ptr<TavrinTask> recording = currentRunTask()) {
        if (task != recording || task != m_sessionWorkedTimeTask.lock())
            return std::nullopt;
        return m_sessionWorkedTime;
    }
    return task == m_activeTask ? m_cachedTaskWorkedTime : std::nullopt;
}

void TavrinSessionControl::cacheWorkedTimeOfCurrentRun()
{
    std::shared_ptr<TavrinTask> task = currentRunTask();
    m_sessionWorkedTime = task ? std::optional<double>(task->workedTime()) : std::nullopt;
    m_sessionWorkedTimeTask = task;
    m_cachedTaskWorkedTime = m_sessionWorkedTime;
}

void TavrinSessionControl::forgetWorkedTime()
{
    m_cachedTaskWorkedTime.reset();
    m_sessionWorkedTime.reset();
    m_sessionWorkedTimeTask.reset();
}

std::shared_ptr<TavrinTask> TavrinSessionControl::pausedTask() const
{
    if (!m_tavrinWork || m_tavrinWork->state() != TavrinWork::State::paused
        || m_tavrinSet->session->currentRun)
        return nullptr;
    return m_pausedTask.lock();
}

std::shared_ptr<TavrinTask> TavrinSessionControl::currentRunTask() const
{
    const std::shared_ptr<TavrinRun>& run = m_tavrinSet->session->currentRun;
    return run ? run->task() : nullptr;
}

const std::shared_ptr<TavrinWork>& TavrinSessionControl::sessionWork()
{
    const std::shared_ptr<TavrinWork>& work = tavrinWork();
    if (!work->hasBeforeTick()) {
        std::weak_ptr<TavrinSessionControl> self = weak_from_this();
        work->setBeforeTick([self] {
            if (auto manager = self.lock())
                manager->beforeTick();
        });
    }
    return work;
}

void TavrinSessionControl::beforeTick()
{
    // A sleep that only the clocks saw is posted as a wake here, before the tick counts it.
    SystemEvents::shared().poll();
    // The sleep was announced and its wake is late: leave the time asleep out now, or this
    // tick would count it (and perhaps end the session at once).
    if (m_awaitingWake)
        leaveSleepOutOfCountdown();
}

void TavrinSessionControl::leaveSleepOutOfCountdown()
{
    if (!m_tavrinWork || m_tavrinWork->state() != TavrinWork::State::running)
        return;
    const std::optional<Date> last = m_tavrinWork->lastUpdateTime();
    const Date now = RunLoop::main().now();
    if (last && now - *last > sleepGap)
        m_tavrinWork->setStartTime(now - m_tavrinWork->elapsedTime());
}

void TavrinSessionControl::updateSleepInhibitor()
{
    const bool wanted = m_tavrinWork && m_tavrinWork->state() == TavrinWork::State::running
        && m_tavrinSet->pauseOnSleep;
    if (wanted == m_holdsSleepLock)
        return;
    m_holdsSleepLock = wanted;
    if (wanted)
        SystemEvents::shared().acquireSleepInhibitor();
    else
        SystemEvents::shared().releaseSleepInhibitor();
}

// ---- Sleep, wake and time-zone changes -----------------------------------------------------

void TavrinSessionControl::systemWillSleep(const Notification&)
{
    m_awaitingWake = true;
    const std::shared_ptr<TavrinWork>& work = sessionWork();
    work->prepareForSleep();
    if (!m_tavrinSet->pauseOnSleep || m_state != TavrinWork::State::running)
        return;
    if (std::shared_ptr<TavrinTask> task = currentRunTask()) {
        m_sleepPaused = true;
        // Replaces the engine's own pause: this one also closes the run.
        pauseAtNextTick(std::move(task));
    }
}

void TavrinSessionControl::systemDidWake(const Notification&)
{
    m_awaitingWake = false;
    const std::shared_ptr<TavrinWork>& work = sessionWork();
    work->handleWake();
    // Still running after a sleep (the pause did not land before it, or nobody announced
    // it): the countdown goes on from where it was when the machine fell asleep.
    leaveSleepOutOfCountdown();
    if (!m_sleepPaused)
        return;
    m_sleepPaused = false;
    // A session that ended meanwhile has nothing to resume.
    if (m_activeTask && work->state() != TavrinWork::State::idle)
        resumeSession(m_activeTask);
}

void TavrinSessionControl::systemTimeZoneDidChange(const Notification&)
{
    if (m_state != TavrinWork::State::running)
        return;
    // The sleep pause waiting for its tick closes the run, and the wake opens it again.
    if (m_sleepPaused)
        return;
    std::shared_ptr<TavrinTask> task = currentRunTask();
    if (!task)
        return;
    std::shared_ptr<PendingPause> pause = pauseAtNextTick(task);
    std::weak_ptr<TavrinSessionControl> self = weak_from_this();
    RunLoop::main().after(timeZoneResumeDelay, [self, task, pause] {
        auto manager = self.lock();
        if (!manager)
            return;
        // Another pause took this one's place (the user paused), or the session ended at
        // the tick that would have paused it: nothing to resume.
        const bool waiting = pause == manager->m_pendingPause && manager->pausePending();
        if (!pause->done && !waiting)
            return;
        if (manager->sessionWork()->state() == TavrinWork::State::idle)
            return;
        manager->resumeSession(task);
    });
}
