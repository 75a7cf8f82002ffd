#include "timer/TavrinWork.h"

#include "platform/UserDefaults.h"
#include "timer/TavrinSet.h"

namespace {
// A wake this long after the last tick means the machine really slept.
constexpr double wakeGapThreshold = 2.0;
} // namespace

std::shared_ptr<TavrinWork> TavrinWork::create(std::weak_ptr<TavrinSet> tavrinSet)
{
    return std::shared_ptr<TavrinWork>(new TavrinWork(std::move(tavrinSet)));
}

TavrinWork::TavrinWork(std::weak_ptr<TavrinSet> tavrinSet)
    : m_tavrinSet(std::move(tavrinSet))
{
}

TavrinWork::~TavrinWork()
{
    // The platform timer outlives its last handle; stop it while we still hold one.
    if (m_timer)
        m_timer->invalidate();
}

void TavrinWork::setState(State state)
{
    m_state = state;
    UserDefaults::standard().setBool(
        QStringLiteral("NSSupportsAutomaticTermination"), state == State::running);
    switch (state) {
    case State::idle:
        m_startTime.reset();
        m_runStartTime.reset();
        break;
    case State::paused:
        m_runStartTime.reset();
        break;
    case State::running:
        break;
    }
    if (auto d = delegate())
        d->workStateDidChange(*this);
}

void TavrinWork::begin(const std::shared_ptr<TavrinWorkDelegate>& delegate)
{
    if (m_state != State::running) {
        m_delegate = delegate;
        m_complete = false;
        m_elapsedTime = 0;
        m_startTime = RunLoop::main().now();
        start();
        return;
    }
    std::weak_ptr<TavrinWorkDelegate> nextDelegate = delegate;
    setTimerDuty([this, nextDelegate](Timer& firingTimer) {
        firingTimer.invalidate();
        setState(State::idle);
        auto d = this->delegate();
        if (!d)
            return;
        std::weak_ptr<TavrinWork> self = weak_from_this();
        d->workDidStop(*this, [self, nextDelegate] {
            if (auto work = self.lock())
                work->begin(nextDelegate.lock());
        });
    });
}

void TavrinWork::start()
{
    setState(State::running);
    const Date now = RunLoop::main().now();
    m_runStartTime = now;
    m_lastUpdateTime = now;

    // A second live timer would tick the countdown twice a second.
    if (m_timer)
        m_timer->invalidate();
    auto slot = std::make_shared<std::weak_ptr<Timer>>();
    std::weak_ptr<TavrinWork> self = weak_from_this();
    m_timer = RunLoop::main().repeating(1.0, 0.1, [self, slot] {
        std::shared_ptr<Timer> firing = slot->lock();
        auto work = self.lock();
        if (!work) {
            if (firing)
                firing->invalidate();
            return;
        }
        if (firing)
            work->fire(firing);
    });
    *slot = m_timer;
}

void TavrinWork::fire(const std::shared_ptr<Timer>& firingTimer)
{
    if (firingTimer != m_timer) {
        // Not ours any more: only the current timer may tick.
        firingTimer->invalidate();
        return;
    }
    if (m_beforeTick) {
        // Copied: the hook may replace itself.
        std::function<void()> hook = m_beforeTick;
        hook();
        if (firingTimer != m_timer || !firingTimer->isValid())
            return;
    }
    const bool completed = updateCount();
    TimerDuty duty = std::move(m_timerDuty);
    m_timerDuty = nullptr;
    // The tick that ends the countdown leaves the engine idle and complete; a pending duty
    // (a pause, a restart, a move) would turn the finished session into something else and
    // lose its end, so it is dropped.
    if (duty && !completed)
        duty(*firingTimer);
    // Also a duty installed by the duty itself.
    m_timerDuty = nullptr;
}

void TavrinWork::update()
{
    updateCount();
}

bool TavrinWork::updateCount()
{
    if (!m_startTime)
        return false;
    const Date now = RunLoop::main().now();
    m_elapsedTime = now - *m_startTime;
    m_lastUpdateTime = now;
    if (m_state == State::idle || !m_runStartTime)
        return false;
    const double remaining = m_duration - m_elapsedTime;
    const double runElapsed = RunLoop::main().now() - *m_runStartTime;
    bool completed = false;
    if (remaining <= 0) { // false for NaN
        m_complete = true;
        stop();
        completed = true;
    }
    if (auto d = delegate())
        d->workDidTick(*this, remaining, runElapsed);
    return completed;
}

void TavrinWork::stop(std::function<void()> completion)
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_lastUpdateTime.reset();
    setState(State::idle);
    if (auto d = delegate())
        d->workDidStop(*this, std::move(completion));
}

void TavrinWork::pause(std::function<void()> completion)
{
    setTimerDuty([this, completion = std::move(completion)](
                     Timer& firingTimer) { pause(firingTimer, completion); });
}

void TavrinWork::pause(Timer& firingTimer, std::function<void()> completion)
{
    firingTimer.invalidate();
    setState(State::paused);
    if (completion)
        completion();
}

void TavrinWork::prepareForSleep()
{
    if (m_state != State::running)
        return;
    auto set = tavrinSet();
    if (!set || set->pauseOnSleep)
        pause();
}

void TavrinWork::handleWake()
{
    auto set = tavrinSet();
    if (!set || set->pauseOnSleep || m_state != State::running)
        return;
    const Date now = RunLoop::main().now();
    if (m_lastUpdateTime && now - *m_lastUpdateTime > wakeGapThreshold)
        m_startTime = now - m_elapsedTime;
    m_lastUpdateTime = now;
}
