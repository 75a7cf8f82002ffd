// What a running session costs while the main window is shown: the program's own start in a
// child process, a work session started on a task, then a minute of the event loop, in which
// the child counts its CPU time and its wakeups (the voluntary context switches of all its
// threads). The same minute with no session running is the floor the session adds to.
#include "BenchReport.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "app/ApplicationDelegate.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "desktop/DesktopServices.h"
#include "desktop/SingleInstance.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"
#include "timer/TavrinWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPaintEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

// How long each child measures (VELMORA_BENCH_RING_SECONDS shortens it for a quick look; the
// figures are a minute's), and how long it lets the start settle before that.
const int measuredSeconds = [] {
    const char* set = std::getenv("VELMORA_BENCH_RING_SECONDS");
    const int seconds = set ? std::atoi(set) : 0;
    return seconds > 0 ? seconds : 60;
}();
constexpr int settleMilliseconds = 3000;

void check(const StoreResult& r)
{
    checkOrExit(r, "bench_ring");
}

struct Usage {
    double cpu = 0; // seconds of user and system time, all threads
    double wakeups = 0; // voluntary context switches, all threads
    double system = 0; // seconds of system time (for the trace)
    double faults = 0; // minor page faults (for the trace)
};

Usage usageNow()
{
    rusage r {};
    getrusage(RUSAGE_SELF, &r);
    Usage u;
    u.cpu = double(r.ru_utime.tv_sec) + double(r.ru_utime.tv_usec) / 1e6 + double(r.ru_stime.tv_sec)
        + double(r.ru_stime.tv_usec) / 1e6;
    u.wakeups = double(r.ru_nvcsw);
    u.system = double(r.ru_stime.tv_sec) + double(r.ru_stime.tv_usec) / 1e6;
    u.faults = double(r.ru_minflt);
    return u;
}

// With VELMORA_BENCH_TRACE set, the child also tells on stderr what the measured minute
// painted: for each widget, its paints, the pixels they covered and the time they took; and
// the processor time taken by each kind of event.
class TracingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!m_tracing)
            return QApplication::notify(receiver, event);
        const QEvent::Type type = event->type();
        QString paintedWidget;
        qint64 area = 0;
        if (type == QEvent::Paint && receiver->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(receiver);
            paintedWidget = QString::fromLatin1(widget->metaObject()->className())
                + QLatin1Char(' ') + widget->objectName();
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                area += qint64(r.width()) * r.height();
        }
        ++m_depth;
        const qint64 before = threadCpuNs();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ns = threadCpuNs() - before;
        --m_depth;
        if (!paintedWidget.isEmpty()) {
            Paints& paints = m_paints[paintedWidget.toStdString()];
            ++paints.count;
            paints.area += area;
            paints.ns += ns;
        }
        if (m_depth == 0)
            m_events[int(type)] += ns;
        return result;
    }

    void setTracing(bool on) { m_tracing = on; }

    void report(double seconds) const
    {
        std::fprintf(
            stderr, "paints in %.0f s (count, pixels a paint, CPU us a paint):\n", seconds);
        for (const auto& [name, paints] : m_paints)
            std::fprintf(stderr, "  %-50s %7lld %9.0f %9.1f\n", name.c_str(),
                static_cast<long long>(paints.count), double(paints.area) / double(paints.count),
                double(paints.ns) / 1e3 / double(paints.count));
        std::fprintf(stderr, "outermost events (type, CPU ms in all):\n");
        for (const auto& [type, ns] : m_events)
            std::fprintf(stderr, "  %5d %9.2f\n", type, double(ns) / 1e6);
    }

private:
    // CPU time, not the clock's: a busy machine takes the processor away now and then.
    static qint64 threadCpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    struct Paints {
        qint64 count = 0;
        qint64 area = 0;
        qint64 ns = 0;
    };
    bool m_tracing = false;
    int m_depth = 0;
    std::map<std::string, Paints> m_paints;
    std::map<int, qint64> m_events;
};

