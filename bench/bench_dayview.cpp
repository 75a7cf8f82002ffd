// The day dial redrawing one day (rebuildDayView: the day's sessions read, the legend, the
// totals, the running label and the slices) on a store of 1,000 tasks with 100 sessions each
// over eleven years, against the same day on a store that holds only that day's sessions. The
// day's sessions come through the index on start and end, so the whole store must cost at most
// twice the single day.
#include "BenchAppDelegate.h"
#include "BenchReport.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "editors/RunSliceEditor.h"
#include "platform/PersistentContainer.h"
#include "store/DayCalendar.h"
#include "store/RunGroupsOfSessions.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int taskCount = 1000;
constexpr int runsPerTask = 100;
constexpr Date firstStart = 1'500'000'000.0;
constexpr int rounds = 9;
constexpr int rebuildsPerRound = 40;

// One store with its own application services, manager and dial on the shown day.
class DayStore {
public:
    DayStore(Date dayDate, std::optional<DateInterval> only)
    {
        checkOrExit(StoreGenerator::generate(dir.path(), taskCount, runsPerTask, firstStart, only),
            "bench_dayview");
        app.setStoreDirectory(dir.path());
        enter();
        // The dial of the task of the day's first session, as a log opens it for that day.
        const RunList day = manager->fetchRuns(DayCalendar::dayInterval(dayDate));
        if (day.empty() || !day.front()->task()) {
            std::fprintf(stderr, "bench_dayview: no session on the day\n");
            std::exit(1);
        }
        const auto task = day.front()->task();
        RunList runs;
        for (const auto& run : task->sortedRuns())
            if (runMatchesDay(*run, std::nullopt, dayDate))
                runs.push_back(run);
        dial = std::make_unique<RunSliceEditor>();
        dial->setRepresentedObject(RunGroupList {
            std::make_shared<RunGroup>(DayCalendar::startOfDay(dayDate), runs, task) });
        dial->view();
        sessions = dial->fatGroup()->runList().size();
    }
    ~DayStore()
    {
        dial.reset();
        TavrinManager::replaceShared(nullptr);
        AppDelegate::setShared(nullptr);
    }
    // Makes this store the one the program sees.
    void enter()
    {
        AppDelegate::setShared(&app);
        if (!manager)
            manager = TavrinManager::create(nullptr);
        TavrinManager::replaceShared(manager);
    }
    // Milliseconds per rebuild over one round.
    double round()
    {
        enter();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rebuildsPerRound; ++i)
            dial->rebuildDayView();
        return seconds(start) * 1000.0 / rebuildsPerRound;
    }

    QTemporaryDir dir;
    BenchAppDelegate app;
    std::shared_ptr<TavrinManager> manager;
    std::unique_ptr<RunSliceEditor> dial;
    std::size_t sessions = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // A day in the middle of the eleven years.
    const Date day = firstStart + 50'000 * 3600.0;
    const DateInterval dayInterval = DayCalendar::dayInterval(day);
    DayStore whole(day, std::nullopt);
    DayStore single(day, dayInterval);
    if (whole.sessions != single.sessions || whole.sessions == 0) {
        std::fprintf(stderr,
            "bench_dayview: the day holds %zu sessions in the whole store, %zu "
            "in the day's\n",
            whole.sessions, single.sessions);
        return 1;
    }
    std::vector<double> wholeTimes;
    std::vector<double> singleTimes;
    // Alternating rounds share the machine's ups and downs.
    for (int r = 0; r < rounds; ++r) {
        wholeTimes.push_back(whole.round());
        singleTimes.push_back(single.round());
    }
    std::printf("day of %zu sessions: whole store %.3f ms, the day alone %.3f ms\n", whole.sessions,
        median(wholeTimes), median(singleTimes));
    benchRatio("dayview_rebuild_100k_vs_one_day", median(wholeTimes), "ms", median(singleTimes), 2);
    return 0;
}
