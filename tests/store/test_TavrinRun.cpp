/*
 * Checks how a run derives its end, duration, mode and days from its stored fields, and how the
 * store finds the runs that meet an interval. Time comes from a virtual clock, so exact values can
 * be compared after advancing it. The interval test saves and reopens the store before it queries,
 * and then repeats the query with unsaved changes. The query plans are checked for the indexes
 * they should use. The last two tests turn a store back into an older schema, reopen it and check
 * that the indexes change while the runs stay.
 */
#include "StoreTestSupport.h"

#include "platform/Localization.h"
#include "platform/PersistentStore.h"
#include "platform/Time.h"

#include <QDateTime>
#include <QTimeZone>

namespace {
// Reads the parts as UTC whatever the local time zone is, so the day tests can change the zone
// without moving the instant.
Date utc(int y, int mo, int d, int h, int mi = 0, int s = 0)
{
    return Dates::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()));
}

class RunTest : public StoreTest { };
} // namespace

TEST_F(RunTest, ARunningRunHasNoDurationAndEndsInTheFuture)
{
    const Date t0 = now();
    // The run has a stored end 50 seconds ago, which must stop counting once the run is marked as
    // running.
    auto run = makeRun(nullptr, t0 - 100, t0 - 50);
    run->setIsRunning(true);
    // -1 stands for "still running" and is not a length. Code that adds up durations has to treat
    // it apart.
    EXPECT_EQ(run->duration(), -1);
    EXPECT_EQ(run->end(), Dates::distantFuture);
    // Unlike end(), the interval stops at the present, so it gives a running run a usable length
    // of 100 seconds here.
    EXPECT_EQ(run->dateInterval(), DateInterval(t0 - 100, t0));
    // The distant end must not count as another day.
    EXPECT_FALSE(run->spansMoreThanOneDay());
    clock.loop.advance(30);
    EXPECT_EQ(run->dateInterval().end, t0 + 30);
}

TEST_F(RunTest, OpenAndReversedEndsMeasureToNow)
{
    const Date t0 = now();
    // The end of 0 is just a filler for the helper and is removed on the next line.
    auto noEnd = makeRun(nullptr, t0 - 100, 0);
    noEnd->setEndDate(std::nullopt);
    EXPECT_EQ(noEnd->end(), Dates::distantFuture);
    EXPECT_EQ(noEnd->duration(), 100) << "a stopped run without an end grows, it is not -1";
    clock.loop.advance(10);
    EXPECT_EQ(noEnd->duration(), 110);

    // The end lies before the start. end() still reports the stored value, but the interval
    // ignores it and runs to now, which is t0 + 10 by this point: 60 seconds in all.
    auto reversed = makeRun(nullptr, t0 - 50, t0 - 500);
    EXPECT_EQ(reversed->end(), t0 - 500);
    EXPECT_EQ(reversed->dateInterval(), DateInterval(t0 - 50, now()));

    // Without a start date a running run counts as starting now, so its interval is empty.
    auto noStart = TavrinRun::create(context());
    noStart->setIsRunning(true);
    EXPECT_EQ(noStart->start(), now());
    EXPECT_EQ(noStart->dateInterval().duration(), 0);

    // A start after now with an open end gives an empty interval, not a failure.
    auto future = makeRun(nullptr, now() + 100, now() + 50);
    // The end before the start is replaced by now, and now is also before the start, so the end is
    // raised to the start. The interval never turns negative.
    EXPECT_EQ(future->dateInterval(), DateInterval(now() + 100, now() + 100));
    EXPECT_EQ(future->duration(), 0);

    auto closed = makeRun(nullptr, 1000.25, 1600.75);
    // Fractions of a second are kept: 1600.75 - 1000.25 = 600.5.
    EXPECT_EQ(closed->duration(), 600.5);
    closed->setEnd(1700);
    EXPECT_EQ(closed->endDate(), 1700);
    EXPECT_FALSE(closed->isRunning());
}

TEST_F(RunTest, OnlyBreakExactlyIsABreak)
{
    // The expected names are English, so the language must not depend on the machine.
    Localization::setLanguage(QStringLiteral("en"));
    struct Case {
        std::optional<QString> kind;
        Mode mode;
        const char* name;
    };
    // The comparison is exact, case included. Another spelling, an unknown word or a missing kind
    // counts as work.
    for (const auto& c : std::vector<Case> { { QStringLiteral("break"), Mode::Break, "Break" },
             { QStringLiteral("work"), Mode::Work, "Work" },
             { QStringLiteral("Break"), Mode::Work, "Work" },
             { QStringLiteral("BREAK"), Mode::Work, "Work" },
             { QStringLiteral("rest"), Mode::Work, "Work" },
             { std::nullopt, Mode::Work, "Work" } }) {
        auto run = TavrinRun::create(context());
        run->setKind(c.kind);
        EXPECT_EQ(run->mode(), c.mode) << c.kind.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(run->localizedKind(), QLatin1String(c.name));
    }
    // The language is a static setting that outlasts the test, so it is put back for the tests
    // that follow.
    Localization::setLanguage(QString());
}

