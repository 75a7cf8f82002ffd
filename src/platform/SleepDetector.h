#pragma once

#include <optional>

// Finds a sleep after the fact. The boot-time clock counts the time asleep and the monotonic
// clock does not, so the gap between them grows only while the machine sleeps; comparing the
// gap at two checks tells whether, and for how long, the machine slept in between. Clock
// settings and NTP corrections move neither clock against the other.
//
// The clocks come from RunLoop::main(), so a VirtualLoop's suspend() is seen as a sleep.
class SleepDetector {
public:
    // Gaps up to `threshold` seconds are scheduling noise, not sleeps.
    explicit SleepDetector(double threshold = 1.0);

    // Seconds slept since the previous check (or reset), 0 when not more than the threshold.
    // Each check takes the clocks as they are now as the next baseline. While held off, a
    // check reports nothing and keeps the baseline.
    double check();
    // Seconds the boot clock ran ahead of the monotonic clock since the baseline.
    double sleptSinceBaseline() const;
    // Takes the clocks as they are now as the baseline: a sleep someone else reported.
    void reset();

    // Someone announced a sleep and will report the wake: checks stay quiet until endHoldOff().
    // Should that report never come, the hold lapses after `limit` seconds of awake
    // (monotonic) time, and the next check reports the sleep itself.
    void holdOff(double limit = 30.0);
    // The announced wake came: the clocks as they are now become the baseline.
    void endHoldOff();
    bool isHeldOff() const { return m_holdUntil.has_value(); }

private:
    static double gap();

    double m_threshold;
    double m_baseline;
    std::optional<double> m_holdUntil; // on the monotonic clock
};
