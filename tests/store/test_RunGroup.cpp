/*
 * Exercises how runs are grouped by calendar day: how long a group lasts, which runs it takes in
 * and where, and how runs spread over groups as they are appended one after another. Runs are
 * built from Rome wall-clock times and the current time is pinned with setNow wherever a running
 * run or a missing start is involved. Groups read that time when asked, so the same group can
 * report another duration after a further setNow. Days with clock changes recur because the code
 * under test has two notions of a day, the calendar day and a fixed 86400 s window, which differ
 * only there.
 */
#include "store/RunGroup.h"

#include "RomeStoreTest.h"

#include <gtest/gtest.h>

namespace {
class RunGroupTest : public RomeStoreTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that the tasks are made in an environment that is
        // already prepared.
        RomeStoreTest::SetUp();
        taskA = makeTask(QStringLiteral("A"), 1);
        taskB = makeTask(QStringLiteral("B"), 2);
    }
    // Both days are days of March 2024. An endDay of 0 means the start day, so runOn(2, 22, 0, 0,
    // 0, taskA, 3) lasts from 22:00 on the 2nd to the midnight that begins the 3rd. A null task is
    // replaced by taskA, so a run without a task has to lose it afterwards through
    // setTask(nullptr).
    std::shared_ptr<TavrinRun> runOn(int day, int h1, int m1, int h2, int m2,
        const std::shared_ptr<TavrinTask>& task = nullptr, int endDay = 0)
    {
        return makeRun(task ? task : taskA, rome(2024, 3, day, h1, m1),
            rome(2024, 3, endDay ? endDay : day, h2, m2));
    }
    // A null task is passed on as it is, unlike in runOn, and gives a group that is not tied to
    // one task.
    std::shared_ptr<RunGroup> groupOf(
        int month, int day, RunList runs = {}, std::shared_ptr<TavrinTask> task = nullptr)
    {
        return std::make_shared<RunGroup>(rome(2024, month, day), std::move(runs), std::move(task));
    }

    std::shared_ptr<TavrinTask> taskA;
    std::shared_ptr<TavrinTask> taskB;
};

