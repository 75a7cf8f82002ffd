#pragma once

#include "platform/RunLoop.h"
#include "platform/Time.h"

#include <functional>
#include <memory>
#include <optional>

class TavrinSet;
class TavrinWork;

// How the countdown engine reports to its owner. Everything is called on the main thread.
class TavrinWorkDelegate {
public:
    virtual ~TavrinWorkDelegate() = default;

    // After every assignment to the engine's state.
    virtual void workStateDidChange(TavrinWork& work) = 0;
    // On every tick while the engine is not idle and has a run start. `remaining` is
    // duration - elapsed (0 or less on the tick that completes the countdown, which is
    // reported after the stop); `runElapsed` counts from the engine's run start.
    virtual void workDidTick(TavrinWork& work, double remaining, double runElapsed) = 0;
    // After the engine stopped. The delegate calls `completion` (when set) once it has
    // handled the stop.
    virtual void workDidStop(TavrinWork& work, std::function<void()> completion) = 0;
};

// The countdown of one work session or break.
//
// The engine keeps a start time and recomputes the elapsed time from it at every tick, so a
// late or coalesced tick never makes the count drift. A change that must fall between two
// ticks (pause, stop-and-begin-again, moving a session) is a one-shot timer duty that runs
// right after the next tick; a later duty replaces a pending one.
//
// Always owned by a std::shared_ptr (see create()): the tick holds the engine weakly.
// Main thread only.
class TavrinWork : public std::enable_shared_from_this<TavrinWork> {
public:
    enum class State { idle, running, paused };

    // One pending action, given the firing timer.
    using TimerDuty = std::function<void(Timer& firingTimer)>;

    // A new idle engine holding `tavrinSet` weakly.
    static std::shared_ptr<TavrinWork> create(std::weak_ptr<TavrinSet> tavrinSet);
    ~TavrinWork();
    TavrinWork(const TavrinWork&) = delete;
    TavrinWork& operator=(const TavrinWork&) = delete;

    // Starts a new countdown of duration() seconds from zero. While running, the restart is
    // deferred to the next tick: the engine goes idle, reports the stop, and begins again with
    // `delegate` when the delegate calls the stop's completion.
    void begin(const std::shared_ptr<TavrinWorkDelegate>& delegate);
    // Goes into running from the current startTime() and schedules the tick. Used by begin()
    // and by the owner to resume a paused countdown after moving startTime() to
    // now - elapsedTime(). A timer that is still live is invalidated first, so there is never
    // more than one tick source.
    void start();
    // The tick's computation (called by the tick; public so the owner can refresh the count).
    void update();
    // Stops now: invalidates the timer, goes idle and reports the stop with `completion`.
    // Without a delegate the completion is not called. complete() keeps its value.
    void stop(std::function<void()> completion = {});
    // Installs (replacing any pending duty) a duty that pauses at the next tick and then
    // calls `completion`.
    void pause(std::function<void()> completion = {});
    // The body of the pause duty, for duties written elsewhere: invalidates `firingTimer`,
    // sets the state to paused and calls `completion`. startTime(), elapsedTime() and
    // lastUpdateTime() keep their values.
    void pause(Timer& firingTimer, std::function<void()> completion = {});
    // The machine is about to sleep: while running, and when the settings are gone or ask
    // for it (pauseOnSleep), pause at the next tick. Otherwise nothing.
    void prepareForSleep();
    // The machine woke: when the settings exist, pauseOnSleep is off and the engine runs,
    // leave the time asleep out of the countdown.
    void handleWake();

    std::shared_ptr<TavrinWorkDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TavrinWorkDelegate>& delegate) { m_delegate = delegate; }
    std::shared_ptr<TavrinSet> tavrinSet() const { return m_tavrinSet.lock(); }

    // Runs at every tick before the count. The owner checks here for a sleep that only the
    // clocks saw (SystemEvents::poll()), so that its wake moves startTime() before the tick
    // counts the time asleep. It may install a duty: the duty runs at this same tick.
    void setBeforeTick(std::function<void()> hook) { m_beforeTick = std::move(hook); }
    bool hasBeforeTick() const { return static_cast<bool>(m_beforeTick); }

    // The repeating timer while running; after a pause it is the invalidated one.
    const std::shared_ptr<Timer>& timer() const { return m_timer; }
    std::optional<Date> lastUpdateTime() const { return m_lastUpdateTime; }
    std::optional<Date> startTime() const { return m_startTime; }
    void setStartTime(std::optional<Date> startTime) { m_startTime = startTime; }
    std::optional<Date> runStartTime() const { return m_runStartTime; }

    const TimerDuty& timerDuty() const { return m_timerDuty; }
    bool hasTimerDuty() const { return static_cast<bool>(m_timerDuty); }
    // Replaces (and drops) any pending duty; an empty duty clears it.
    void setTimerDuty(TimerDuty duty) { m_timerDuty = std::move(duty); }

    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    double elapsedTime() const { return m_elapsedTime; }
    bool complete() const { return m_complete; }

    State state() const { return m_state; }
    // Every assignment: writes "NSSupportsAutomaticTermination" (true only when running),
    // clears startTime and runStartTime when idle (runStartTime when paused), then tells the
    // delegate.
    void setState(State state);

private:
    explicit TavrinWork(std::weak_ptr<TavrinSet> tavrinSet);
    void fire(const std::shared_ptr<Timer>& firingTimer);
    // update() that tells whether this call completed the countdown.
    bool updateCount();

    std::weak_ptr<TavrinWorkDelegate> m_delegate;
    std::weak_ptr<TavrinSet> m_tavrinSet;
    std::shared_ptr<Timer> m_timer;
    std::optional<Date> m_lastUpdateTime;
    std::optional<Date> m_startTime;
    std::optional<Date> m_runStartTime;
    TimerDuty m_timerDuty;
    std::function<void()> m_beforeTick;
    double m_duration = 360;
    double m_elapsedTime = 0;
    bool m_complete = false;
    State m_state = State::idle;
};
