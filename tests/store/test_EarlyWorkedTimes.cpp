// The task list's worked times read on a thread of their own while the program starts: taken
// only when the store is still what was read, and equal to what the list would read itself.
#include "StoreTestSupport.h"

#include "platform/PersistentStore.h"
#include "platform/SqliteDatabase.h"
#include "store/EarlyWorkedTimes.h"
#include "store/StoredWorkedTime.h"
#include "store/TasksController.h"

#include <QFile>

#include <sqlite3.h>

#include <functional>
#include <map>

namespace {

// The version of a store made with the present model, one for each schema step. A test passes one
// more to make the version wrong.
int schemaVersion()
{
    return int(TavrinModel::shared()->schemaSteps().size());
}

using Times = std::map<std::string, double>;

// passes tells where the list's times came from: 0 means it took those read early, 1 that it made
// the pass itself.
class EarlyWorkedTimesTest : public StoreTest {
protected:
    // Tasks of every kind of run, saved; then the store is closed, as before a start.
    void SetUp() override
    {
        StoreTest::SetUp();
        fill(context(), 0);
        save();
        container.reset();
        // Read without an early start, so these are the list's own times, which the early ones
        // must equal. listTimes leaves the store open, hence the second reset.
        expected = listTimes();
        container.reset();
    }
    // Keeps a read that a test left pending from reaching into the next one.
    void TearDown() override { EarlyWorkedTimes::discard(); }

    static void fill(ObjectContext& in, int extraRuns)
    {
        for (int t = 0; t < 9; ++t) {
            auto task = ::makeTask(in, QStringLiteral("Task %1").arg(t), int16_t(t));
            // With no extra runs, task 0 gets 12 runs and task 8 gets 20. Run i lasts 600.25 * (i
            // + 1) s, so from i = 5 on, at 3601.5 s, it reaches past the start of the next.
            // Quarters of a second are exact in a double, which lets the sums be compared for
            // equality.
            for (int i = 0; i < 12 + t + extraRuns; ++i) {
                const Date start = base + t * 100'000 + i * 3600;
                ::makeRun(in, task, start, start + 600.25 * (i + 1),
                    i % 3 ? QStringLiteral("work") : QStringLiteral("break"));
            }
            // Tasks 1 and 5 also get a run that has a start but is given no end.
            if (t % 4 == 1) {
                auto open = TavrinRun::create(in);
                open->setStartDate(base + t);
                open->setTask(task);
            }
        }
    }

    // Opens the store (after `afterOpen`) and makes the list: the worked times it shows, by
    // task name; `passes` counts the passes over every task's runs that the store's own
    // connection ran for it.
    Times listTimes(const std::function<void()>& afterOpen = {})
    {
        open();
        if (afterOpen)
            afterOpen();
        SqliteDatabase& db = context().store()->database();
        passes = 0;
        // Set after afterOpen, so its statements are not counted. The callback captures nothing
        // and gets the counter as its context pointer; for this kind of event SQLite passes the
        // statement's text as the last argument.
        sqlite3_trace_v2(
            db.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* counter, void*, void* sql) {
                if (QByteArray(static_cast<const char*>(sql)).contains("GROUP BY task"))
                    ++*static_cast<int*>(counter);
                return 0;
            },
            &passes);
        Times times;
        {
            // The list is gone before the trace ends and before a caller closes the container.
            TasksController list(context(), nullptr);
            for (const auto& task : list.arrangedObjects())
                times[task->name().value_or(QString()).toStdString()] = task->workedTime();
        }
        sqlite3_trace_v2(db.handle(), 0, nullptr, nullptr);
        return times;
    }

    static constexpr Date base = 1'699'000'000.0;
    Times expected;
    int passes = 0;
};

} // namespace