TEST_F(RunTest, ANightRunSpansTwoDays)
{
    auto run = makeRun(nullptr, utc(2024, 3, 4, 23), utc(2024, 3, 5, 1));
    EXPECT_TRUE(run->spansMoreThanOneDay());
    // The argument may be any moment of a day, from its first second to its last; what counts is
    // the day it falls on.
    for (Date second : { utc(2024, 3, 5, 0), utc(2024, 3, 5, 12), utc(2024, 3, 5, 23, 59, 59) })
        EXPECT_TRUE(run->startsBeforeDay(second));
    for (Date first : { utc(2024, 3, 4, 0), utc(2024, 3, 4, 23, 30) })
        EXPECT_FALSE(run->startsBeforeDay(first));
    auto sameDay = makeRun(nullptr, utc(2024, 3, 4, 9), utc(2024, 3, 4, 17));
    EXPECT_FALSE(sameDay->spansMoreThanOneDay());
    // This run starts before 5 March as well, yet the answer is false, because it lies wholly
    // within 4 March.
    EXPECT_FALSE(sameDay->startsBeforeDay(utc(2024, 3, 5, 9)));

    // Days are the local calendar's.
    ScopedTimeZone rome("Europe/Rome");
    // The calendar has to be told to take up the changed zone, otherwise the days would still be
    // cut in the old one.
    Calendar::current().refreshTimeZone();
    // In UTC both ends fall on 4 March. Rome is one hour ahead at that date, which puts midnight
    // between them.
    auto local = makeRun(nullptr, utc(2024, 3, 4, 22, 30), utc(2024, 3, 4, 23, 30));
    EXPECT_TRUE(local->spansMoreThanOneDay()) << "23:30 to 00:30 in Rome";
}

TEST_F(RunTest, NewRunsFromAModeStartAndEndNow)
{
    // A run made from a mode starts with zero length, its start and end both now, and it is not
    // running until someone says so.
    auto run = TavrinRun::create(context(), Mode::Break);
    EXPECT_EQ(run->kind(), QStringLiteral("break"));
    EXPECT_EQ(run->runDescription(), QString());
    EXPECT_EQ(run->startDate(), now());
    EXPECT_EQ(run->endDate(), now());
    EXPECT_FALSE(run->isRunning());
    // Without a mode nothing is filled in: the kind and the start date stay unset.
    auto bare = TavrinRun::create(context());
    EXPECT_FALSE(bare->kind());
    EXPECT_FALSE(bare->startDate());
}

TEST(RunEntity, AModelWithoutTheEntitiesIsAFatalStop)
{
    QTemporaryDir dir;
    // The model has no entities but does have one valid schema step, so opening the store succeeds
    // and the failure is left to the creation of objects.
    auto model = std::make_shared<ObjectModel>(QStringLiteral("Empty"),
        std::vector<std::shared_ptr<EntityDescription>> {},
        QStringList { QStringLiteral("SELECT 1;") });
    StoreResult error;
    auto store = PersistentStore::open(dir.filePath(QStringLiteral("e.sqlite")), model, &error);
    ASSERT_TRUE(store);
    ObjectContext context(store.get());
    // A death test runs its statement in a child process, so the three stops can be checked one
    // after another.
    EXPECT_DEATH(TavrinRun::create(context), "invalid entity");
    EXPECT_DEATH(TavrinTask::create(context), "invalid entity");
    EXPECT_DEATH(TavrinTag::create(context), "invalid entity");
}

