// A task's sessions stay in the store until something needs them: worked times come from the
// store's sums, an edit loads what it touches, and what nothing holds goes back when released.
#include "StoreTestSupport.h"

#include "platform/PersistentStore.h"
#include "platform/SqliteDatabase.h"
#include "platform/UndoManager.h"
#include "store/TasksController.h"
#include "store/UndoableChange.h"

#include <QDir>

#include <cmath>

namespace {

const EntityDescription& runEntity(ObjectContext& context)
{
    return *context.model().entity(QStringLiteral("TavrinRun"));
}

// The worked time as the loaded sessions give it, in a context of its own over the same file.
double loadedWorkedTime(const QString& folder, qint64 task)
{
    PersistentContainer other(QStringLiteral("Velmora"), TavrinModel::shared());
    EXPECT_TRUE(other.loadPersistentStore(folder).ok);
    const auto t = std::dynamic_pointer_cast<TavrinTask>(other.viewContext().objectWithID(
        *other.viewContext().model().entity(QStringLiteral("TavrinTask")), task));
    EXPECT_TRUE(t);
    (void)t->sessions();
    EXPECT_TRUE(t->isRelationshipLoaded(TavrinTask::Sessions));
    return t->workedTime();
}

class LazySessionsTest : public StoreTest {
protected:
    // Two tasks of stored runs, then a context that knows only the file.
    void SetUp() override
    {
        StoreTest::SetUp();
        auto a = makeTask(QStringLiteral("A"), 2);
        auto b = makeTask(QStringLiteral("B"), 1);
        for (int i = 0; i < 10; ++i) {
            makeRun(a, base + i * 3600, base + i * 3600 + 1800);
            makeRun(b, base + i * 3600 + 2000, base + i * 3600 + 2600,
                i % 2 ? QStringLiteral("break") : QStringLiteral("work"));
        }
        save();
        aId = a->rowId();
        bId = b->rowId();
        reopen();
    }
    std::shared_ptr<TavrinTask> task(qint64 id)
    {
        return std::dynamic_pointer_cast<TavrinTask>(
            context().objectWithID(*context().model().entity(QStringLiteral("TavrinTask")), id));
    }
    std::size_t registeredRuns() { return context().registeredCount(runEntity(context())); }

    static constexpr Date base = 1'699'900'000.0;
    qint64 aId = 0;
    qint64 bId = 0;
};

} // namespace

TEST_F(LazySessionsTest, WorkedTimesAndTheListLoadNoSession)
{
    TasksController list(context(), nullptr);
    double total = 0;
    for (const auto& t : list.arrangedObjects())
        total += t->workedTime();
    EXPECT_EQ(registeredRuns(), 0u);
    EXPECT_FALSE(task(aId)->isRelationshipLoaded(TavrinTask::Sessions));
    EXPECT_EQ(task(aId)->workedTime(), 10 * 1800);
    EXPECT_EQ(task(bId)->workedTime(), 5 * 600);
    EXPECT_EQ(total, 10 * 1800 + 5 * 600);
    EXPECT_EQ(registeredRuns(), 0u);
}

