// The main window's task list on a store of 1,000 tasks and 100,000 runs: the time from the
// start of the process to the first painted list, against the same for an empty store, and
// what the process then keeps resident (also at a million runs); one manager event rebuilding
// one row; and scrolling through the whole list.
#include "BenchAppDelegate.h"
#include "BenchReport.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "app/ApplicationDelegate.h"
#include "app/ExpandedTaskTableCellView.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/WindowController.h"
#include "desktop/DesktopServices.h"
#include "desktop/SingleInstance.h"
#include "platform/RunLoop.h"
#include "store/AppDelegate.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int taskCount = 1000;
constexpr int runsPerTask = 100;
constexpr int rounds = 5;
// The store ten times as large: 1,000 tasks x 1,000 runs.
constexpr int hugeRunsPerTask = 1000;
constexpr int hugeRounds = 3;

void check(const StoreResult& r)
{
    checkOrExit(r, "bench_tasklist");
}

// Tells once, after the list's first paint: the table's with rows in it, or the welcome view's
// over an empty table.
class FirstPaint : public QObject {
public:
    FirstPaint(TasksTableView* table, bool expectRows, const QElapsedTimer& since)
        : m_table(table)
        , m_expectRows(expectRows)
        , m_since(since)
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool list = m_expectRows
            ? watched == m_table->viewport() && m_table->numberOfRows() > 0
            : watched->objectName() == QLatin1String("welcomeMessageView");
        if (!m_done && list && event->type() == QEvent::Paint) {
            m_done = true;
            // After this paint and the cells' own.
            QMetaObject::invokeMethod(
                qApp,
                [since = m_since] {
                    std::printf("phase paint %.3f\nrss %.3f\npainted\n", since.nsecsElapsed() / 1e6,
                        residentMB());
                    std::fflush(stdout);
                    // A clean quit that closes the store: a process ended without closing it
                    // leaves the log beside the file, and the next start would check every
                    // page as after a crash.
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    TasksTableView* m_table;
    bool m_expectRows;
    QElapsedTimer m_since;
    bool m_done = false;
};

struct Window {
    std::unique_ptr<MainViewController> controller;
    std::unique_ptr<QWidget> window;
    ~Window()
    {
        controller.reset();
        window.reset();
    }
};

void openList(Window& w)
{
    w.controller = std::make_unique<MainViewController>();
    w.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(w.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w.controller->view());
    w.window->resize(480, 720);
}

// The child: the program's own start on the store in `folder` (as main() does it, with the
// task list as the main window's content), quitting at once when the list is painted.
int runChild(int argc, char** argv, const QString& folder, bool expectRows)
{
    QElapsedTimer phase;
    phase.start();
    const bool trace = std::getenv("VELMORA_BENCH_TRACE") != nullptr;
    auto step = [&](const char* name) {
        const double ms = phase.nsecsElapsed() / 1e6;
        if (trace)
            std::fprintf(stderr, "%s %.1f ms\n", name, ms);
        std::printf("phase %s %.3f\n", name, ms);
        phase.restart();
    };
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    registerDesktopServices();
    const std::unique_ptr<SingleInstance> instance = SingleInstance::tryAcquire(folder);
    if (!instance->isPrimary())
        return 1;
    step("application");
    ApplicationDelegate delegate;
    delegate.setStoreDirectory(folder);
    delegate.launch();
    step("launch");
    auto controller = std::make_unique<MainViewController>();
    MainViewController* list = controller.get();
    QWidget* view = list->view();
    delegate.windowController()->setContentViewController(std::move(controller), view);
    step("list");
    FirstPaint watcher(list->tasksTableView(), expectRows, phase);
    list->tasksTableView()->viewport()->installEventFilter(&watcher);
    list->welcomeMessageView()->installEventFilter(&watcher);
    return app.exec();
}

struct Start {
    // From starting the process to its first painted list.
    double total = 0;
    // The program's launch (store, manager, menus, window), the list's view, and from there to
    // the first paint of the list.
    double launch = 0;
    double list = 0;
    double paint = 0;
    // The resident size at the first paint, in MiB.
    double rss = 0;
};

// A child started on `folder`, timed to its first painted list.
Start timeToFirstPaint(const QString& program, const QString& folder, bool expectRows,
    const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program,
        { QStringLiteral("--child"), folder,
            expectRows ? QStringLiteral("rows") : QStringLiteral("empty") });
    QByteArray out;
    while (!out.contains("painted") && child.waitForReadyRead(60'000))
        out += child.readAllStandardOutput();
    const double elapsed = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(60'000);
    if (!out.contains("painted")) {
        std::fprintf(stderr, "bench_tasklist: the child never painted its list\n");
        std::exit(1);
    }
    Start start;
    start.total = elapsed;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2 && parts[0] == "rss")
            start.rss = parts[1].toDouble();
        if (parts.size() != 3 || parts[0] != "phase")
            continue;
        const double ms = parts[2].toDouble();
        if (parts[1] == "launch")
            start.launch = ms;
        else if (parts[1] == "list")
            start.list = ms;
        else if (parts[1] == "paint")
            start.paint = ms;
    }
    return start;
}

double medianOf(const std::vector<Start>& starts, double Start::*field)
{
    std::vector<double> values;
    for (const Start& s : starts)
        values.push_back(s.*field);
    return median(values);
}

// In this process: one event with a row rebuilds one row; and a scroll through the list.
void measureInProcess(int argc, char** argv, const QString& folder)
{
    QApplication app(argc, argv);
    registerDesktopServices();
    BenchAppDelegate delegate;
    AppDelegate::setShared(&delegate);
    delegate.setStoreDirectory(folder);
    {
        Window w;
        openList(w);
        w.window->show();
        QApplication::processEvents();
        TavrinManager& manager = TavrinManager::shared();
        TaskTableModel& model = *w.controller->taskTableModel();
        TasksTableView& table = *w.controller->tasksTableView();

        const int resets = model.resetCount();
        const int requests = table.viewRequests();
        const auto task = manager.tasks()[3];
        QElapsedTimer timer;
        timer.start();
        manager.postEvent(TavrinManager::Event::taskModified(
            TaskEvent::nameChanged(task, manager.indexOfTask(task))));
        QApplication::processEvents();
        const double eventTime = timer.nsecsElapsed() / 1e6;
        const int rebuilt = table.viewRequests() - requests;
        const int eventResets = model.resetCount() - resets;
        timer.restart();
        table.reloadData();
        QApplication::processEvents();
        const double reloadTime = timer.nsecsElapsed() / 1e6;
        benchRatio("tasklist_event_rows_rebuilt", rebuilt, "rows", 1, 1.0);
        benchLine("tasklist_event_resets", eventResets, "resets");
        benchLine("tasklist_event_ms", eventTime, "ms");
        benchLine("tasklist_reload_ms", reloadTime, "ms");

        // Scrolling a screen at a time from top to bottom; the slowest step counts.
        QScrollBar* bar = table.verticalScrollBar();
        double slowest = 0;
        int steps = 0;
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            timer.restart();
            bar->setValue(value);
            w.window->repaint();
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
            ++steps;
        }
        benchLine("tasklist_scroll_steps", steps, "steps");
        benchRatio("tasklist_scroll_slowest_step", slowest, "ms", 50, 1.0);
    }
    AppDelegate::setShared(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 4 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]) == "rows");