// The calendar day bounds the duration; parts are rounded up to whole seconds.
TEST_F(RunGroupTest, DurationCountsThePartInsideTheCalendarDay)
{
    // The month and day choose the group, the pairs are the start and end of each of its runs, and
    // expected is in seconds.
    struct Case {
        const char* name;
        int month, day;
        std::vector<std::pair<Date, Date>> runs;
        double expected;
    };
    // In the first case 08:00 to 09:30 gives 5400 s and 23:30 to midnight 1800 s, together 7200;
    // the half hour after midnight belongs to the 3rd, as the second case shows. The two fraction
    // cases pull against each other: 59.000001 s must become 60, while 1800 s and 600 s measured
    // between fractional times must not gain a second from floating-point noise.
    const std::vector<Case> cases = {
        { "over midnight", 3, 2,
            { { rome(2024, 3, 2, 8), rome(2024, 3, 2, 9, 30) },
                { rome(2024, 3, 2, 23, 30), rome(2024, 3, 3, 0, 30) } },
            7200 },
        { "the second day of a run over midnight", 3, 3,
            { { rome(2024, 3, 2, 23, 30), rome(2024, 3, 3, 0, 30) } }, 1800 },
        { "a millionth over 59 s", 3, 2,
            { { rome(2024, 3, 2, 8), rome(2024, 3, 2, 8, 0, 59.000001) } }, 60 },
        { "fractions that sum to whole seconds stay whole", 3, 2,
            { { rome(2024, 3, 2, 8, 0, 0.2), rome(2024, 3, 2, 8, 30, 0.2) },
                { rome(2024, 3, 2, 9, 0, 0.7), rome(2024, 3, 2, 9, 10, 0.7) } },
            2400 },
        { "only touching the day", 3, 2, { { rome(2024, 3, 1, 22), rome(2024, 3, 2, 0) } }, 0 },
        // 30 March to 31 March: the clocks go forward at 02:00 on the 31st (a 23-hour day).
        { "spring night, first day", 3, 30, { { rome(2024, 3, 30, 23), rome(2024, 3, 31, 1) } },
            3600 },
        { "spring night, second day", 3, 31, { { rome(2024, 3, 30, 23), rome(2024, 3, 31, 1) } },
            3600 },
        { "spring day through the skipped hour", 3, 31,
            { { rome(2024, 3, 31, 1, 30), rome(2024, 3, 31, 3, 30) } }, 3600 },
        { "spring day whole", 3, 31, { { rome(2024, 3, 30, 20), rome(2024, 4, 1, 4) } },
            23 * 3600 },
        { "spring day: 23:30 to 00:30", 3, 31,
            { { rome(2024, 3, 31, 23, 30), rome(2024, 4, 1, 0, 30) } }, 1800 },
        // 27 October: the clocks go back at 03:00 (a 25-hour day).
        { "autumn night, first day", 10, 26, { { rome(2024, 10, 26, 23), rome(2024, 10, 27, 1) } },
            3600 },
        { "autumn night, second day", 10, 27, { { rome(2024, 10, 26, 23), rome(2024, 10, 27, 1) } },
            3600 },
        { "autumn day whole", 10, 27, { { rome(2024, 10, 26, 20), rome(2024, 10, 28, 4) } },
            25 * 3600 },
    };
    // Now lies after the last run of the table, so only the day and the runs' own dates can bound
    // a duration.
    setNow(rome(2024, 11, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunList runs;
        for (const auto& [start, end] : c.runs)
            runs.push_back(makeRun(taskA, start, end));
        // Exact comparison of doubles works here because durations come out as whole seconds.
        EXPECT_EQ(groupOf(c.month, c.day, runs)->duration(), c.expected);
    }
}

TEST_F(RunGroupTest, ARunningRunCountsUpToNow)
{
    setNow(rome(2024, 3, 2, 10, 0, 10));
    // The stored end equals the start, so any length found has to come from the current time and
    // not from the end date.
    auto running = makeRun(taskA, rome(2024, 3, 2, 10, 0, 0.2), rome(2024, 3, 2, 10, 0, 0.2));
    running->setIsRunning(true);
    auto group = groupOf(3, 2, { running });
    EXPECT_EQ(group->runningRun(), running);
    EXPECT_EQ(group->duration(), 10); // 9.8 s, rounded up
    // The group is asked again without being rebuilt: 3599.8 s round up to 3600.
    setNow(rome(2024, 3, 2, 11));
    EXPECT_EQ(group->duration(), 3600);

    // Past midnight it stops at the end of the day, and the next day counts from midnight.
    setNow(rome(2024, 3, 3, 0, 30));
    // From 10:00:00.2 to midnight there are 50399.8 s, rounded up to 14 hours. The half hour that
    // has passed since midnight goes only to the group of the 3rd.
    EXPECT_EQ(group->duration(), 14 * 3600);
    EXPECT_EQ(groupOf(3, 3, { running })->duration(), 1800);

    // A group whose runs have all finished has no running run, and the answer is null.
    EXPECT_EQ(groupOf(3, 2, { runOn(2, 8, 0, 9, 0) })->runningRun(), nullptr);
}

TEST_F(RunGroupTest, AcceptsUsesTheTaskAndTheFixedWindow)
{
    // A group with a task takes runs of that task alone and turns away runs without one; a group
    // with no task takes both.
    auto ofTask = groupOf(3, 2, {}, taskA);
    auto anyTask = groupOf(3, 2);
    auto runA = runOn(2, 9, 0, 10, 0, taskA);
    auto runB = runOn(2, 9, 0, 10, 0, taskB);
    auto orphan = runOn(2, 11, 0, 12, 0);
    // The task is removed here because runOn would turn a null argument into taskA.
    orphan->setTask(nullptr);
    EXPECT_TRUE(ofTask->accepts(*runA));
    EXPECT_FALSE(ofTask->accepts(*runB));
    EXPECT_FALSE(ofTask->accepts(*orphan));
    EXPECT_TRUE(anyTask->accepts(*runB));
    EXPECT_TRUE(anyTask->accepts(*orphan));
    // Ending exactly at the group's date touches its window.
    EXPECT_TRUE(anyTask->accepts(*runOn(1, 23, 0, 0, 0, taskA, 2)));
    // One minute short of midnight is enough to miss the day; the run before it, ending on the
    // stroke of midnight, is still taken.
    EXPECT_FALSE(anyTask->accepts(*runOn(1, 22, 0, 23, 59, taskA)));
    // The kind does not matter.
    auto pause = runOn(2, 13, 0, 13, 10);
    pause->setKind(QStringLiteral("break"));
    EXPECT_TRUE(anyTask->accepts(*pause));

    // On the 23-hour day the 86400 s window reaches 01:00 of the next day.
    auto spring = groupOf(3, 31);
    // This run starts after the calendar day has ended and is accepted all the same. Duration cuts
    // at the calendar midnight instead, so what a group accepts and what it counts can differ on
    // such a day.
    EXPECT_TRUE(spring->accepts(*makeRun(taskA, rome(2024, 4, 1, 0, 30), rome(2024, 4, 1, 0, 50))));
    EXPECT_FALSE(spring->accepts(*makeRun(taskA, rome(2024, 4, 1, 1, 30), rome(2024, 4, 1, 2))));
    // The far edge belongs to the window: midnight on 31 March plus 86400 s is 01:00 on 1 April,
    // so an interval starting then still touches it and one starting a second later does not.
    EXPECT_TRUE(
        groupDayIntersects(*spring, DateInterval(rome(2024, 4, 1, 1), rome(2024, 4, 1, 2))));
    EXPECT_FALSE(
        groupDayIntersects(*spring, DateInterval(rome(2024, 4, 1, 1, 0, 1), rome(2024, 4, 1, 2))));
}

TEST_F(RunGroupTest, InsertionPositionsAndRefusals)
{
    auto nine = runOn(2, 9, 0, 10, 0);
    auto eleven = runOn(2, 11, 0, 12, 0);
    auto group = groupOf(3, 2, { nine, eleven });
    auto between = runOn(2, 10, 15, 10, 45);
    auto later = runOn(2, 12, 30, 13, 0);
    // The index is the place the new run would take in the list, so 1 puts it between the two runs
    // already there.
    EXPECT_EQ(group->insertionIndex(*between), 1);
    // Later than every run: the first run starts before its end, so position 0.
    EXPECT_EQ(group->insertionIndex(*later), 0);

    // An empty optional means success. Adding the same run again is refused, and so is a run of
    // another day; the size of 3 afterwards shows that a refusal leaves the list as it was.
    EXPECT_EQ(group->add(between), std::nullopt);
    EXPECT_EQ(group->runList(), (RunList { nine, between, eleven }));
    EXPECT_EQ(group->add(between), RunGroupError::addError);
    EXPECT_EQ(group->add(runOn(5, 9, 0, 10, 0)), RunGroupError::addError);
    EXPECT_EQ(group->runList().size(), 3u);

    auto empty = groupOf(3, 2);
    // Without runs there is no position to insert at, so add refuses even a run of the right day.
    // The first runs of a group have to come through the constructor or setRuns.
    EXPECT_EQ(empty->insertionIndex(*between), std::nullopt);
    EXPECT_EQ(empty->add(between), RunGroupError::addError);
    EXPECT_TRUE(empty->runList().empty());
}

TEST_F(RunGroupTest, MembershipFollowsTheRunsDay)
{
    auto run = runOn(2, 9, 0, 10, 0);
    auto group = groupOf(3, 2, { run });
    // Membership is current when being in the list and being accepted agree, whether both are true
    // or both false.
    EXPECT_TRUE(group->membershipIsCurrent(*run));
    // The group is not told of the move: the run stays in its list while its dates now lie on the
    // 5th, so the two no longer agree.
    run->setStartDate(rome(2024, 3, 5, 9));
    run->setEndDate(rome(2024, 3, 5, 10));
    EXPECT_FALSE(group->membershipIsCurrent(*run));
    group->setRuns({});
    // The run is now neither listed nor accepted, which counts as current. The run made next is
    // accepted but not listed, which does not.
    EXPECT_TRUE(group->membershipIsCurrent(*run));
    auto accepted = runOn(2, 11, 0, 12, 0);
    EXPECT_FALSE(group->membershipIsCurrent(*accepted));
}

TEST_F(RunGroupTest, RunMatchesDay)
{
    auto lateWork = runOn(2, 22, 0, 0, 0, taskA, 3);
    auto pause = runOn(2, 9, 0, 9, 30);
    pause->setKind(QStringLiteral("break"));
    // The last argument may be any moment of the day asked about, here 15:00. The run ends at the
    // midnight that begins the 3rd, and that touch is enough to match the 3rd but not the 4th.
    EXPECT_TRUE(runMatchesDay(*lateWork, std::nullopt, rome(2024, 3, 2, 15)));
    EXPECT_TRUE(runMatchesDay(*lateWork, std::nullopt, rome(2024, 3, 3, 15)));
    EXPECT_FALSE(runMatchesDay(*lateWork, std::nullopt, rome(2024, 3, 4, 15)));
    // With no mode given, work and break runs both match; with one given, the run's kind has to
    // agree as well as the day.
    EXPECT_FALSE(runMatchesDay(*lateWork, Mode::Break, rome(2024, 3, 2, 15)));
    EXPECT_TRUE(runMatchesDay(*lateWork, Mode::Work, rome(2024, 3, 2, 15)));
    EXPECT_TRUE(runMatchesDay(*pause, std::nullopt, rome(2024, 3, 2)));
    EXPECT_TRUE(runMatchesDay(*pause, Mode::Break, rome(2024, 3, 2)));

    setNow(rome(2024, 3, 10, 12));
    // The stored end is still 09:00 on the 8th. Being marked as running is what stretches the run
    // to now, noon on the 10th, so it matches the days in between and stops before the 11th.
    auto running = runOn(8, 9, 0, 9, 0);
    running->setIsRunning(true);
    for (int day : { 8, 9, 10 })
        EXPECT_TRUE(runMatchesDay(*running, std::nullopt, rome(2024, 3, day, 5))) << day;
    EXPECT_FALSE(runMatchesDay(*running, std::nullopt, rome(2024, 3, 11, 5)));
    EXPECT_FALSE(runMatchesDay(*running, std::nullopt, rome(2024, 3, 7, 5)));
}

TEST_F(RunGroupTest, AppendToDayGroups)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<int, int, int, int>> runs; // day, start hour, end day, end hour
        std::vector<std::pair<int, std::vector<int>>> groups; // day and positions of its runs
    };
    // In the case out of day order, the last run opens a second group for the 3rd instead of
    // joining the earlier one, because the group of the 4th has come in between. One group per day
    // therefore needs runs appended in day order. A run from the 4th at 22:00 to the 6th at 01:00
    // gets groups for the 4th and 5th and none for the 6th.
    const std::vector<Case> cases = {
        { "a run over midnight opens the next day's group", { { 2, 23, 3, 1 }, { 3, 9, 3, 10 } },
            { { 2, { 0 } }, { 3, { 0, 1 } } } },
        { "out of day order", { { 3, 9, 3, 10 }, { 4, 9, 4, 10 }, { 3, 11, 3, 12 } },
            { { 3, { 0 } }, { 4, { 1 } }, { 3, { 2 } } } },
        { "ending exactly at midnight", { { 2, 22, 3, 0 } }, { { 2, { 0 } }, { 3, { 0 } } } },
        { "over two midnights: the next day only", { { 4, 22, 6, 1 } },
            { { 4, { 0 } }, { 5, { 0 } } } },
        { "over the spring night", { { 30, 23, 31, 1 }, { 31, 3, 31, 4 } },
            { { 30, { 0 } }, { 31, { 0, 1 } } } },
        { "same day", { { 2, 8, 2, 9 }, { 2, 10, 2, 11 } }, { { 2, { 0, 1 } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunList runs;
        RunGroupList groups;
        // The same list is handed to each append, so every call builds on the groups left by the
        // calls before it.
        for (const auto& [day, h1, endDay, h2] : c.runs) {
            runs.push_back(makeRun(taskA, rome(2024, 3, day, h1), rome(2024, 3, endDay, h2)));
            appendToDayGroups(groups, runs.back(), taskA, Mode::Work);
        }
        // This has to stop the test on failure, since the loop below uses one index for both
        // lists.
        ASSERT_EQ(groups.size(), c.groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i]->date(), rome(2024, 3, c.groups[i].first)) << i;
            RunList expected;
            for (int position : c.groups[i].second)
                expected.push_back(runs[position]);
            EXPECT_EQ(groups[i]->runList(), expected) << i;
            EXPECT_EQ(groups[i]->task(), taskA);
            EXPECT_EQ(groups[i]->mode(), Mode::Work);
        }
    }
}