TEST_F(RunTest, RunsMeetingAnIntervalComeThroughTheIndexes)
{
    const Date day = utc(2023, 11, 14, 0);
    clock.loop.jumpWall(day + 20 * 3600 - now()); // now: 20:00 that day
    auto task = makeTask(QStringLiteral("A"));
    auto inside = makeRun(task, day + 9 * 3600, day + 10 * 3600);
    auto before = makeRun(task, day - 5 * 3600, day - 4 * 3600);
    auto overnight = makeRun(task, day - 3600, day + 3600);
    // Ends at the very instant the window begins, and still counts as meeting it.
    auto touching = makeRun(task, day - 3600, day);
    auto longRun = makeRun(task, day - 30 * 3600, day + 3600); // longer than 8 hours
    // Its stored end is three days old, equal to its start. Only the running flag makes it reach
    // into the window.
    auto running = makeRun(task, day - 3 * 86400, day - 3 * 86400);
    running->setIsRunning(true);
    auto noEnd = makeRun(task, day + 3600, 0);
    noEnd->setEndDate(std::nullopt);
    // Reversed ends measure to now, so this run stretches from two days earlier up to 20:00 and
    // meets the window.
    auto reversed = makeRun(task, day - 2 * 86400, day - 3 * 86400);
    auto nextDay = makeRun(task, day + 86400 + 10, day + 86400 + 20);
    save();
    // The queries below now start from the saved rows. Of the objects made above only the row ids
    // are used from here on, which is why the new run further down takes a freshly fetched task.
    reopen();

    // The window closes a millisecond before the next midnight, so it keeps to this one day.
    const DateInterval window(day, day + 86400 - 0.001);
    auto ids = [](const std::vector<std::shared_ptr<TavrinRun>>& runs) {
        std::set<qint64> out;
        for (const auto& r : runs)
            out.insert(r->rowId());
        return out;
    };
    // Seven of the nine runs are expected. Left out are the one that ended four hours before the
    // window and the one that starts ten seconds after midnight of the next day.
    EXPECT_EQ(ids(TavrinRun::fetchMeeting(context(), window)),
        (std::set<qint64> { inside->rowId(), overnight->rowId(), touching->rowId(),
            longRun->rowId(), running->rowId(), noEnd->rowId(), reversed->rowId() }));

    // Unsaved changes count: a run moved into the window and a new one; a deleted one not.
    auto moved = TavrinRun::fetchAll(context());
    for (const auto& r : moved) {
        // This run began five hours before the window; ending at day + 60 now puts its last minute
        // inside.
        if (r->rowId() == before->rowId())
            r->setEndDate(day + 60);
        if (r->rowId() == inside->rowId())
            context().deleteObject(r);
    }
    auto fresh = makeRun(TavrinTask::fetchAll(context())[0], day + 100, day + 200);
    auto found = ids(TavrinRun::fetchMeeting(context(), window));
    EXPECT_TRUE(found.count(before->rowId()));
    EXPECT_TRUE(found.count(fresh->rowId()));
    EXPECT_FALSE(found.count(inside->rowId()));

    // A missing or reversed end does not make a run a running one; the flag decides alone.
    auto runningNow = TavrinRun::fetchRunning(context());
    ASSERT_EQ(runningNow.size(), 1u);
    EXPECT_EQ(runningNow[0]->rowId(), running->rowId());
}

TEST_F(RunTest, ThePrefiltersUseTheirIndexes)
{
    auto& db = container->store()->database();
    struct Case {
        const char* where;
        const char* index;
    };
    // Each row pairs a condition with the index its plan must name. 28800 seconds are the 8 hours
    // beyond which a run counts as long. The bare "TavrinRun_" accepts whichever index with that
    // prefix the planner picks for the running flag.
    for (const auto& c : std::vector<Case> {
             { "startDate BETWEEN 1 AND 2 AND endDate >= 1", "TavrinRun_start_end" },
             { "isRunning <> 0 OR startDate IS NULL OR endDate IS NULL OR endDate < startDate",
                 "TavrinRun_open" },
             { "endDate - startDate > 28800 AND startDate <= 5", "TavrinRun_long" },
             { "isRunning <> 0", "TavrinRun_" },
             { "\"task\" = 3", "TavrinRun_task" },
         }) {
        // EXPLAIN QUERY PLAN describes the query without running it. Its fourth column holds the
        // text, and a condition with OR can give several rows, so they are joined before the
        // search.
        auto plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM TavrinRun WHERE ")
            + QLatin1String(c.where));
        ASSERT_TRUE(plan);
        QString detail;
        while (plan->next())
            detail += plan->text(3) + QLatin1Char(' ');
        EXPECT_TRUE(detail.contains(QLatin1String(c.index)))
            << c.where << ": " << detail.toStdString();
    }
}