// Every kind of stored run measures as it does with the sessions loaded, in the one pass of the
// task list and in the query of one task.
TEST_F(LazySessionsTest, EveryKindOfRunMeasuresAsWhenLoaded)
{
    struct Case {
        const char* name;
        std::optional<Date> start;
        std::optional<Date> end;
        bool running;
        std::optional<QString> kind;
    };
    const Date at = now();
    const Case cases[] = {
        { "closed work", at - 900, at - 300, false, QStringLiteral("work") },
        { "break", at - 900, at - 300, false, QStringLiteral("break") },
        { "no kind", at - 900, at - 800, false, std::nullopt },
        { "kind in capitals", at - 900, at - 850, false, QStringLiteral("Break") },
        { "running", at - 700, at - 650, true, QStringLiteral("work") },
        { "no end", at - 400, std::nullopt, false, QStringLiteral("work") },
        { "end before start", at - 200, at - 5000, false, QStringLiteral("work") },
        { "end at the distant future", at - 100, Dates::distantFuture, false,
            QStringLiteral("work") },
        { "no start, end ahead", std::nullopt, at + 600, false, QStringLiteral("work") },
        { "no start, end behind", std::nullopt, at - 600, false, QStringLiteral("work") },
        { "starts ahead, no end", at + 500, std::nullopt, false, QStringLiteral("work") },
        { "longer than a day", at - 90'000, at - 1000.25, false, QStringLiteral("work") },
    };
    for (const Case& c : cases) {
        auto t = makeTask(QString::fromLatin1(c.name));
        auto run = TavrinRun::create(context());
        run->setStartDate(c.start);
        run->setEndDate(c.end);
        run->setIsRunning(c.running);
        run->setKind(c.kind);
        run->setTask(t);
        makeRun(t, at - 10'000, at - 9000.5);
        save();
        const qint64 id = t->rowId();
        const double loaded = loadedWorkedTime(dir.path(), id);
        reopen();
        EXPECT_EQ(task(id)->workedTime(), loaded) << c.name << ", one task";
        reopen();
        TasksController list(context(), nullptr);
        EXPECT_EQ(task(id)->workedTime(), loaded) << c.name << ", the list's pass";
        EXPECT_EQ(registeredRuns(), 0u) << c.name;
        clock.loop.advance(30);
        EXPECT_EQ(task(id)->workedTime(), loadedWorkedTime(dir.path(), id)) << c.name << ", later";
    }
}

// The day dial and the neighbour rules fetch runs without their task's sessions: changing one
// loads the sessions of the tasks it leaves and joins, and the worked times follow at once.
TEST_F(LazySessionsTest, AnEditLoadsWhatItTouchesAndTheWorkedTimesFollow)
{
    const auto a = task(aId);
    const auto b = task(bId);
    EXPECT_EQ(a->workedTime(), 18000);
    const auto runs = TavrinRun::fetchMeeting(context(), DateInterval(base, base + 100));
    ASSERT_EQ(runs.size(), 1u);
    const auto run = runs.front();
    EXPECT_FALSE(a->isRelationshipLoaded(TavrinTask::Sessions));

    run->setEndDate(base + 1000);
    EXPECT_TRUE(a->isRelationshipLoaded(TavrinTask::Sessions));
    EXPECT_EQ(a->workedTime(), 18000 - 800);

    run->setTask(b);
    EXPECT_EQ(a->workedTime(), 18000 - 1800);
    EXPECT_EQ(b->workedTime(), 3000 + 1000);

    context().deleteObject(run);
    EXPECT_EQ(b->workedTime(), 3000);
    save();
    context().releaseUnused();
    EXPECT_FALSE(a->isRelationshipLoaded(TavrinTask::Sessions));
    EXPECT_EQ(a->workedTime(), 18000 - 1800);
    EXPECT_EQ(b->workedTime(), 3000);
    EXPECT_EQ(loadedWorkedTime(dir.path(), aId), 18000 - 1800);
}

TEST_F(LazySessionsTest, ReleasingKeepsWhatIsHeldAndWhatIsUnsaved)
{
    const auto a = task(aId);
    const auto b = task(bId);
    auto sessions = a->sessions();
    ASSERT_EQ(sessions.size(), 10u);
    const auto held = sessions[3];
    sessions.clear();
    (void)b->sessions();
    const auto changed = b->sessions()[2];
    changed->setRunDescription(QStringLiteral("changed"));
    EXPECT_EQ(registeredRuns(), 20u);

    context().releaseUnused();
    EXPECT_FALSE(a->isRelationshipLoaded(TavrinTask::Sessions)) << "nothing unsaved in A";
    EXPECT_TRUE(b->isRelationshipLoaded(TavrinTask::Sessions)) << "B holds an unsaved change";
    EXPECT_EQ(registeredRuns(), 1u + 10u) << "the held run and B's";
    EXPECT_EQ(a->workedTime(), 18000);

    // Loaded again, the held run is the same object; the others are made anew.
    auto again = a->sessions();
    EXPECT_EQ(again.size(), 10u);
    EXPECT_TRUE(containsObject(again, held));
    again.clear();

    save();
    context().releaseUnused();
    EXPECT_FALSE(b->isRelationshipLoaded(TavrinTask::Sessions));
    EXPECT_EQ(registeredRuns(), 2u) << "only the two runs held here";
    EXPECT_EQ(b->workedTime(), 3000);
    bool found = false;
    for (const auto& run : b->sessions())
        found = found || run->runDescription() == QStringLiteral("changed");
    EXPECT_TRUE(found) << "the change was saved";
}

TEST_F(LazySessionsTest, UndoAndRedoOfADeleteAcrossASaveAndARelease)
{
    auto undo = std::make_shared<UndoManager>();
    context().setUndoManager(undo);
    const auto a = task(aId);
    const auto runs = TavrinRun::fetchMeeting(context(), DateInterval(base, base + 100));
    ASSERT_EQ(runs.size(), 1u);
    {
        UndoableChange change(context(), QStringLiteral("Delete Sessions"));
        context().deleteObject(runs.front());
    }
    EXPECT_EQ(a->workedTime(), 18000 - 1800);
    save();
    // The undo step holds the run: it stays, and so do the sums it changes.
    context().releaseUnused();
    EXPECT_EQ(a->workedTime(), 18000 - 1800);

    undo->undo();
    EXPECT_EQ(a->workedTime(), 18000);
    save();
    context().releaseUnused();
    EXPECT_EQ(a->workedTime(), 18000);
    EXPECT_EQ(loadedWorkedTime(dir.path(), aId), 18000);

    undo->redo();
    EXPECT_EQ(a->workedTime(), 18000 - 1800);
    save();
    context().releaseUnused();
    EXPECT_EQ(a->workedTime(), 18000 - 1800);
    EXPECT_EQ(loadedWorkedTime(dir.path(), aId), 18000 - 1800);
}

TEST_F(LazySessionsTest, DeletingATaskWhoseSessionsAreStoredDeletesThemAll)
{
    const auto a = task(aId);
    ASSERT_FALSE(a->isRelationshipLoaded(TavrinTask::Sessions));
    context().deleteObject(a);
    save();
    SqliteDatabase file;
    ASSERT_TRUE(file.open(storePath(), false).ok);
    EXPECT_EQ(file.queryValue(QStringLiteral("SELECT count(*) FROM TavrinRun WHERE task = ?"),
                      { QVariant::fromValue(aId) })
                  .toInt(),
        0);
    EXPECT_EQ(file.queryValue(QStringLiteral("SELECT count(*) FROM TavrinRun")).toInt(), 10);
}

TEST_F(LazySessionsTest, WhatTheStoreHoldsAnewIsReadAnewAfterARefresh)
{
    const auto a = task(aId);
    EXPECT_EQ(a->workedTime(), 18000);
    {
        // Another writer (a restore puts a copy in place the same way).
        SqliteDatabase file;
        ASSERT_TRUE(file.open(storePath(), false).ok);
        ASSERT_TRUE(
            file.execute(QStringLiteral("DELETE FROM TavrinRun WHERE task = ? AND startDate < ?"),
                    { QVariant::fromValue(aId), base + 3600 })
                .ok);
    }
    context().refreshAllObjects();
    EXPECT_EQ(a->workedTime(), 18000 - 1800);
}

TEST_F(LazySessionsTest, ARollbackForgetsTheUnsavedSums)
{
    const auto a = task(aId);
    const auto runs = TavrinRun::fetchMeeting(context(), DateInterval(base, base + 100));
    runs.front()->setEndDate(base + 100);
    EXPECT_EQ(a->workedTime(), 18000 - 1700);
    context().rollback();
    EXPECT_EQ(a->workedTime(), 18000);
}

// The importer's context merges into the view context: the runs it adds to a stored task load
// that task's sessions, and after the save and a release the sums are the store's.
TEST_F(LazySessionsTest, ARunAddedFromAChildContextCounts)
{
    const auto a = task(aId);
    EXPECT_EQ(a->workedTime(), 18000);
    auto child = context().makeChildContext();
    auto childTask = std::dynamic_pointer_cast<TavrinTask>(
        child->objectWithID(*child->model().entity(QStringLiteral("TavrinTask")), aId));
    ASSERT_TRUE(childTask);
    ::makeRun(*child, childTask, base - 7200, base - 3600);
    ASSERT_TRUE(child->save().ok);
    EXPECT_EQ(a->workedTime(), 18000 + 3600);
    save();
    context().releaseUnused();
    EXPECT_FALSE(a->isRelationshipLoaded(TavrinTask::Sessions));
    EXPECT_EQ(a->workedTime(), 18000 + 3600);
    EXPECT_EQ(loadedWorkedTime(dir.path(), aId), 18000 + 3600);
}
