// Scale figures of the object store on a generated store of 1,000 tasks x 100 runs.
#include "BenchReport.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "VirtualLoop.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

void check(const StoreResult& r)
{
    checkOrExit(r, "bench_store");
}

constexpr int taskCount = 1000;
constexpr int runsPerTask = 100;

// Opening the big store and every task's worked time; run first so the peak memory is its own.
void openAndWorkedTime(const QString& folder)
{
    const auto start = std::chrono::steady_clock::now();
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(folder));
    double total = 0;
    for (const auto& task : TavrinTask::fetchAll(container.viewContext()))
        total += task->workedTime();
    const double elapsed = seconds(start);
    if (total <= 0)
        std::exit(1);
    benchLine("store_open_worked_time", elapsed * 1000, "ms");
    const double peak = peakResidentMB();
    benchRatio("store_open_peak_memory", peak, "MB", 150, 1.0);
}

// Saving one changed run, as the median of many saves.
double saveOneRun(const QString& folder)
{
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(folder));
    ObjectContext& context = container.viewContext();
    auto tasks = TavrinTask::fetchAll(context);
    auto runs = tasks[tasks.size() / 2]->sessions();
    std::vector<double> times;
    for (int i = 0; i < 41; ++i) {
        auto& run = runs[i % runs.size()];
        run->setEndDate(*run->endDate() + 1);
        const auto start = std::chrono::steady_clock::now();
        check(context.save());
        times.push_back(seconds(start));
    }
    return median(times);
}

// 100,000 runs made in memory and written by one save, against the same rows through a bare
// prepared statement in one transaction.
void insertRuns()
{
    const int count = taskCount * runsPerTask;
    QTemporaryDir ours;
    double oursTime = 0, saveTime = 0;
    {
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        check(container.loadPersistentStore(ours.path()));
        ObjectContext& context = container.viewContext();
        std::vector<std::shared_ptr<TavrinTask>> tasks;
        for (int i = 0; i < taskCount; ++i) {
            auto task = TavrinTask::create(context);
            task->setName(QStringLiteral("Task %1").arg(i));
            tasks.push_back(task);
        }
        check(context.save());
        const QString description = QStringLiteral("Writing");
        const QString kind = QStringLiteral("work");
        const auto start = std::chrono::steady_clock::now();
        for (int j = 0; j < count; ++j) {
            auto run = TavrinRun::create(context);
            const double at = 1'500'000'000.0 + j * 3600.0;
            run->setStartDate(at);
            run->setEndDate(at + 1800.5);
            run->setKind(kind);
            run->setRunDescription(description);
            run->setTask(tasks[j % taskCount]);
        }
        const auto saveStart = std::chrono::steady_clock::now();
        check(context.save());
        saveTime = seconds(saveStart);
        oursTime = seconds(start);
    }
    QTemporaryDir bare;
    double bareTime = 0;
    {
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        check(container.loadPersistentStore(bare.path()));
        SqliteDatabase& db = container.store()->database();
        check(db.executeScript(QStringLiteral("BEGIN")));
        auto task = db.prepare(QStringLiteral("INSERT INTO TavrinTask (id, name) VALUES (?, ?)"));
        for (int i = 0; i < taskCount; ++i) {
            task->bindInt64(1, i + 1);
            task->bindText(2, QStringLiteral("Task %1").arg(i));
            check(task->run());
        }
        check(db.executeScript(QStringLiteral("COMMIT")));
        const QString description = QStringLiteral("Writing");
        const QString kind = QStringLiteral("work");
        const auto start = std::chrono::steady_clock::now();
        check(db.executeScript(QStringLiteral("BEGIN")));
        auto run = db.prepare(QStringLiteral(
            "INSERT INTO TavrinRun (id, endDate, kind, runDescription, startDate, isRunning, task) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (int j = 0; j < count; ++j) {
            const double at = 1'500'000'000.0 + j * 3600.0;
            run->bindInt64(1, j + 1);
            run->bindDouble(2, at + 1800.5);
            run->bindText(3, kind);
            run->bindText(4, description);
            run->bindDouble(5, at);
            run->bindInt64(6, 0);
            run->bindInt64(7, j % taskCount + 1);
            check(run->run());
        }
        check(db.executeScript(QStringLiteral("COMMIT")));
        bareTime = seconds(start);
    }
    benchLine("store_insert_100k_runs_save_only", saveTime * 1000, "ms");
    benchRatio("store_insert_100k_runs", oursTime * 1000, "ms", bareTime * 1000, 2.0);
}

} // namespace

int main()
{
    // Derived values read the clock; a fixed one keeps the figures comparable.
    VirtualLoop loop(1'900'000'000.0);
    RunLoop::setMain(&loop);

    QTemporaryDir big;
    QTemporaryDir small;
    const auto start = std::chrono::steady_clock::now();
    check(StoreGenerator::generate(big.path(), taskCount, runsPerTask));
    benchLine("store_generate_1000x100", seconds(start) * 1000, "ms");
    check(StoreGenerator::generate(small.path(), 10, runsPerTask));

    openAndWorkedTime(big.path());
    const double bigSave = saveOneRun(big.path());
    const double smallSave = saveOneRun(small.path());
    benchRatio("store_save_one_run_100k_vs_1k", bigSave * 1000, "ms", smallSave * 1000, 1.5);
    insertRuns();
    RunLoop::setMain(nullptr);
    return 0;
}
