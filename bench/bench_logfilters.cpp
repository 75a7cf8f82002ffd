// A filter change in the activity log of a task with 10,000 sessions: two keystrokes in its
// search field ("r", "re": the sessions of two descriptions in five stay) make one reload,
// their reloads coalesced, which filters the task's sessions, makes the day groups, indexes
// the table's rows and shows the totals. Against a bare pass over the same sessions copied
// into plain structures beforehand, which filters them the same way (description folded, kind,
// dates, length) and groups them by the day of their start: at most three times.
#include "BenchLogStore.h"
#include "BenchReport.h"

#include "log/TaskLogTableModel.h"
#include "platform/TextCompare.h"
#include "store/TavrinRun.h"

#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int rounds = 9;
const QString filterText = QStringLiteral("re");

struct PlainRun {
    double start = 0;
    double end = 0;
    bool isBreak = false;
    bool isRunning = false;
    std::optional<QString> description;
};

struct PlainGroup {
    double day = 0;
    std::vector<int> runs;
};

// The bare pass: the same decisions as the log's filters, then the runs by end, grouped by the
// day they start on (and the next one for a run over midnight). Returns the number of rows the
// log would show.
int barePass(const std::vector<PlainRun>& runs, const QString& text)
{
    const QString folded = TextCompare::folded(text);
    std::vector<int> passing;
    passing.reserve(runs.size());
    for (int i = 0; i < int(runs.size()); ++i) {
        const PlainRun& run = runs[std::size_t(i)];
        if (!folded.isEmpty()
            && (!run.description || !TextCompare::folded(*run.description).contains(folded)))
            continue;
        passing.push_back(i);
    }
    std::stable_sort(passing.begin(), passing.end(),
        [&runs](int a, int b) { return runs[std::size_t(a)].end < runs[std::size_t(b)].end; });
    Calendar& calendar = Calendar::current();
    std::vector<PlainGroup> groups;
    for (int i : passing) {
        const PlainRun& run = runs[std::size_t(i)];
        const double day = calendar.startOfDay(run.start);
        if (groups.empty() || groups.back().day != day)
            groups.push_back({ day, {} });
        groups.back().runs.push_back(i);
        const double endDay = calendar.startOfDay(run.end);
        if (endDay != day) {
            groups.push_back({ endDay, {} });
            groups.back().runs.push_back(i);
        }
    }
    int rows = 0;
    for (const PlainGroup& group : groups)
        rows += 1 + int(group.runs.size());
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    BenchLogStore store(10000, "bench_logfilters");
    RunLoop::setMain(&store.loop);
    auto window = store.open();
    store.settle();
    TaskLogViewController& log = window->log();
    QLineEdit& field = *log.descriptionFilterField();
    int resets = 0;
    QObject::connect(log.tableModel(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    std::vector<PlainRun> plain;
    for (const auto& run : store.task->sessions())
        plain.push_back({ run->start(), run->end(), run->mode() == Mode::Break, run->isRunning(),
            run->runDescription() });
    const int expectedRows = barePass(plain, filterText);

    std::vector<double> filterTimes;
    std::vector<double> bareTimes;
    for (int r = 0; r <= rounds; ++r) {
        field.clear();
        store.settle();
        resets = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int length = 1; length <= filterText.size(); ++length)
            field.setText(filterText.left(length));
        store.settle();
        const double filterMs = seconds(start) * 1000.0;
        if (resets != 1 || log.numberOfRows() != expectedRows) {
            std::fprintf(stderr,
                "bench_logfilters: %d reloads for %lld keystrokes, %d rows where %d were due\n",
                resets, qlonglong(filterText.size()), log.numberOfRows(), expectedRows);
            return 1;
        }
        const auto bareStart = std::chrono::steady_clock::now();
        const int rows = barePass(plain, filterText);
        const double bareMs = seconds(bareStart) * 1000.0;
        if (rows != expectedRows)
            return 1;
        // The first round warms up.
        if (r > 0) {
            filterTimes.push_back(filterMs);
            bareTimes.push_back(bareMs);
        }
    }
    store.shut(window);
    RunLoop::setMain(nullptr);
    std::printf("a filter change on 10,000 sessions: log %.2f ms, bare pass %.2f ms (%d rows)\n",
        median(filterTimes), median(bareTimes), expectedRows);
    benchRatio("log_filter_10k_vs_bare", median(filterTimes), "ms", median(bareTimes), 3);
    return 0;
}
