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
    RunGroupList groupsOf(RunList runs, std::optional<Date> date = {})
    {
        sortRunsByEnd(runs);
        return makeRunGroups(task, Mode::Work, date, [runs] { return runs; });
    }
    // Each group as its day and the positions of its runs in `all`.
    static std::vector<std::pair<Date, std::vector<int>>> shape(
        const RunGroupList& groups, const RunList& all)
    {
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
    const auto longOne = run(t, t + 3000);
    const auto shortLater = makeRun(other, t + 100, t + 200);
    const auto first = run(t - 900, t - 800);
    ASSERT_TRUE(context().save().ok);
    EXPECT_EQ(allRunsSortedByEnd(*manager), (RunList { first, shortLater, longOne }));
}

TEST_F(RunGroupsOfSessionsTest, ALogListHoldingSomethingElseStops)
{
    const auto one = run(rome(2024, 1, 1, 9), rome(2024, 1, 1, 10));
    const auto two = run(rome(2024, 1, 1, 7), rome(2024, 1, 1, 8));
    EXPECT_EQ(sortedRunsOfArrangedObjects({ one, two }), (RunList { two, one }));
    EXPECT_DEATH(sortedRunsOfArrangedObjects({ one, task }), "invalid runs controller contents");
}

} // namespace
