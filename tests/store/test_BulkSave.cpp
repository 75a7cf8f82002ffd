#include "StoreTestSupport.h"

#include "platform/PersistentStore.h"
#include "platform/SqliteDatabase.h"

#include <sqlite3.h>

#include <QStringList>

#include <vector>

namespace {

// A save of many rows, as an import leaves them: the runs of `tasks` tasks made one task after
// the other, the way their keys in the runs' task index do not come in row order.
class BulkSaveTest : public StoreTest {
protected:
    SqliteDatabase& db() { return container->store()->database(); }

    std::vector<std::shared_ptr<TavrinTask>> makeTasks(int count)
    {
        std::vector<std::shared_ptr<TavrinTask>> tasks;
        for (int i = 0; i < count; ++i)
            tasks.push_back(makeTask(QStringLiteral("Task %1").arg(i)));
        return tasks;
    }
    void makeRuns(const std::vector<std::shared_ptr<TavrinTask>>& tasks, int count, Date from)
    {
        for (int j = 0; j < count; ++j) {
            const Date at = from + j * 3600.0;
            makeRun(tasks[std::size_t(j) % tasks.size()], at, at + 1800.5);
        }
    }
    // The name and statement of every index, to compare before and after.
    QStringList indexes()
    {
        QStringList out;
        auto statement = db().prepare(QStringLiteral(
            "SELECT name || ': ' || ifnull(sql, '') FROM sqlite_master WHERE type = 'index' "
            "ORDER BY name"));
        while (statement->next())
            out.push_back(statement->text(0));
        return out;
    }
    qint64 count(const char* table)
    {
        return db()
            .queryValue(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table))
            .toLongLong();
    }
    int cacheSize() { return db().queryValue(QStringLiteral("PRAGMA cache_size")).toInt(); }
    int spilledPages(bool reset)
    {
        int current = 0;
        int highest = 0;
        sqlite3_db_status(
            db().handle(), SQLITE_DBSTATUS_CACHE_SPILL, &current, &highest, reset ? 1 : 0);
        return current;
    }
    void expectSound()
    {
        EXPECT_EQ(db().integrityCheck(), QStringLiteral("ok"));
        EXPECT_EQ(db().queryValue(QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check"))
                      .toInt(),
            0);
    }
};

// Every statement the connection runs, as SQLite traces them.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &StatementTrace::traced, this);
    }
    ~StatementTrace() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;

    QStringList matching(const QString& start) const
    {
        QStringList out;
        for (const auto& sql : m_statements) {
            if (sql.startsWith(start))
                out.push_back(sql);
        }
        return out;
    }

private:
    static int traced(unsigned, void* self, void* statement, void*)
    {
        auto* trace = static_cast<StatementTrace*>(self);
        trace->m_statements.push_back(
            QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).trimmed());
        return 0;
    }
    sqlite3* m_db;
    QStringList m_statements;
};

} // namespace