    // Every folder the program could write to is a temporary one.
    QTemporaryDir home;
    for (const char* sub : { "config", "data", "cache", "state" }) {
        QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(sub));
        const QByteArray name = QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME";
        setenv(name.constData(),
            (home.path() + QLatin1Char('/') + QLatin1String(sub)).toLocal8Bit().constData(), 1);
    }
    QTemporaryDir big;
    QTemporaryDir huge;
    QTemporaryDir empty;
    {
        QCoreApplication core(argc, argv);
        check(StoreGenerator::generate(big.path(), taskCount, runsPerTask));
        check(StoreGenerator::generate(huge.path(), taskCount, hugeRunsPerTask));
        check(StoreGenerator::generate(empty.path(), 0, 0));
        const QString program = QCoreApplication::applicationFilePath();
        const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // One start of each first, so both find the program and the libraries in the cache.
        timeToFirstPaint(program, empty.path(), false, environment);
        timeToFirstPaint(program, big.path(), true, environment);
        std::vector<Start> bigStarts, emptyStarts;
        for (int i = 0; i < rounds; ++i) {
            emptyStarts.push_back(timeToFirstPaint(program, empty.path(), false, environment));
            bigStarts.push_back(timeToFirstPaint(program, big.path(), true, environment));
        }
        benchLine("tasklist_first_paint_empty", medianOf(emptyStarts, &Start::total), "ms");
        benchRatio("tasklist_first_paint_1000x100_vs_empty", medianOf(bigStarts, &Start::total),
            "ms", medianOf(emptyStarts, &Start::total), 1.5);
        // Where the time goes: the program's launch (most of it opening the store) and the
        // list's own share, from making its view to its first paint, which should stay well
        // under the tenth of a second a person notices.
        benchRatio("tasklist_launch_1000x100_vs_empty", medianOf(bigStarts, &Start::launch), "ms",
            medianOf(emptyStarts, &Start::launch), 2.0);
        benchRatio("tasklist_list_to_paint_1000x100",
            medianOf(bigStarts, &Start::list) + medianOf(bigStarts, &Start::paint), "ms", 100, 1.0);

        // What the launch keeps resident: at most half as much again as an empty store's at
        // 100,000 sessions, and at most twice as much at a million.
        timeToFirstPaint(program, huge.path(), true, environment);
        std::vector<Start> hugeStarts;
        for (int i = 0; i < hugeRounds; ++i)
            hugeStarts.push_back(timeToFirstPaint(program, huge.path(), true, environment));
        const double emptyRss = medianOf(emptyStarts, &Start::rss);
        benchLine("launch_rss_empty", emptyRss, "MB");
        benchRatio(
            "launch_rss_1000x100_vs_empty", medianOf(bigStarts, &Start::rss), "MB", emptyRss, 1.5);
        benchRatio("launch_rss_1000x1000_vs_empty", medianOf(hugeStarts, &Start::rss), "MB",
            emptyRss, 2.0);
        benchLine("tasklist_first_paint_1000x1000", medianOf(hugeStarts, &Start::total), "ms");
    }
    measureInProcess(argc, argv, big.path());
    return 0;
}
