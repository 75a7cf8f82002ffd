// The neighbour rules over every run, read through the indexes: the same answers as the rules
// over the list of every run, for every kind of run and with unsaved changes, while reading
// only the runs near the one asked about.
#include "StoreTestSupport.h"

#include "store/RunNeighbours.h"
#include "store/RunsManager.h"

#include <random>

namespace {

class RunNeighboursTest : public StoreTest {
protected:
    // Counts the run objects the context holds, which serves as a measure of how many runs a query
    // has read.
    std::size_t registeredRuns()
    {
        return context().registeredCount(*context().model().entity(QStringLiteral("TavrinRun")));
    }
    // The expected answers come from the rules applied to a full list, so this loads every run and
    // cannot be used where the number of runs read is being checked. Both sides use a gap of half
    // a second.
    void expectSameAsTheRulesOverEveryRun(const char* when)
    {
        const RunList all = TavrinRun::fetchAll(context());
        for (const auto& run : all) {
            // The result is checked as well because an empty answer could mean either no neighbour
            // or a failed read.
            StoreResult error;
            EXPECT_EQ(RunNeighbours::minimumStartDate(context(), *run, 0.5, &error),
                RunsManager::minimumStartDate(all, *run, 0.5))
                << when << ", run " << run->rowId();
            EXPECT_TRUE(error.ok);
            EXPECT_EQ(RunNeighbours::maximumEndDate(context(), *run, 0.5, &error),
                RunsManager::maximumEndDate(all, *run, 0.5))
                << when << ", run " << run->rowId();
            EXPECT_TRUE(error.ok);
        }
    }
    // 22 July 2023, 04:26:40 UTC.
    static constexpr Date base = 1'690'000'000.0;
};

} // namespace

// Runs of every kind over two months, with gaps of days, long runs, open, reversed, running
// and start-less ones; then unsaved edits, inserts and deletes.
TEST_F(RunNeighboursTest, AnswersAsTheRulesOverEveryRun)
{
    // A fixed seed keeps the mixture of runs the same each time.
    std::mt19937 random(24);
    auto uniform = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    auto task = makeTask(QStringLiteral("Task"));
    Date at = base;
    for (int i = 0; i < 240; ++i) {
        // About one step in twenty leaves a gap of two to nine days, so some neighbours are far
        // away; the others leave ten minutes to two hours.
        at += uniform(0, 1) < 0.05 ? uniform(2, 9) * 86400 : uniform(600, 7200);
        double length = uniform(300, 5400);
        const double kind = uniform(0, 1);
        if (kind < 0.04)
            length = uniform(9, 40) * 3600; // long
        auto run = makeRun(task, at, at + length);
        if (kind >= 0.04 && kind < 0.08)
            run->setEndDate(at - uniform(10, 90'000)); // ends before it starts
        else if (kind < 0.11)
            run->setEndDate(std::nullopt);
        else if (kind < 0.13)
            run->setStartDate(std::nullopt);
        else if (kind < 0.15)
            run->setIsRunning(true);
        else if (kind < 0.16)
            run->setEndDate(Dates::distantFuture);
        // The next run starts after the planned length of this one, even where its end was changed
        // above.
        at += std::max(0.0, length);
    }
    // Saving and reopening makes the first comparison start from stored rows instead of the
    // objects just made.
    save();
    reopen();
    expectSameAsTheRulesOverEveryRun("stored");

    // The runs are fetched anew after the reopening, and the edits below work on these objects.
    RunList all = TavrinRun::fetchAll(context());
    for (int i = 0; i < 12; ++i) {
        const auto& run = all[std::size_t(random() % all.size())];
        const Date start = base + uniform(0, at - base);
        // The new start can fall anywhere in the whole span, so an edited run usually gets other
        // neighbours than its stored row would suggest.
        run->setStartDate(start);
        run->setEndDate(start + uniform(60, 20'000));
    }
    // Nothing is saved from here on, so the indexed answers have to take account of the pending
    // changes.
    for (int i = 0; i < 8; ++i) {
        const Date start = base + uniform(0, at - base);
        makeRun(TavrinTask::fetchAll(context()).front(), start, start + uniform(60, 4000));
    }
    for (int i = 0; i < 8; ++i)
        context().deleteObject(all[std::size_t(random() % all.size())]);
    expectSameAsTheRulesOverEveryRun("with unsaved changes");
}

TEST_F(RunNeighboursTest, TheFirstAndTheLastRunHaveNoNeighbourOnTheirOpenSide)
{
    auto task = makeTask(QStringLiteral("Task"));
    auto first = makeRun(task, base, base + 600);
    // The two runs are 400 days apart with nothing in between, so a search that gave up after some
    // distance would miss the neighbour. The limits are the other run's near edge moved by the
    // gap: 600 s plus 0.5, and the later start less 0.5.
    auto last = makeRun(task, base + 400 * 86400, base + 400 * 86400 + 600);
    save();
    EXPECT_EQ(RunNeighbours::minimumStartDate(context(), *first, 0.5), std::nullopt);
    EXPECT_EQ(RunNeighbours::maximumEndDate(context(), *first, 0.5), base + 400 * 86400 - 0.5);
    EXPECT_EQ(RunNeighbours::minimumStartDate(context(), *last, 0.5), base + 600.5);
    EXPECT_EQ(RunNeighbours::maximumEndDate(context(), *last, 0.5), std::nullopt);
}

TEST_F(RunNeighboursTest, ReadsOnlyTheRunsNearTheOneAskedAbout)
{
    auto task = makeTask(QStringLiteral("Task"));
    // Each run fills the first half of its hour, which leaves a free half hour between neighbours.
    for (int i = 0; i < 2000; ++i)
        makeRun(task, base + i * 3600.0, base + i * 3600.0 + 1800);
    save();
    reopen();
    // A window of ten seconds inside run 1000 meets no other run, so the one asked about is
    // fetched without loading its neighbours.
    const auto runs = TavrinRun::fetchMeeting(
        context(), DateInterval(base + 1000 * 3600.0 + 10, base + 1000 * 3600.0 + 20));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(RunNeighbours::minimumStartDate(context(), *runs.front(), 0.5),
        base + 999 * 3600.0 + 1800.5);
    EXPECT_EQ(
        RunNeighbours::maximumEndDate(context(), *runs.front(), 0.5), base + 1001 * 3600.0 - 0.5);
    // The count includes the run fetched above and whatever both queries read, out of 2000 stored.
    EXPECT_LT(registeredRuns(), 20u);
}