TEST_F(BulkSaveTest, ALargeSaveDoesNotSpillThePageCacheAndGivesTheSizeBack)
{
    auto tasks = makeTasks(30);
    save();
    // A small cache of the connection's own, which must come back as it was.
    ASSERT_TRUE(db().executeScript(QStringLiteral("PRAGMA cache_size=-1500")));
    makeRuns(tasks, 60'000, 1'500'000'000.0);
    spilledPages(true);
    save();
    EXPECT_EQ(spilledPages(false), 0);
    EXPECT_EQ(cacheSize(), -1500);
    EXPECT_EQ(count("TavrinRun"), 60'000);

    // A save below the bulk size keeps the connection's cache as it is.
    makeRuns(tasks, 100, 1'800'000'000.0);
    save();
    EXPECT_EQ(cacheSize(), -1500);
    expectSound();
}

TEST_F(BulkSaveTest, IndexesAreMadeAfterTheRowsOnlyWhenTheNewRowsOutnumberTheStoredOnes)
{
    const QStringList before = indexes();
    auto tasks = makeTasks(40);
    save();
    struct Case {
        int runs;
        bool madeAfter;
    };
    // Into an empty table; then fewer than the stored rows; then at least as many again.
    Date from = 1'500'000'000.0;
    qint64 expected = 0;
    for (const Case& c : std::vector<Case> {
             { 12'000, true }, { 10'000, false }, { 25'000, true }, { 500, false } }) {
        makeRuns(tasks, c.runs, from);
        from += c.runs * 3600.0;
        expected += c.runs;
        StatementTrace trace(db().handle());
        save();
        const QStringList made = trace.matching(QStringLiteral("CREATE INDEX"));
        if (c.madeAfter) {
            // The plain indexes of the runs; the partial ones are kept row by row.
            ASSERT_EQ(made.size(), 2)
                << c.runs << ": " << made.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(made[0].contains(QStringLiteral("TavrinRun_start_end")));
            EXPECT_TRUE(made[1].contains(QStringLiteral("TavrinRun_task")));
        } else {
            EXPECT_TRUE(made.isEmpty()) << c.runs;
        }
        EXPECT_EQ(indexes(), before) << c.runs;
        EXPECT_EQ(count("TavrinRun"), expected);
        expectSound();
    }

    // The queries still read through their indexes, and find the same runs.
    auto plan = db().prepare(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM TavrinRun WHERE \"task\" = ?"));
    ASSERT_TRUE(plan && plan->next());
    EXPECT_TRUE(plan->text(3).contains(QStringLiteral("TavrinRun_task")))
        << plan->text(3).toStdString();
    reopen();
    auto stored = TavrinTask::fetchAll(context());
    ASSERT_EQ(stored.size(), 40u);
    std::size_t runs = 0;
    for (const auto& task : stored)
        runs += task->sessions().size();
    EXPECT_EQ(runs, std::size_t(expected));
    EXPECT_EQ(
        TavrinRun::fetchMeeting(context(), DateInterval(1'500'000'100.0, 1'500'000'200.0)).size(),
        1u);
}

TEST_F(BulkSaveTest, NewTasksAndTheirRunsInOneLargeSave)
{
    // Both entities get their indexes after their rows; the tags' link rows find their tasks.
    auto tasks = makeTasks(11'000);
    makeRuns(tasks, 11'000, 1'500'000'000.0);
    auto tag = TavrinTag::create(context());
    tag->setName(QStringLiteral("Tag"));
    for (int i = 0; i < 50; ++i)
        tag->addToTasks(tasks[std::size_t(i)]);
    StatementTrace trace(db().handle());
    save();
    EXPECT_EQ(trace.matching(QStringLiteral("CREATE INDEX")).size(), 2);
    EXPECT_EQ(count("TavrinTask"), 11'000);
    EXPECT_EQ(count("TavrinRun"), 11'000);
    EXPECT_EQ(count("TavrinTagTasks"), 50);
    expectSound();
}

TEST_F(BulkSaveTest, AFailedLargeSaveKeepsEveryChangeTheIndexesAndTheCacheSize)
{
    const QStringList before = indexes();
    auto tasks = makeTasks(20);
    save();
    const int cache = cacheSize();
    // The first task's row goes away behind the context: the save of its runs breaks the key
    // at the commit, after the runs' indexes were made again.
    const qint64 gone = tasks[0]->rowId();
    ASSERT_TRUE(db().execute(
        QStringLiteral("DELETE FROM TavrinTask WHERE id = ?"), { QVariant::fromValue(gone) }));
    makeRuns(tasks, 20'000, 1'500'000'000.0);
    const StoreResult failed = context().save();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(cacheSize(), cache);
    EXPECT_EQ(count("TavrinRun"), 0);
    EXPECT_EQ(context().insertedObjects().size(), 20'000u);
    expectSound();

    // Mended, the same changes save.
    ASSERT_TRUE(db().execute(QStringLiteral("INSERT INTO TavrinTask (id, name) VALUES (?, ?)"),
        { QVariant::fromValue(gone), QStringLiteral("Task 0") }));
    save();
    EXPECT_EQ(count("TavrinRun"), 20'000);
    EXPECT_EQ(indexes(), before);
    expectSound();
}
