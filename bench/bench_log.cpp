// The activity log of one task on large stores:
// - opening the log of a task with 10,000 sessions up to its first painted picture, against the
//   log of a task without sessions (the window, its header, an empty table): the
//   rows are indexed once and only the rows on screen are drawn, so at most three times;
// - selecting every row, deleting them (one undoable step) and undoing it, on 10,000 sessions
//   against 1,000: it must grow with the number of sessions, so at most twelve times for ten
//   times as many.
#include "BenchLogStore.h"
#include "BenchReport.h"

#include "log/DeleteTableView.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/UndoManager.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int rounds = 7;

// The two measures on a store of the log's task.
class LogStore : public BenchLogStore {
public:
    explicit LogStore(int sessions)
        : BenchLogStore(sessions, "bench_log")
    {
    }

    // Milliseconds from making the log to its first picture.
    double openToFirstPaint()
    {
        enter();
        const auto start = std::chrono::steady_clock::now();
        auto window = open();
        const QImage picture = window->grab().toImage();
        const double ms = seconds(start) * 1000.0;
        if (picture.isNull() || window->log().numberOfRows() < sessions()) {
            std::fprintf(stderr, "bench_log: the log of %d sessions shows %d rows\n", sessions(),
                window->log().numberOfRows());
            std::exit(1);
        }
        shut(window);
        return ms;
    }
    // Milliseconds to select all, delete and undo, each followed by its reload.
    double deleteAllAndUndo()
    {
        enter();
        auto window = open();
        settle();
        TaskLogViewController& log = window->log();
        const auto start = std::chrono::steady_clock::now();
        log.runsTable()->selectAll();
        log.deleteSelectedRuns(nullptr);
        settle();
        const int left = log.numberOfRows();
        app.persistentContainer().viewContext().undoManager()->undo();
        settle();
        const double ms = seconds(start) * 1000.0;
        if (left != 0 || int(task->sessions().size()) != sessions()) {
            std::fprintf(stderr,
                "bench_log: %d rows left after deleting, %zu sessions after undo\n", left,
                task->sessions().size());
            std::exit(1);
        }
        app.persistentContainer().viewContext().undoManager()->removeAllActions();
        shut(window);
        return ms;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    LogStore empty(0);
    LogStore thousand(1000);
    LogStore large(10000);
    RunLoop::setMain(&large.loop);
    // A first opening of each warms the fonts and styles up.
    for (LogStore* store : { &empty, &large }) {
        RunLoop::setMain(&store->loop);
        store->openToFirstPaint();
    }
    std::vector<double> emptyTimes;
    std::vector<double> largeTimes;
    for (int r = 0; r < rounds; ++r) {
        RunLoop::setMain(&empty.loop);
        emptyTimes.push_back(empty.openToFirstPaint());
        RunLoop::setMain(&large.loop);
        largeTimes.push_back(large.openToFirstPaint());
    }
    std::vector<double> thousandDeletes;
    std::vector<double> largeDeletes;
    for (int r = 0; r < rounds; ++r) {
        RunLoop::setMain(&thousand.loop);
        thousandDeletes.push_back(thousand.deleteAllAndUndo());
        RunLoop::setMain(&large.loop);
        largeDeletes.push_back(large.deleteAllAndUndo());
    }
    RunLoop::setMain(nullptr);
    std::printf("log opened to its first picture: no sessions %.2f ms, 10,000 sessions %.2f ms\n",
        median(emptyTimes), median(largeTimes));
    std::printf("select all, delete and undo: 1,000 sessions %.2f ms, 10,000 sessions %.2f ms\n",
        median(thousandDeletes), median(largeDeletes));
    benchRatio("log_open_10k_vs_empty", median(largeTimes), "ms", median(emptyTimes), 3);
    benchRatio(
        "log_delete_undo_10k_vs_1k", median(largeDeletes), "ms", median(thousandDeletes), 12);
    return 0;
}