TEST_F(EarlyWorkedTimesTest, TheListTakesTheTimesReadWhileTheStoreOpened)
{
    ASSERT_EQ(expected.size(), 9u);
    EarlyWorkedTimes::begin(storePath(), schemaVersion());
    EXPECT_TRUE(EarlyWorkedTimes::isPending());
    const Times times = listTimes();
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(times, expected);
    EXPECT_FALSE(EarlyWorkedTimes::isPending());
    // The times came without a single run being loaded as an object.
    EXPECT_EQ(
        context().registeredCount(*context().model().entity(QStringLiteral("TavrinRun"))), 0u);
}

TEST_F(EarlyWorkedTimesTest, AStoreThatIsNoLongerWhatWasReadIsReadByTheList)
{
    // beforeOpen runs between the early read and the opening, afterOpen between the opening and
    // the making of the list.
    struct Case {
        const char* name;
        int version;
        std::function<void()> beforeOpen;
        std::function<void()> afterOpen;
    };
    const QString other = dir.filePath(QStringLiteral("other"));
    const std::vector<Case> cases = {
        { "another file put in its place", schemaVersion(),
            [&] {
                {
                    // The inner block closes this container before its file is copied.
                    PersistentContainer copy(QStringLiteral("Velmora"), TavrinModel::shared());
                    ASSERT_TRUE(copy.loadPersistentStore(other).ok);
                    // Three more runs for each task give other times, so early times taken by
                    // mistake would show.
                    fill(copy.viewContext(), 3);
                    ASSERT_TRUE(copy.viewContext().save().ok);
                }
                // QFile::copy does not overwrite a file that is already there.
                ASSERT_TRUE(QFile::remove(storePath()));
                ASSERT_TRUE(QFile::copy(other + QStringLiteral("/Velmora.sqlite"), storePath()));
            },
            {} },
        { "a schema of another version", schemaVersion() + 1, {}, {} },
        { "a save through the store's connection", schemaVersion(), {},
            [&] {
                const auto tasks = TavrinTask::fetchAll(context(), nullptr);
                ASSERT_FALSE(tasks.empty());
                makeRun(tasks.front(), base - 7200, base - 3600);
                save();
            } },
    };
    // The cases build on one another: the file put in by the first stays for the rest, and the
    // third adds a run of 3600 s to it. So each is compared with a fresh list made without an
    // early read, not with expected.
    for (const Case& c : cases) {
        EarlyWorkedTimes::begin(storePath(), c.version);
        if (c.beforeOpen)
            c.beforeOpen();
        const Times times = listTimes(c.afterOpen);
        EXPECT_EQ(passes, 1) << c.name;
        EXPECT_FALSE(EarlyWorkedTimes::isPending()) << c.name;
        container.reset();
        EXPECT_EQ(times, listTimes()) << c.name;
        container.reset();
    }
    // Had the changes left the times as they were, stale times would have passed the comparisons
    // unnoticed.
    EXPECT_NE(listTimes(), expected);
}

