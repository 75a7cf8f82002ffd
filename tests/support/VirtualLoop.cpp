/*
 * Runs queued work in order of due time on clocks that a test moves by hand. One-shot work and
 * timer firings share one ordered map, keyed by due time and a running sequence number. advance()
 * moves the clocks first, then runDue() takes entries off the front until one lies beyond the new
 * time. A repeating timer has one current entry, recognised by its generation number, so moving a
 * firing needs no search for the old entry: it is dropped when it comes up.
 */
#include "VirtualLoop.h"

#include "platform/Log.h"

#include <cmath>

namespace {
// The shortest period a repeating timer may have, as on the platform.
constexpr double kMinimumInterval = 0.0001;

double validInterval(double interval)
{
    // NaN, infinities, zero and negative values all become the minimum, so a repeating timer has a
    // positive, finite period.
    return std::isfinite(interval) && interval > kMinimumInterval ? interval : kMinimumInterval;
}
} // namespace

struct VirtualLoop::Item {
    std::function<void()> work;
    std::shared_ptr<VirtualLoop::VTimer> timer; // set for repeating timers
    // The timer's schedule this item belongs to: a moved firing leaves the old item behind.
    uint64_t generation = 0;
};

class VirtualLoop::VTimer final : public Timer, public std::enable_shared_from_this<VTimer> {
public:
    VTimer(VirtualLoop& loop, double interval, double tolerance, std::function<void()> work)
        : m_loop(loop)
        , m_interval(interval)
        , m_tolerance(tolerance)
        , m_work(std::move(work))
    {
    }
    // Only sets a flag: the queued item stays in the map until its due time, when runDue() drops
    // it.
    void invalidate() override { m_valid = false; }
    bool isValid() const override { return m_valid; }
    double interval() const override { return m_interval; }
    double tolerance() const override { return m_tolerance; }
    void setNextFire(double seconds) override
    {
        if (!m_valid)
            return;
        // Must come before scheduleTimer(), which stamps the new item with the current generation.
        // The item already queued keeps the old number and no longer counts.
        ++m_generation;
        m_loop.scheduleTimer(
            m_loop.m_monotonic + (seconds > 0 ? seconds : 0.0), shared_from_this());
    }
    double secondsUntilNextFire() const override
    {
        return m_valid ? std::max(0.0, m_due - m_loop.m_monotonic) : INFINITY;
    }
    void fire()
    {
        if (m_valid)
            m_work();
    }
    uint64_t generation() const { return m_generation; }
    void setDue(double due) { m_due = due; }

private:
    // A plain reference: setNextFire() and secondsUntilNextFire() use the loop, so it must still
    // exist when they are called.
    VirtualLoop& m_loop;
    double m_interval;
    double m_tolerance;
    std::function<void()> m_work;
    bool m_valid = true;
    uint64_t m_generation = 0;
    double m_due = 0;
};

VirtualLoop::VirtualLoop(Date start)
    : m_wall(start)
{
}

VirtualLoop::~VirtualLoop()
{
    // Clears the main loop only if it is this one, so destroying a loop leaves another one that is
    // set as main in place.
    if (&RunLoop::main() == this)
        RunLoop::setMain(nullptr);
}

void VirtualLoop::schedule(double due, std::shared_ptr<Item> item)
{
    m_queue.emplace(std::make_pair(due, m_seq++), std::move(item));
}

void VirtualLoop::post(std::function<void()> work)
{
    schedule(m_monotonic, std::make_shared<Item>(Item { std::move(work), nullptr }));
}

void VirtualLoop::after(double seconds, std::function<void()> work)
{
    // An infinite delay means never: the work is dropped here and does not show in pendingCount().
    if (seconds == INFINITY)
        return;
    const double delay = seconds > 0 ? seconds : 0.0; // NaN counts as 0
    schedule(m_monotonic + delay, std::make_shared<Item>(Item { std::move(work), nullptr }));
}

// The queued item shares ownership of the timer, so dropping the returned pointer does not stop
// it; invalidate() does. The tolerance is only stored and reported, and does not shift a firing.
std::shared_ptr<Timer> VirtualLoop::repeating(
    double interval, double tolerance, std::function<void()> work)
{
    auto timer = std::make_shared<VTimer>(*this, validInterval(interval),
        std::isfinite(tolerance) ? std::max(0.0, tolerance) : 0.0, std::move(work));
    scheduleTimer(m_monotonic + timer->interval(), timer);
    return timer;
}

void VirtualLoop::scheduleTimer(double due, const std::shared_ptr<VTimer>& timer)
{
    timer->setDue(due);
    schedule(due, std::make_shared<Item>(Item { nullptr, timer, timer->generation() }));
}

void VirtualLoop::runDue(double until)
{
    // Work posted while running is due "now" and so runs in this pass too, after what was
    // already due before it.
    int guard = 0;
    while (!m_queue.empty()) {
        auto it = m_queue.begin();
        const double due = it->first.first;
        if (due > until)
            break;
        // Taken out of the map before it runs, since the work may add entries itself; the local
        // pointer keeps the item alive for requeuing.
        std::shared_ptr<Item> item = it->second;
        m_queue.erase(it);
        if (item->timer) {
            if (!item->timer->isValid() || item->generation != item->timer->generation())
                continue;
            item->timer->fire();
            // Unless the work moved the next firing itself.
            if (item->timer->isValid() && item->generation == item->timer->generation()) {
                // With a period of 1, a firing due at 1001 but run at 1001.4 is next due at 1002.
                // Run at 1003.5, it is next due at 1004.5. A next time exactly equal to now is
                // kept, and fires again in this pass.
                double next = due + item->timer->interval();
                if (next < m_monotonic)
                    next = m_monotonic + item->timer->interval();
                item->timer->setDue(next);
                schedule(next, item);
            }
        } else {
            item->work();
        }
        if (++guard > 1'000'000)
            fatal("VirtualLoop: runaway work (something posts itself for ever)");
    }
}

void VirtualLoop::advance(double dt)
{
    // Negative and NaN steps become 0, which still runs whatever is due now.
    dt = std::max(0.0, dt);
    m_wall += dt;
    m_monotonic += dt;
    m_boot += dt;
    runDue(m_monotonic);
}

void VirtualLoop::advanceInSteps(double total, double step)
{
    double done = 0;
    // The 1e-9 absorbs rounding from adding up steps. A total of 2.5 with a step of 1 gives two
    // full steps and a last one of 0.5. The step must be above zero, or the loop would not end.
    while (done + step <= total + 1e-9) {
        advance(step);
        done += step;
    }
    if (total - done > 1e-9)
        advance(total - done);
}

void VirtualLoop::drain()
{
    runDue(m_monotonic);
}

void VirtualLoop::suspend(double dt)
{
    dt = std::max(0.0, dt);
    m_wall += dt;
    m_boot += dt;
}

void VirtualLoop::jumpWall(double dt)
{
    m_wall += dt;
}

int VirtualLoop::pendingCount() const
{
    int n = 0;
    for (const auto& [key, item] : m_queue)
        if (!item->timer)
            ++n;
    return n;
}

// Counts a timer moved by setNextFire() once, because its old item has an older generation. During
// its own firing a timer has no item queued, unless its work has already moved it.
int VirtualLoop::activeTimerCount() const
{
    int n = 0;
    for (const auto& [key, item] : m_queue)
        if (item->timer && item->timer->isValid() && item->generation == item->timer->generation())
            ++n;
    return n;
}
