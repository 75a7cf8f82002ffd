#include "platform/SystemLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <climits>
#include <cmath>
#include <ctime>

namespace {
// QTimer counts whole milliseconds in an int: about 24.8 days.
constexpr double kMaxTimerMs = static_cast<double>(INT_MAX);

double clockSeconds(clockid_t id)
{
    timespec ts {};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int intervalMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds * 1000.0 >= kMaxTimerMs)
        return INT_MAX;
    return std::max(1, static_cast<int>(std::llround(seconds * 1000.0)));
}

class QtTimer final : public Timer {
public:
    QtTimer(double interval, double tolerance, std::function<void()> work)
        : m_interval(interval)
        , m_tolerance(tolerance)
    {
        m_timer = new QTimer(QCoreApplication::instance());
        // Precise, whatever the tolerance: a coarse timer moves its wake-up up to 5% of the
        // period either way, and a tick a hair early makes a countdown end one period late.
        // The tolerance only ever allows lateness, which the event loop adds by itself.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(intervalMs(interval));
        // The handle may go before the QTimer does: the connection holds only the QTimer, whose
        // own life ends the connection.
        QTimer* timer = m_timer;
        const int period = intervalMs(interval);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, period, work = std::move(work)] {
            // After a moved firing the period is the timer's own again.
            if (timer->interval() != period)
                timer->start(period);
            work();
        });
        m_timer->start();
    }
    // Dropping the handle does not stop the timer: nothing could invalidate it any more, so it
    // keeps firing for the life of the application, as a scheduled platform timer does.
    ~QtTimer() override = default;

    void invalidate() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater();
            m_timer = nullptr;
        }
    }
    bool isValid() const override { return m_timer != nullptr; }
    double interval() const override { return m_interval; }
    double tolerance() const override { return m_tolerance; }
    void setNextFire(double seconds) override
    {
        if (m_timer)
            m_timer->start(seconds > 0 ? intervalMs(seconds) : 0);
    }
    double secondsUntilNextFire() const override
    {
        if (!m_timer)
            return INFINITY;
        return std::max(0, m_timer->remainingTime()) / 1000.0;
    }

private:
    QPointer<QTimer> m_timer;
    double m_interval;
    double m_tolerance;
};

void singleShot(double ms, std::function<void()> work)
{
    // Longer than one QTimer can wait: wait the longest it can, then the rest.
    if (ms > kMaxTimerMs) {
        QTimer::singleShot(INT_MAX, Qt::PreciseTimer, QCoreApplication::instance(),
            [rest = ms - kMaxTimerMs, work = std::move(work)]() mutable {
                singleShot(rest, std::move(work));
            });
        return;
    }
    // Precise: a coarse single shot may fire up to 5% early, and after() promises "no earlier".
    QTimer::singleShot(static_cast<int>(std::ceil(ms)), Qt::PreciseTimer,
        QCoreApplication::instance(), std::move(work));
}
} // namespace

Date SystemLoop::now() const
{
    return clockSeconds(CLOCK_REALTIME);
}
double SystemLoop::monotonic() const
{
    return clockSeconds(CLOCK_MONOTONIC);
}
double SystemLoop::bootTime() const
{
    return clockSeconds(CLOCK_BOOTTIME);
}

void SystemLoop::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void SystemLoop::after(double seconds, std::function<void()> work)
{
    if (seconds == INFINITY)
        return;
    singleShot(seconds > 0 ? seconds * 1000.0 : 0.0, std::move(work));
}

std::shared_ptr<Timer> SystemLoop::repeating(
    double interval, double tolerance, std::function<void()> work)
{
    if (!std::isfinite(interval) || interval < 0.0001)
        interval = 0.0001;
    if (!std::isfinite(tolerance) || tolerance < 0)
        tolerance = 0;
    return std::make_shared<QtTimer>(interval, tolerance, std::move(work));
}

namespace {
RunLoop* g_main = nullptr;
}

RunLoop& RunLoop::main()
{
    static SystemLoop system;
    return g_main ? *g_main : system;
}

void RunLoop::setMain(RunLoop* loop)
{
    g_main = loop;
}