TEST_F(EarlyWorkedTimesTest, NothingIsReadBesideALogOrLeftBesideTheFile)
{
    // An empty file will do. A log beside the store can hold commits that the main file lacks, so
    // its mere presence has to keep the read from starting.
    QFile log(storePath() + QStringLiteral("-wal"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    EarlyWorkedTimes::begin(storePath(), schemaVersion());
    EXPECT_FALSE(EarlyWorkedTimes::isPending());
    ASSERT_TRUE(QFile::remove(storePath() + QStringLiteral("-wal")));

    for (const char* missing : { "", "/nowhere/Velmora.sqlite" }) {
        EarlyWorkedTimes::begin(QString::fromLatin1(missing), schemaVersion());
        EXPECT_FALSE(EarlyWorkedTimes::isPending()) << missing;
    }

    EarlyWorkedTimes::begin(storePath(), schemaVersion());
    EXPECT_TRUE(EarlyWorkedTimes::isPending());
    EarlyWorkedTimes::discard();
    EXPECT_FALSE(EarlyWorkedTimes::isPending());
    // A log left behind by the early read would itself keep the next one from starting.
    for (const char* side : { "-wal", "-shm", "-journal" })
        EXPECT_FALSE(QFile::exists(storePath() + QLatin1String(side))) << side;
}

TEST_F(EarlyWorkedTimesTest, TheTasksInRangesAddUpToEveryTaskAtOnce)
{
    open();
    SqliteDatabase& db = context().store()->database();
    const auto every = StoredWorkedTime::ofEveryTask(db);
    ASSERT_EQ(every.size(), 9u);
    for (const int parts : { 1, 2, 4, 9 }) {
        std::unordered_map<qint64, StoredWorkedTime> merged;
        // The smallest and largest task are searched for, so nothing depends on the order of the
        // entries.
        qint64 first = every.begin()->first;
        qint64 last = first;
        for (const auto& [task, time] : every) {
            first = std::min(first, task);
            last = std::max(last, task);
        }
        // Rounded down plus one, so the ranges reach the last task. Tasks 1 to 9 in 4 parts give 8
        // / 4 + 1 = 3 and the ranges 1-3, 4-6 and 7-9, one fewer than asked; 9 parts give a step
        // of 1.
        const qint64 step = (last - first) / parts + 1;
        for (qint64 from = first; from <= last; from += step) {
            StoreResult error;
            auto part = StoredWorkedTime::ofTasksBetween(db, from, from + step - 1, &error);
            ASSERT_TRUE(error.ok) << error.message.toStdString();
            // merge moves over only tasks not yet present. The ranges do not overlap, so each task
            // comes from one part.
            merged.merge(part);
        }
        ASSERT_EQ(merged.size(), every.size()) << parts;
        for (const auto& [task, time] : every) {
            const StoredWorkedTime& in = merged.at(task);
            EXPECT_EQ(in.closedTotal, time.closedTotal) << parts << " parts, task " << task;
            // Has to hold before the loop, which uses the same index in both lists.
            ASSERT_EQ(in.openRuns.size(), time.openRuns.size()) << parts;
            for (std::size_t i = 0; i < in.openRuns.size(); ++i) {
                EXPECT_EQ(in.openRuns[i].startDate, time.openRuns[i].startDate);
                EXPECT_EQ(in.openRuns[i].endDate, time.openRuns[i].endDate);
                EXPECT_EQ(in.openRuns[i].running, time.openRuns[i].running);
            }
        }
    }
}

// A range of tasks reads its runs through the index of the runs' task once, and the few open
// runs through their own indexes: no more of the store than the pass over every task.
TEST_F(EarlyWorkedTimesTest, ARangeOfTasksReadsNoMoreThanThePassOverEveryTask)
{
    open();
    SqliteDatabase& db = context().store()->database();
    // The steps SQLite's machine made for the statements of the connection since last asked.
    const auto steps = [&db] {
        // Goes through the statements still prepared on the connection. The 1 sets each counter
        // back to zero, so a call counts from the one before.
        long total = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s;
             s = sqlite3_next_stmt(db.handle(), s))
            total += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
        return total;
    };
    // Drops the steps made while the store was opened.
    steps();
    const auto every = StoredWorkedTime::ofEveryTask(db);
    const long everySteps = steps();
    qint64 first = every.begin()->first;
    qint64 last = first;
    for (const auto& entry : every) {
        first = std::min(first, entry.first);
        last = std::max(last, entry.first);
    }
    // One range over all the tasks, so both ways do the same work.
    const auto all = StoredWorkedTime::ofTasksBetween(db, first, last);
    const long rangeSteps = steps();
    EXPECT_EQ(all.size(), every.size());
    // A statement already finalized would not be counted; zero here would make the comparison
    // below say nothing about the pass.
    EXPECT_GT(everySteps, 0);
    // Allows a quarter more: for 1000 steps of the full pass, up to 1250.
    EXPECT_LE(rangeSteps, everySteps * 5 / 4);
}