TEST_F(RunGroupTest, ARunningRunNeverOpensTheNextDay)
{
    // It is 02:00 on the 3rd and the run began at 23:00 on the 2nd. A finished run over those
    // hours would also open the 3rd.
    setNow(rome(2024, 3, 3, 2));
    auto running = runOn(2, 23, 0, 23, 0);
    running->setIsRunning(true);
    RunGroupList groups;
    appendToDayGroups(groups, running, nullptr, std::nullopt);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->date(), rome(2024, 3, 2));
    EXPECT_EQ(groups[0]->task(), nullptr);
    EXPECT_EQ(groups[0]->mode(), std::nullopt);

    // Without a start it counts as starting now.
    auto undated = runOn(3, 1, 0, 1, 30);
    // The end stays at 01:30, before the 02:00 that now stands in for the start, and the run still
    // opens the group of the 3rd.
    undated->setStartDate(std::nullopt);
    appendToDayGroups(groups, undated, nullptr, std::nullopt);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1]->date(), rome(2024, 3, 3));
}

TEST_F(RunGroupTest, RunOverMidnightInTwoGroupsWithSplitDurations)
{
    setNow(rome(2024, 11, 1));
    // An ordinary night, the one before the spring change and the one before the autumn change.
    // The clocks change after 01:00, so each run has one hour before midnight and 3600.4 s after
    // it, which rounds up to 3601.
    const std::pair<int, int> nights[] = { { 3, 2 }, { 3, 30 }, { 10, 26 } };
    for (const auto& [month, day] : nights) {
        SCOPED_TRACE(day);
        auto run
            = makeRun(taskA, rome(2024, month, day, 23), rome(2024, month, day + 1, 1, 0, 0.4));
        RunGroupList groups;
        appendToDayGroups(groups, run, taskA, std::nullopt);
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0]->duration(), 3600);
        EXPECT_EQ(groups[1]->duration(), 3601);
        EXPECT_EQ(groups[1]->date(), rome(2024, month, day + 1));
    }
}
} // namespace