// The child: the program as main() starts it, with the task list as the window's content; a
// work session on the first task when `session`; then the measured minute.
int runChild(int argc, char** argv, const QString& folder, bool session)
{
    const bool trace = std::getenv("VELMORA_BENCH_TRACE") != nullptr;
    std::unique_ptr<QApplication> application = trace
        ? std::make_unique<TracingApplication>(argc, argv)
        : std::make_unique<QApplication>(argc, argv);
    QApplication& app = *application;
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    registerDesktopServices();
    const std::unique_ptr<SingleInstance> instance = SingleInstance::tryAcquire(folder);
    if (!instance->isPrimary())
        return 1;
    ApplicationDelegate delegate;
    delegate.setStoreDirectory(folder);
    delegate.launch();
    auto controller = std::make_unique<MainViewController>();
    QWidget* view = controller->view();
    delegate.windowController()->setContentViewController(std::move(controller), view);

    if (session) {
        QTimer::singleShot(500, [] {
            TavrinManager& manager = TavrinManager::shared();
            const auto tasks = manager.tasks();
            if (tasks.empty()) {
                std::fprintf(stderr, "bench_ring: no task to start a session on\n");
                std::exit(1);
            }
            manager.startWork(tasks.front());
        });
    }
    Usage start;
    QTimer::singleShot(settleMilliseconds, [&] {
        if (session
            && TavrinManager::shared().tavrinWork()->state() != TavrinWork::State::running) {
            std::fprintf(stderr, "bench_ring: the session did not start\n");
            std::exit(1);
        }
        start = usageNow();
        if (trace)
            static_cast<TracingApplication&>(app).setTracing(true);
        QTimer::singleShot(measuredSeconds * 1000, [&] {
            const Usage end = usageNow();
            if (trace) {
                static_cast<TracingApplication&>(app).setTracing(false);
                static_cast<TracingApplication&>(app).report(measuredSeconds);
                std::fprintf(stderr, "system time %.1f ms, minor page faults %.0f\n",
                    (end.system - start.system) * 1e3, end.faults - start.faults);
            }
            std::printf("usage %.6f %.0f\n", end.cpu - start.cpu, end.wakeups - start.wakeups);
            std::fflush(stdout);
            // A clean quit that closes the store.
            QCoreApplication::exit(0);
        });
    });
    return app.exec();
}

Usage measureChild(const QString& program, const QString& folder, bool session)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program,
        { QStringLiteral("--child"), folder,
            session ? QStringLiteral("session") : QStringLiteral("idle") });
    const int limit = (measuredSeconds + 60) * 1000;
    if (!child.waitForFinished(limit) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_ring: the child failed\n");
        std::exit(1);
    }
    Usage usage;
    bool found = false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 3 && parts[0] == "usage") {
            usage.cpu = parts[1].toDouble();
            usage.wakeups = parts[2].toDouble();
            found = true;
        }
    }
    if (!found) {
        std::fprintf(stderr, "bench_ring: the child measured nothing\n");
        std::exit(1);
    }
    return usage;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return runChild(
            argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "session");

    // Every folder the program could write to is a temporary one.
    QTemporaryDir home;
    for (const char* sub : { "config", "data", "cache", "state" }) {
        QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(sub));
        const QByteArray name = QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME";
        setenv(name.constData(),
            (home.path() + QLatin1Char('/') + QLatin1String(sub)).toLocal8Bit().constData(), 1);
    }
    QCoreApplication core(argc, argv);
    QTemporaryDir store;
    check(StoreGenerator::generate(store.path(), 10, 100));
    const QString program = QCoreApplication::applicationFilePath();

    const Usage idle = measureChild(program, store.path(), false);
    const Usage running = measureChild(program, store.path(), true);
    benchLine("ring_idle_cpu_percent", idle.cpu * 100 / measuredSeconds, "%");
    benchLine("ring_idle_wakeups_per_s", idle.wakeups / measuredSeconds, "per_s");
    // Held against the goals themselves: 1 % of a core, 60 wakeups a second.
    benchRatio("ring_session_cpu_percent", running.cpu * 100 / measuredSeconds, "%", 1.0, 1.0);
    benchRatio("ring_session_wakeups_per_s", running.wakeups / measuredSeconds, "per_s", 60, 1.0);
    return 0;
}
