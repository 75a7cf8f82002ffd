/*
 * Checks how sessions become day groups and how runs are fetched in order of their end.
 * makeRunGroups gets its runs from a provider function, and the helpers sort them by end first so
 * that days come out in order. The query for a single day, which goes through an index, is
 * compared with a plain filter over the whole store. Some runs are left unsaved there, since the
 * query has to agree with the objects in memory and not just with the stored rows.
 */
#include "store/RunGroupsOfSessions.h"

#include "ManagerTestSupport.h"

#include <gtest/gtest.h>

namespace {

class RunGroupsOfSessionsTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        task = makeTask(QStringLiteral("A"), 1);
    }
    std::shared_ptr<TavrinRun> run(Date start, Date end) { return makeRun(task, start, end); }
    // The list is taken by value, so sorting it leaves the caller's order alone, and positions
    // reported by shape refer to the order in which a test wrote its runs. The provider keeps its
    // own copy.
    RunGroupList groupsOf(RunList runs, std::optional<Date> date = {})
    {
        sortRunsByEnd(runs);
        return makeRunGroups(task, Mode::Work, date, [runs] { return runs; });
    }
    // Each group as its day and the positions of its runs in `all`.
    static std::vector<std::pair<Date, std::vector<int>>> shape(
        const RunGroupList& groups, const RunList& all)
    {
        // A run missing from `all` would show up as the position all.size(), because std::find
        // then returns the end.
        std::vector<std::pair<Date, std::vector<int>>> out;
        for (const auto& group : groups) {
            std::vector<int> positions;
            for (const auto& r : group->runList())
                positions.push_back(int(std::find(all.begin(), all.end(), r) - all.begin()));
            out.emplace_back(group->date(), positions);
        }
        return out;
    }

    std::shared_ptr<TavrinTask> task;
};

using Shape = std::vector<std::pair<Date, std::vector<int>>>;

