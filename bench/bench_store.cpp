// Scale figures of the object store on a generated store of 1,000 tasks x 100 runs.
#include "BenchReport.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "VirtualLoop.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "store/StoredWorkedTime.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Opening the big store and every task's worked time, as the task list reads them; run first
// so the peak memory is its own.
void openAndWorkedTime(const QString& folder)
{
    const auto start = std::chrono::steady_clock::now();
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(folder));
    const auto tasks = TavrinTask::fetchAll(container.viewContext());
    TavrinTask::prefetchWorkedTimes(container.viewContext(), tasks);
    double total = 0;
    for (const auto& task : tasks)
        total += task->workedTime();
    const double elapsed = seconds(start);
    if (total <= 0)
        std::exit(1);
    benchLine("store_open_worked_time", elapsed * 1000, "ms");
    const double peak = peakResidentMB();
    benchRatio("store_open_peak_memory", peak, "MB", 150, 1.0);
}

// Every task's worked time read from the store, against one plain GROUP BY over the runs.
void workedTimeQuery(const QString& folder)
{
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(folder));
    SqliteDatabase& db = container.store()->database();
    std::vector<double> ours, bare;
    std::size_t tasks = 0;
    for (int i = 0; i < 6; ++i) {
        auto start = std::chrono::steady_clock::now();
        StoreResult error;
        tasks = StoredWorkedTime::ofEveryTask(db, &error).size();
        check(error);
        if (i > 0) // the first of each reads the pages into the cache
            ours.push_back(seconds(start));

        start = std::chrono::steady_clock::now();
        auto plain
            = db.prepare(QStringLiteral("SELECT task, SUM(endDate - startDate) FROM TavrinRun "
                                        "WHERE kind IS NOT 'break' GROUP BY task"));
        double total = 0;
        while (plain->next())
            total += plain->real(1);
        check(plain->result());
        if (i > 0)
            bare.push_back(seconds(start));
        if (total <= 0)
            std::exit(1);
    }
    if (tasks != taskCount)
        std::exit(1);
    benchRatio(
        "store_worked_time_query_vs_group_by", median(ours) * 1000, "ms", median(bare) * 1000, 1.5);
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

// `count` new runs on 1,000 tasks made in memory and written by one save, as an import leaves
// them: the time of all, and of the save alone.
struct InsertTimes {
    double all = 0;
    double save = 0;
};
InsertTimes insertAndSave(int count)
{
    QTemporaryDir folder;
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    check(container.loadPersistentStore(folder.path()));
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
    return { seconds(start), seconds(saveStart) };
}

// The same in a child process, whose memory goes with it; its save alone.
double saveInChild(int count)
{
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const double saved = insertAndSave(count).save;
        if (write(channel[1], &saved, sizeof saved) != sizeof saved)
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    double saved = 0;
    const bool read = ::read(channel[0], &saved, sizeof saved) == sizeof saved;
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_store: the save of %d runs failed\n", count);
        std::exit(1);
    }
    return saved;
}

// 100,000 runs made in memory and written by one save, against the same rows through a bare
// prepared statement in one transaction; and the save of ten times as many, which may grow by
// at most 12 times. Each save of that ratio runs in a fresh child process, the two sizes taking
// turns, and each size counts as the median of three: on a shared machine one save of either
// size can take a third longer than the next.
void insertRuns()
{
    const int count = taskCount * runsPerTask;
    const InsertTimes times = insertAndSave(count);
    const double oursTime = times.all;
    const double saveTime = times.save;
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
    std::vector<double> smallSaves, millionSaves;
    for (int i = 0; i < 3; ++i) {
        smallSaves.push_back(saveInChild(count));
        millionSaves.push_back(saveInChild(count * 10));
    }
    benchRatio("store_save_1m_new_runs_vs_100k", median(millionSaves) * 1000, "ms",
        median(smallSaves) * 1000, 12.0);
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
    workedTimeQuery(big.path());
    const double bigSave = saveOneRun(big.path());
    const double smallSave = saveOneRun(small.path());
    benchRatio("store_save_one_run_100k_vs_1k", bigSave * 1000, "ms", smallSave * 1000, 1.5);
    insertRuns();
    RunLoop::setMain(nullptr);
    return 0;
}