TEST_F(RunTest, AVersionOneStoreGetsTheIndexOnStartAndEndAndKeepsItsRuns)
{
    auto task = makeTask(QStringLiteral("Old"));
    makeRun(task, 1000, 2000);
    makeRun(task, 5000, 6000);
    save();
    {
        // The store as the first version left it.
        auto& db = container->store()->database();
        // Swaps the new index for the old one and sets the version back to 1, so the next opening
        // has to run the later schema steps on a store that already holds runs.
        ASSERT_TRUE(db.executeScript(QStringLiteral(
            "DROP INDEX TavrinRun_start_end; CREATE INDEX TavrinRun_start ON TavrinRun(startDate);"
            " PRAGMA user_version=1;")));
    }
    reopen();
    auto& db = container->store()->database();
    // The version equals the number of schema steps, so this check stays valid when a step is
    // added.
    EXPECT_EQ(db.queryValue(QStringLiteral("PRAGMA user_version")).toInt(),
        int(TavrinModel::shared()->schemaSteps().size()));
    auto indexes = [&db](const char* name) {
        return db
            .queryValue(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                                       "name=?"),
                { QString::fromLatin1(name) })
            .toInt();
    };
    EXPECT_EQ(indexes("TavrinRun_start_end"), 1);
    EXPECT_EQ(indexes("TavrinRun_start"), 0);
    EXPECT_EQ(TavrinRun::fetchAll(context()).size(), 2u);
    // 1500 to 1600 lies inside the run from 1000 to 2000, while the other one starts at 5000. The
    // query thus works on the migrated store.
    EXPECT_EQ(TavrinRun::fetchMeeting(context(), DateInterval(1500, 1600)).size(), 1u);
}

TEST_F(RunTest, AVersionTwoStoreLosesTheIndexOfTheRunningRunsAndKeepsEveryRow)
{
    auto task = makeTask(QStringLiteral("Old"));
    makeRun(task, 1000, 2000);
    // The rows are varied on purpose: a closed run, one with a null end, a running one and a
    // tagged task, so that the comparison covers nulls and the link table too.
    makeRun(task, 3000, 4000)->setEndDate(std::nullopt);
    auto running = makeRun(task, 5000, 6000);
    running->setIsRunning(true);
    // Read before the save, so the id must already be given to a new run and must stay the same in
    // the store.
    const qint64 runningId = running->rowId();
    auto tag = TavrinTag::create(context());
    tag->setName(QStringLiteral("Tag"));
    tag->addToTasks(task);
    save();
    ASSERT_NE(runningId, 0);
    // Turns the four tables into lines of text. Sorting by the first two columns gives a fixed
    // order, so the lists from before and after the migration can be compared directly.
    auto dump = [this] {
        auto& db = container->store()->database();
        QStringList rows;
        for (const char* table : { "TavrinTask", "TavrinRun", "TavrinTag", "TavrinTagTasks" }) {
            auto statement = db.prepare(
                QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
            while (statement->next()) {
                QStringList values;
                for (int c = 0; c < statement->columnCount(); ++c)
                    values.push_back(statement->value(c).toString());
                rows.push_back(
                    QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char(',')));
            }
        }
        return rows;
    };
    const QStringList before = dump();
    {
        // The store as the second version left it.
        auto& db = container->store()->database();
        // Brings back the index that the step to version 3 removes. The rows are not touched, so
        // the dump taken above still describes them.
        ASSERT_TRUE(db.executeScript(
            QStringLiteral("CREATE INDEX TavrinRun_running ON TavrinRun(id) WHERE isRunning <> 0;"
                           " PRAGMA user_version=2;")));
    }
    reopen();
    auto& db = container->store()->database();
    // A fixed number here, unlike in the test before: adding a schema step means changing it.
    EXPECT_EQ(db.queryValue(QStringLiteral("PRAGMA user_version")).toInt(), 3);
    EXPECT_EQ(
        db.queryValue(
              QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'TavrinRun_running'"))
            .toInt(),
        0);
    EXPECT_EQ(db.integrityCheck(), QStringLiteral("ok"));
    // Compares values and column order in the four tables, so a lost, altered or reordered field
    // would show.
    EXPECT_EQ(dump(), before);
    // The running runs are read through the index of the open runs.
    auto plan = db.prepare(
        QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM TavrinRun WHERE isRunning <> 0"));
    ASSERT_TRUE(plan && plan->next());
    EXPECT_TRUE(plan->text(3).contains(QStringLiteral("TavrinRun_open")))
        << plan->text(3).toStdString();
    // The run without an end is open but not running, so one run comes back, the one whose id was
    // noted before the save.
    auto runningNow = TavrinRun::fetchRunning(context());
    ASSERT_EQ(runningNow.size(), 1u);
    EXPECT_EQ(runningNow[0]->rowId(), runningId);
}