TEST_F(RunGroupsOfSessionsTest, GroupsFollowTheDaysOfTheSessions)
{
    setNow(rome(2024, 3, 10, 12));
    struct Case {
        const char* name;
        std::vector<std::pair<Date, Date>> runs;
        Shape expected;
    };
    // The three days are written as the 4th, 2nd and 3rd and come out sorted, hence positions 1, 2
    // and 0. The run from Monday to Wednesday has no group for Wednesday, although it lasts until
    // 01:00 that day.
    const std::vector<Case> cases = {
        { "three days",
            { { rome(2024, 3, 4, 9), rome(2024, 3, 4, 10) },
                { rome(2024, 3, 2, 9), rome(2024, 3, 2, 10) },
                { rome(2024, 3, 3, 9), rome(2024, 3, 3, 10) } },
            { { rome(2024, 3, 2), { 1 } }, { rome(2024, 3, 3), { 2 } },
                { rome(2024, 3, 4), { 0 } } } },
        { "over midnight, then the next morning",
            { { rome(2024, 3, 2, 22), rome(2024, 3, 3, 2) },
                { rome(2024, 3, 3, 3), rome(2024, 3, 3, 4) } },
            { { rome(2024, 3, 2), { 0 } }, { rome(2024, 3, 3), { 0, 1 } } } },
        { "ending exactly at midnight", { { rome(2024, 3, 2, 23), rome(2024, 3, 3, 0) } },
            { { rome(2024, 3, 2), { 0 } }, { rome(2024, 3, 3), { 0 } } } },
        { "Monday night to Wednesday morning", { { rome(2024, 3, 4, 22), rome(2024, 3, 6, 1) } },
            { { rome(2024, 3, 4), { 0 } }, { rome(2024, 3, 5), { 0 } } } },
        { "the night the clocks go forward", { { rome(2024, 3, 30, 23), rome(2024, 3, 31, 3) } },
            { { rome(2024, 3, 30), { 0 } }, { rome(2024, 3, 31), { 0 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunList runs;
        for (const auto& [start, end] : c.runs)
            runs.push_back(run(start, end));
        const RunGroupList groups = groupsOf(runs);
        EXPECT_EQ(shape(groups, runs), c.expected);
        for (const auto& group : groups) {
            EXPECT_EQ(group->task(), task);
            EXPECT_EQ(group->mode(), Mode::Work);
        }
    }
}

TEST_F(RunGroupsOfSessionsTest, ARunningSessionNeverOpensTheNextDay)
{
    // The stored end is on the first day too; only the current time is past midnight, and that
    // opens no second group.
    const auto running = run(rome(2024, 1, 1, 22), rome(2024, 1, 1, 22));
    running->setIsRunning(true);
    setNow(rome(2024, 1, 2, 1)); // past midnight
    const RunGroupList groups = groupsOf({ running });
    EXPECT_EQ(shape(groups, { running }), (Shape { { rome(2024, 1, 1), { 0 } } }));
}

TEST_F(RunGroupsOfSessionsTest, NoSessions)
{
    // With a date: one empty group of that day, so a dial always has a day to show.
    const RunGroupList dated = groupsOf({}, rome(2024, 1, 1, 15, 30));
    ASSERT_EQ(dated.size(), 1u);
    EXPECT_EQ(dated[0]->date(), rome(2024, 1, 1));
    EXPECT_TRUE(dated[0]->runList().empty());
    EXPECT_EQ(dated[0]->task(), task);
    EXPECT_TRUE(groupsOf({}).empty());
    // No provider at all counts as no sessions.
    EXPECT_TRUE(makeRunGroups(task, {}, {}, {}).empty());
    // The date counts only when there are no sessions.
    const auto one = run(rome(2023, 12, 30, 9), rome(2023, 12, 30, 10));
    EXPECT_EQ(shape(groupsOf({ one }, now()), { one }), (Shape { { rome(2023, 12, 30), { 0 } } }));
}

TEST_F(RunGroupsOfSessionsTest, SortByEndIsStableAndPutsOpenRunsLast)
{
    const Date t = rome(2024, 1, 1, 8);
    const auto a = run(t, t + 600);
    const auto b = run(t + 100, t + 600); // same end as a
    const auto open = makeRun(task, t - 1000, t);
    open->setEndDate(std::nullopt);
    // Its stored end, t - 2000, is the earliest of them all, so it would come first if the sort
    // did not treat running runs apart. Running and open runs tie at the end and keep the order
    // they came in, as b and a do with their equal ends.
    const auto running = run(t - 2000, t - 2000);
    running->setIsRunning(true);
    const auto early = run(t - 500, t - 400);
    RunList list { running, b, open, a, early };
    sortRunsByEnd(list);
    EXPECT_EQ(list, (RunList { early, b, a, running, open }));
}

TEST_F(RunGroupsOfSessionsTest, TaskSortedRunsFeedTheFactory)
{
    // Out of order in the store, in day order as groups.
    run(rome(2023, 12, 31, 9), rome(2023, 12, 31, 10));
    run(rome(2023, 12, 29, 9), rome(2023, 12, 29, 10));
    const RunGroupList groups
        = makeRunGroups(task, {}, now(), [this] { return task->sortedRuns(); });
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->date(), rome(2023, 12, 29));
    EXPECT_EQ(groups[1]->date(), rome(2023, 12, 31));
    EXPECT_EQ(groups[0]->mode(), std::nullopt);
}

TEST_F(RunGroupsOfSessionsTest, AllRunsOfTheStoreSortedByEnd)
{
    auto other = makeTask(QStringLiteral("B"), 2);
    const Date t = rome(2024, 1, 1, 8);
    // This run starts before shortLater and ends after it, so an order by start would put the two
    // the wrong way round.
    const auto longOne = run(t, t + 3000);
    const auto shortLater = makeRun(other, t + 100, t + 200);
    const auto first = run(t - 900, t - 800);
    ASSERT_TRUE(context().save().ok);
    EXPECT_EQ(allRunsSortedByEnd(*manager), (RunList { first, shortLater, longOne }));
}

// The day's runs as the whole store filtered by runMatchesDay, in the same order.
RunList filteredDay(TavrinManager& manager, Date date, std::optional<Mode> mode)
{
    RunList out;
    for (const auto& r : allRunsSortedByEnd(manager))
        if (runMatchesDay(*r, mode, date))
            out.push_back(r);
    return out;
}

TEST_F(RunGroupsOfSessionsTest, TheIndexedDayHoldsWhatFilteringEveryRunGives)
{
    const Date day = rome(2024, 1, 1);
    const Date next = rome(2024, 1, 2);
    setNow(rome(2024, 1, 1, 15));
    auto other = makeTask(QStringLiteral("B"), 2);
    run(day - 3600, day); // ends at midnight: touches the day
    run(day - 2 * 3600, day - 0.001); // ends just before
    run(day + 9 * 3600, day + 10 * 3600);
    makeRun(other, day + 9 * 3600, day + 10 * 3600); // same start and end: kept in row order
    makeRun(other, day + 11 * 3600, day + 11.5 * 3600, QStringLiteral("break"));
    run(next, next + 600); // starts at the next midnight: touches
    run(next + 1, next + 600);
    run(day - 30 * 3600, day + 3600); // longer than 8 hours, from the day before
    run(day - 40 * 3600, day - 39 * 3600);
    auto reversed = run(day - 3 * 86400, day - 4 * 86400); // measured up to now
    (void)reversed;
    // The 0 only fills the argument and is cleared on the next line, as is the start of the run
    // after it.
    auto noEnd = run(day + 3600, 0);
    noEnd->setEndDate(std::nullopt);
    auto noStart = run(0, day + 5 * 3600);
    noStart->setStartDate(std::nullopt); // starts now
    // Started a day earlier and still running, so it reaches this day through the current time,
    // 15:00.
    auto running = makeRun(other, day - 86400, day - 86400);
    running->setIsRunning(true);
    ASSERT_TRUE(context().save().ok);
    // Unsaved changes: a new run, one moved into the day, one deleted.
    run(day + 12 * 3600, day + 12.5 * 3600);
    auto moved = run(day - 5 * 86400, day - 5 * 86400 + 60);
    ASSERT_TRUE(context().save().ok);
    moved->setStartDate(day + 13 * 3600);
    moved->setEndDate(day + 13.5 * 3600);
    auto gone = run(day + 14 * 3600, day + 14.5 * 3600);
    ASSERT_TRUE(context().save().ok);
    // The deletion is left unsaved, and so is the run made after it. The stored row of the deleted
    // run must not bring it back, and the new run has to be found without a row.
    context().deleteObject(gone);
    makeRun(other, day + 16 * 3600, day + 16.2 * 3600);

    // The day itself, the day before, the day after, and 29 December, on which the reversed run
    // starts.
    for (const Date date : { day + 3600, day - 3600, next + 3600, day - 3 * 86400 }) {
        for (const auto mode : { std::optional<Mode>(), std::optional<Mode>(Mode::Work),
                 std::optional<Mode>(Mode::Break) }) {
            const RunList expected = filteredDay(*manager, date, mode);
            // Lists are compared in order, so runs with equal ends have to come out in the same
            // sequence both ways.
            EXPECT_EQ(dayRunsSortedByEnd(*manager, date, mode), expected)
                << "day of " << date << " mode " << (mode ? int(*mode) : -1);
        }
    }
    const auto fat = makeFatGroup(*manager, day + 3600);
    EXPECT_EQ(fat->date(), day);
    EXPECT_EQ(fat->task(), nullptr);
    EXPECT_EQ(fat->mode(), std::nullopt);
    EXPECT_EQ(fat->runList(), filteredDay(*manager, day, std::nullopt));
    // Three runs are from 09:00 to 11:30 and two touch a midnight. One began the day before and
    // ends at 01:00, and four are the reversed, endless, startless and running ones. The last
    // three are those at 12:00, 13:00 and 16:00; the deleted one at 14:00 is not counted.
    EXPECT_EQ(fat->runList().size(), 13u);
}

TEST_F(RunGroupsOfSessionsTest, ALogListHoldingSomethingElseStops)
{
    const auto one = run(rome(2024, 1, 1, 9), rome(2024, 1, 1, 10));
    const auto two = run(rome(2024, 1, 1, 7), rome(2024, 1, 1, 8));
    EXPECT_EQ(sortedRunsOfArrangedObjects({ one, two }), (RunList { two, one }));
    // The call ends the process, so the death test runs it in a child process and matches the text
    // against its error output. The list holds a task among the runs, which is what stops it.
    EXPECT_DEATH(sortedRunsOfArrangedObjects({ one, task }), "invalid runs controller contents");
}

} // namespace
