#pragma once

#include "platform/RunLoop.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

// A RunLoop for tests: time moves only when the test says so.
//
// advance(dt) behaves like an event loop that was busy for dt: the clocks move to the end at
// once, then everything that fell due runs in order of due time (posting order for ties), so
// posted work and after(0.5) run after what was due before them. Work posted while this runs is
// due "now" and runs in the same pass, after what was already overdue. A repeating timer that
// missed several periods fires once, as a late QTimer does, and its next fire is one period
// after now; one late by less than a period keeps its phase (next fire = due + period).
// Nothing runs except inside advance(), advanceInSteps() and drain().
class VirtualLoop : public RunLoop {
public:
    explicit VirtualLoop(Date start = 1'700'000'000.0);
    ~VirtualLoop() override;

    Date now() const override { return m_wall; }
    double monotonic() const override { return m_monotonic; }
    double bootTime() const override { return m_boot; }

    void post(std::function<void()> work) override;
    void after(double seconds, std::function<void()> work) override;
    std::shared_ptr<Timer> repeating(
        double interval, double tolerance, std::function<void()> work) override;

    // Moves every clock by dt and runs what fell due (see above).
    void advance(double dt);
    // advance(step) until `total` has passed: each repeating timer fires once per step.
    void advanceInSteps(double total, double step = 1.0);
    // Runs what is due now, including work posted while draining.
    void drain();
    // The machine slept: wall and boot clocks move, the monotonic clock does not, nothing runs.
    void suspend(double dt);
    // Someone set the wall clock: moves it by dt (either way), nothing else.
    void jumpWall(double dt);
    // Someone set the wall clock to `date`.
    void setWall(Date date) { m_wall = date; }

    // Pending one-shot and posted work (repeating timers not counted).
    int pendingCount() const;
    int activeTimerCount() const;

private:
    struct Item;
    class VTimer;
    void schedule(double due, std::shared_ptr<Item> item);
    void scheduleTimer(double due, const std::shared_ptr<VTimer>& timer);
    void runDue(double until);

    Date m_wall;
    double m_monotonic = 1000.0;
    double m_boot = 1000.0;
    uint64_t m_seq = 0;
    // Keyed by (due on the monotonic clock, sequence).
    std::map<std::pair<double, uint64_t>, std::shared_ptr<Item>> m_queue;
    bool m_running = false;
};
