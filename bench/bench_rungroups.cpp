// Grouping a task's 100,000 runs by day (the activity log's and the dial's day groups), against
// the floor of one plain loop that reads each run's start and end.
#include "BenchReport.h"

#include "VirtualLoop.h"
#include "platform/PersistentContainer.h"
#include "store/RunGroup.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {
// A multiple of the eight sessions a day, so the data fills exactly 12,500 days.
constexpr int runCount = 100'000;

struct Fixture {
    Fixture()
        : loop(1'720'000'000.0)
        , container(QStringLiteral("Velmora"), TavrinModel::shared())
    {
        // The virtual loop becomes the main one before the store is loaded and any object is made.
        RunLoop::setMain(&loop);
        if (!container.loadPersistentStore(dir.path()).ok)
            std::abort();
        ObjectContext& context = container.viewContext();
        task = TavrinTask::create(context);
        // Eight sessions a day, most days, back from mid-2024: about 34 years of work, with
        // an evening session over midnight now and then.
        Date day = 1'720'000'000.0 - 86400.0 * (runCount / 8 + 1);
        for (int i = 0; i < runCount; ++i) {
            const int slot = i % 8;
            if (slot == 0)
                day += 86400.0;
            // Starts within a day lie about 3,700 seconds apart, and ordinary lengths run from
            // 1,500 to 1,860 seconds, so those sessions do not overlap. The tenths give many
            // starts a fraction of a second.
            const Date start = day + 8 * 3600.0 + slot * 3700.0 + (i % 13) * 0.1;
            const double length = (i % 997 == 0) ? 5 * 3600.0 : 1500.0 + (i % 7) * 60;
            auto run = TavrinRun::create(context, (i % 5 == 4) ? Mode::Break : Mode::Work);
            run->setStartDate(start);
            run->setEnd(start + length);
            task->addToSessions(run);
        }
        // Sorted once here, so neither benchmark times the sort.
        runs = task->sortedRuns();
    }
    ~Fixture() { RunLoop::setMain(nullptr); }

    // Members are destroyed in reverse order: the container goes before the loop and before the
    // directory that holds its store.
    QTemporaryDir dir;
    VirtualLoop loop;
    PersistentContainer container;
    std::shared_ptr<TavrinTask> task;
    RunList runs;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PlainLoop(benchmark::State& state)
{
    const RunList& runs = fixture().runs;
    for (auto _ : state) {
        double sum = 0;
        for (const auto& run : runs)
            sum += run->end() - run->start();
        // Keeps the otherwise unused sum, and with it the loop, from being optimized away.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(runs.size()));
}

void BM_DayGroups(benchmark::State& state)
{
    const Fixture& f = fixture();
    for (auto _ : state) {
        // Each iteration starts from an empty list, so allocating and freeing the groups is part
        // of the measured time.
        RunGroupList groups;
        for (const auto& run : f.runs)
            appendToDayGroups(groups, run, f.task, std::nullopt);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.runs.size()));
}

BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayGroups)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the BENCH lines.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
    }
    std::map<std::string, double> seconds;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the runs before any benchmark starts, once the application object exists.
    fixture();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command-line filter has no entry and reads as 0, and then no ratio
    // is reported.
    const double plain = reporter.seconds["BM_PlainLoop"];
    const double grouped = reporter.seconds["BM_DayGroups"];
    if (plain > 0 && grouped > 0)
        benchRatio("rungroups_100k_vs_plain_loop", grouped * 1000.0, "ms", plain * 1000.0, 5);
    benchmark::Shutdown();
    return 0;
}
