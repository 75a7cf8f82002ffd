#include "platform/SystemLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <ctime>

namespace {
double clockSeconds(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class QtTimer final : public Timer {
public:
    QtTimer(double interval, double tolerance, std::function<void()> work)
        : m_interval(interval)
    {
        m_timer = new QTimer(QCoreApplication::instance());
        // A tolerance of a tenth of the period or more allows the coarse (cheaper) timer.
        m_timer->setTimerType(tolerance >= interval / 20.0 ? Qt::CoarseTimer : Qt::PreciseTimer);
        m_timer->setInterval(static_cast<int>(std::llround(interval * 1000.0)));
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(work));
        m_timer->start();
    }
    ~QtTimer() override
    {
        // The handle is gone: nothing can invalidate the timer any more, so it keeps firing
        // for the life of the application, as a scheduled platform timer does.
    }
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

private:
    QPointer<QTimer> m_timer;
    double m_interval;
};
}  // namespace

Date SystemLoop::now() const { return clockSeconds(CLOCK_REALTIME); }
double SystemLoop::monotonic() const { return clockSeconds(CLOCK_MONOTONIC); }
double SystemLoop::bootTime() const { return clockSeconds(CLOCK_BOOTTIME); }

void SystemLoop::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void SystemLoop::after(double seconds, std::function<void()> work)
{
    QTimer::singleShot(static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0)),
                       QCoreApplication::instance(), std::move(work));
}

std::shared_ptr<Timer> SystemLoop::repeating(double interval, double tolerance,
                                             std::function<void()> work)
{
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

void RunLoop::setMain(RunLoop* loop) { g_main = loop; }
