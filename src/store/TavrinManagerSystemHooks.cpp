// The session control's reactions to sleep, wake and time-zone changes. The observers that
// call them are installed when the manager launches.
#include "store/TavrinManager.h"

#include "platform/RunLoop.h"
#include "timer/TavrinSet.h"

namespace {
constexpr double timeZoneResumeDelay = 0.5;
}

void TavrinManager::systemWillSleep(const Notification&)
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

void TavrinManager::systemDidWake(const Notification&)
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

void TavrinManager::systemTimeZoneDidChange(const Notification&)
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
    std::weak_ptr<TavrinManager> self = weak_from_this();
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
