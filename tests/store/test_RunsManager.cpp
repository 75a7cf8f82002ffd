/*
 * Checks the limits that neighbouring runs put on moving or stretching a run, the search for a run
 * meeting an interval, and the sort by latest end. RunsManager works on whatever runs() returns,
 * so each test fills the holder's list before asking. An earlier neighbour's end plus the gap
 * bounds the start, and a later neighbour's start less the gap bounds the end; no neighbour on a
 * side means no limit there.
 */
#include "store/RunsManager.h"

#include "RomeStoreTest.h"

#include <gtest/gtest.h>

namespace {
// A plain holder of runs, as the log or the dial would be.
class ListHolder : public RunsManager {
public:
    // Public so that a test can swap the runs between two questions to the same holder.
    RunList list;
    RunList runs() const override { return list; }
};

class RunsManagerTest : public RomeStoreTest {
protected:
    // All runs lie on 2 March 2024, so only the times are given, and a run made here cannot pass
    // midnight.
    std::shared_ptr<TavrinRun> run(
        int h1, int m1, int h2, int m2, const QString& kind = QStringLiteral("work"))
    {
        return makeRun(task, rome(2024, 3, 2, h1, m1), rome(2024, 3, 2, h2, m2), kind);
    }
    void SetUp() override
    {
        RomeStoreTest::SetUp();
        task = makeTask(QStringLiteral("A"), 1);
    }

    std::shared_ptr<TavrinTask> task;
    ListHolder holder;
};

TEST_F(RunsManagerTest, NeighboursLimitAMovedRunLessTheGap)
{
    auto r = run(10, 15, 10, 45);
    holder.list = { run(9, 0, 10, 0), r, run(11, 0, 12, 0) };
    EXPECT_EQ(holder.runGap(), 0.5);
    EXPECT_EQ(holder.minimumStartDate(*r), rome(2024, 3, 2, 10, 0, 0.5));
    EXPECT_EQ(holder.maximumEndDate(*r), rome(2024, 3, 2, 10, 59, 59.5));
}

TEST_F(RunsManagerTest, WhatLimitsARun)
{
    // The function others receives the run under test so that a case can list it again. An empty
    // prepare leaves the run as made, and an empty limit means unbounded.
    struct Case {
        const char* name;
        std::function<RunList(const std::shared_ptr<TavrinRun>& r)> others;
        std::function<void(TavrinRun& r)> prepare;
        std::optional<Date> minimum;
        std::optional<Date> maximum;
    };
    const Date start = rome(2024, 3, 2, 10, 15);
    // The overlapping neighbour, 10:00 to 10:30, starts before 10:15 and ends after it, so it lies
    // on neither side. A neighbour ending exactly at 10:15 does count as earlier, which puts the
    // earliest start half a second after the present one.
    const std::vector<Case> cases = {
        { "alone", [](const auto&) { return RunList {}; }, nullptr, std::nullopt, std::nullopt },
        { "overlapping neighbour limits neither side",
            [this](const auto&) { return RunList { run(10, 0, 10, 30) }; }, nullptr, std::nullopt,
            std::nullopt },
        { "running run: no latest end",
            [this](const auto&) {
                return RunList { run(9, 0, 10, 0), run(11, 0, 12, 0) };
            },
            [](TavrinRun& r) { r.setIsRunning(true); }, rome(2024, 3, 2, 10, 0, 0.5),
            std::nullopt },
        { "a neighbour ending exactly at the start",
            [this](const auto&) { return RunList { run(9, 0, 10, 15) }; }, nullptr, start + 0.5,
            std::nullopt },
        { "a running neighbour never limits the start, its start limits the end",
            [this](const auto&) {
                auto running = run(11, 0, 11, 0);
                running->setIsRunning(true);
                return RunList { running };
            },
            nullptr, std::nullopt, rome(2024, 3, 2, 10, 59, 59.5) },
        { "the same run twice is still the run itself",
            [](const auto& r) {
                return RunList { r, r };
            },
            nullptr, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run(10, 15, 10, 45);
        // Done before the limits are asked for, since a running run gets no latest end even with a
        // neighbour at 11:00.
        if (c.prepare)
            c.prepare(*r);
        holder.list = c.others(r);
        // The run is part of its own list, as it would be in real use, and must not limit itself.
        holder.list.push_back(r);
        EXPECT_EQ(holder.minimumStartDate(*r), c.minimum);
        EXPECT_EQ(holder.maximumEndDate(*r), c.maximum);
        // The static form, called without a gap, has to agree with the holder's own.
        EXPECT_EQ(RunsManager::minimumStartDate(holder.list, *r), c.minimum);
    }
}

TEST_F(RunsManagerTest, FirstRunMeetingAnInterval)
{
    auto early = run(9, 0, 10, 0);
    auto late = run(11, 0, 12, 0);
    holder.list = { early, late };
    // Ends exactly at the later run's start: touching counts.
    EXPECT_EQ(holder.firstRun(DateInterval(rome(2024, 3, 2, 10, 30), rome(2024, 3, 2, 11))), late);
    EXPECT_EQ(holder.firstRun(DateInterval(rome(2024, 3, 2, 8), rome(2024, 3, 2, 13))), early);
    // The interval lies in the free hour and stays a minute away from both runs.
    EXPECT_EQ(
        holder.firstRun(DateInterval(rome(2024, 3, 2, 10, 1), rome(2024, 3, 2, 10, 59))), nullptr);

    // A running run reaches into the future; a reversed one spans its start only.
    auto running = run(16, 0, 16, 0);
    running->setIsRunning(true);
    // It starts at 15:00 and ends at 14:00. The hour between is not covered, while an interval of
    // no length at 15:00 still meets it.
    auto reversed = run(15, 0, 14, 0);
    holder.list = { reversed, running };
    EXPECT_EQ(holder.firstRun(DateInterval(rome(2024, 3, 5), rome(2024, 3, 6))), running);
    EXPECT_EQ(
        holder.firstRun(DateInterval(rome(2024, 3, 2, 14, 30), rome(2024, 3, 2, 14, 40))), nullptr);
    EXPECT_EQ(holder.firstRun(DateInterval(rome(2024, 3, 2, 15), rome(2024, 3, 2, 15))), reversed);
}

TEST_F(RunsManagerTest, SortByEndDescendingIsStableWithRunningFirst)
{
    auto a = run(9, 0, 10, 0);
    auto b = run(8, 0, 11, 0);
    auto c = run(9, 30, 11, 0);
    auto running = run(12, 0, 12, 0);
    running->setIsRunning(true);
    auto open = run(7, 0, 7, 0);
    open->setEndDate(std::nullopt);
    RunList list { a, b, running, c, open };
    // The running and open runs come first in the order given, whatever their stored dates. Then b
    // and c, both ending at 11:00, keep their order, which simply reversing an ascending sort
    // would not ensure.
    sortRunsByEndDescending(list);
    EXPECT_EQ(list, (RunList { running, open, b, c, a }));
}
} // namespace
