#pragma once

#include "platform/Time.h"

#include <functional>
#include <memory>

// A repeating timer made by a RunLoop. It fires until invalidated; dropping the last
// reference does not stop it (as with the platform timers the rest of the code expects).
class Timer {
public:
    virtual ~Timer() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
    virtual double interval() const = 0;
    // How late the timer may fire to save power (it never fires early because of it).
    virtual double tolerance() const { return 0; }
    // Moves the next firing to `seconds` from now (negative or NaN counts as 0); the firings
    // after it follow every interval() again. Nothing once invalidated.
    virtual void setNextFire(double seconds) = 0;
    // Seconds until the next firing on the monotonic clock (0 when it is due); +infinity once
    // invalidated.
    virtual double secondsUntilNextFire() const = 0;
};

// The one source of "now" and of deferred work. Production code uses SystemLoop (wall clock,
// QTimer, queued invocations); tests install a VirtualLoop and move time by hand.
class RunLoop {
public:
    virtual ~RunLoop() = default;

    // Wall clock, seconds since the Unix epoch.
    virtual Date now() const = 0;
    // Seconds that never jump and stop while the machine sleeps.
    virtual double monotonic() const = 0;
    // Seconds since boot, counting sleep.
    virtual double bootTime() const = 0;

    // Runs on the next turn of the main queue, in posting order.
    virtual void post(std::function<void()> work) = 0;
    // Runs once, no earlier than `seconds` from now on the monotonic clock (negative or NaN
    // counts as 0; +infinity never runs).
    virtual void after(double seconds, std::function<void()> work) = 0;
    // Fires every `interval` seconds (at least 0.1 ms) until invalidated. A timer that fell
    // behind fires once, not once per missed period: when it is late by less than a period
    // it keeps its phase, otherwise its next fire is one period after now (as QTimer does).
    // It never fires before its period is up; `tolerance` only permits lateness.
    virtual std::shared_ptr<Timer> repeating(
        double interval, double tolerance, std::function<void()> work)
        = 0;

    // The loop in use (a SystemLoop unless a test installed another).
    static RunLoop& main();
    // Installs `loop` as the main loop; nullptr restores the system loop. Not owned.
    static void setMain(RunLoop* loop);
};

// Shorthands for the main loop.
inline Date now()
{
    return RunLoop::main().now();
}
