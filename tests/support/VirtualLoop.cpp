#include "VirtualLoop.h"

#include "platform/Log.h"

#include <cmath>

namespace {
// The shortest period a repeating timer may have, as on the platform.
constexpr double kMinimumInterval = 0.0001;

double validInterval(double interval)
{
    return std::isfinite(interval) && interval > kMinimumInterval ? interval : kMinimumInterval;
}
} // namespace

struct VirtualLoop::Item {
    std::function<void()> work;
    std::shared_ptr<VirtualLoop::VTimer> timer; // set for repeating timers
};

class VirtualLoop::VTimer final : public Timer, public std::enable_shared_from_this<VTimer> {
public:
    VTimer(double interval, double tolerance, std::function<void()> work)
        : m_interval(interval)
        , m_tolerance(tolerance)
        , m_work(std::move(work))
    {
    }
    void invalidate() override { m_valid = false; }
    bool isValid() const override { return m_valid; }
    double interval() const override { return m_interval; }
    double tolerance() const override { return m_tolerance; }
    void fire()
    {
        if (m_valid)
            m_work();
    }

private:
    double m_interval;
    double m_tolerance;
    std::function<void()> m_work;
    bool m_valid = true;
};

VirtualLoop::VirtualLoop(Date start)
    : m_wall(start)
{
}

VirtualLoop::~VirtualLoop()
{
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
    if (seconds == INFINITY)
        return;
    const double delay = seconds > 0 ? seconds : 0.0; // NaN counts as 0
    schedule(m_monotonic + delay, std::make_shared<Item>(Item { std::move(work), nullptr }));
}

std::shared_ptr<Timer> VirtualLoop::repeating(
    double interval, double tolerance, std::function<void()> work)
{
    auto timer = std::make_shared<VTimer>(validInterval(interval),
        std::isfinite(tolerance) ? std::max(0.0, tolerance) : 0.0, std::move(work));
    schedule(m_monotonic + timer->interval(), std::make_shared<Item>(Item { nullptr, timer }));
    return timer;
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
        std::shared_ptr<Item> item = it->second;
        m_queue.erase(it);
        if (item->timer) {
            if (!item->timer->isValid())
                continue;
            item->timer->fire();
            if (item->timer->isValid()) {
                double next = due + item->timer->interval();
                if (next < m_monotonic)
                    next = m_monotonic + item->timer->interval();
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
    dt = std::max(0.0, dt);
    m_wall += dt;
    m_monotonic += dt;
    m_boot += dt;
    runDue(m_monotonic);
}

void VirtualLoop::advanceInSteps(double total, double step)
{
    double done = 0;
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

int VirtualLoop::activeTimerCount() const
{
    int n = 0;
    for (const auto& [key, item] : m_queue)
        if (item->timer && item->timer->isValid())
            ++n;
    return n;
}
