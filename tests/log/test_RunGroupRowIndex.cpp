// The flat rows of a log's day groups: day rows and session rows, places and sections, and the
// first listing of a session that two days list.
#include "log/RunGroupRowIndex.h"

#include "../store/StoreTestSupport.h"

#include "store/TavrinRun.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Builds groups by hand, so a session can be put under any day whatever its own times say. The
// tests use this to list one session twice.
class RunGroupRowIndexTest : public StoreTest {
protected:
    std::shared_ptr<TavrinRun> run(double start) { return makeRun(nullptr, start, start + 60); }
    std::shared_ptr<RunGroup> group(Date day, RunList runs)
    {
        return std::make_shared<RunGroup>(day, std::move(runs));
    }
};

// Counting the day rows, the flat order is day 0, a, b, day 1, c. Going from row to place and from
// place to row must agree on it.
TEST_F(RunGroupRowIndexTest, GroupsOfTwoAndOneGiveFiveRows)
{
    const auto a = run(100);
    const auto b = run(200);
    const auto c = run(90000);
    const RunGroupRowIndex index({ group(0, { a, b }), group(86400, { c }) });
    ASSERT_EQ(index.numberOfRows(), 5);
    EXPECT_EQ(index.groupRowIndexes(), (std::vector<int> { 0, 3 }));

    struct Case {
        int row;
        // An item of -1 stands for the day row itself; sessions count from 0 within their group.
        std::optional<RunIndexPath> path;
        int section;
        bool groupRow;
        std::shared_ptr<TavrinRun> run;
    };
    // Rows -1 and 5 lie just outside the list. They have no place and no session, yet sectionIndex
    // still answers, with the nearest section: 0 before the start and 1 past the end.
    const Case cases[] = {
        { -1, std::nullopt, 0, false, nullptr },
        { 0, RunIndexPath { 0, -1 }, 0, true, nullptr },
        { 1, RunIndexPath { 0, 0 }, 0, false, a },
        { 2, RunIndexPath { 0, 1 }, 0, false, b },
        { 3, RunIndexPath { 1, -1 }, 1, true, nullptr },
        { 4, RunIndexPath { 1, 0 }, 1, false, c },
        { 5, std::nullopt, 1, false, nullptr },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        EXPECT_EQ(index.indexPath(k.row), k.path);
        EXPECT_EQ(index.sectionIndex(k.row), k.section);
        EXPECT_EQ(index.isGroupRow(k.row), k.groupRow);
        EXPECT_EQ(index.run(k.row), k.run);
    }
    EXPECT_EQ(index.row(*a), 1);
    EXPECT_EQ(index.row(*c), 4);
    EXPECT_EQ(index.row(RunIndexPath { 1, -1 }), 3);
    // A place outside the groups gives an empty answer, and so do an item past the end of its
    // group and a negative section. Callers may ask first and test the result.
    EXPECT_EQ(index.row(RunIndexPath { 2, 0 }), std::nullopt);
    EXPECT_EQ(index.run(RunIndexPath { 0, 2 }), nullptr);
    EXPECT_EQ(index.run(RunIndexPath { -1, 0 }), nullptr);
    EXPECT_EQ(index.group(1)->runList().front(), c);
    EXPECT_EQ(index.group(2), nullptr);
}

// Rows are day, late, day, late, early. Going from session to row can give one answer only, and it
// is the first, row 1; going from row to session still finds `late` at row 3. So row(*run(3)) is
// 1, not 3, and a row number must not be recovered through its session.
TEST_F(RunGroupRowIndexTest, ASessionListedUnderTwoDaysAnswersWithItsFirstListing)
{
    const auto late = run(80000);
    const auto early = run(90000);
    const RunGroupRowIndex index({ group(0, { late }), group(86400, { late, early }) });
    EXPECT_EQ(index.indexPath(*late), (RunIndexPath { 0, 0 }));
    EXPECT_EQ(index.row(*late), 1);
    EXPECT_EQ(index.run(3), late) << "the second listing is a row of its own";
    EXPECT_EQ(index.row(*early), 4);
    const auto absent = run(5);
    EXPECT_EQ(index.indexPath(*absent), std::nullopt);
    EXPECT_EQ(index.row(*absent), std::nullopt);
}

// With no groups, sectionIndex still returns 0, so the number alone doesn't prove that a section
// exists. A group without sessions keeps its day row, which puts the next day at row 1 and its
// session at row 2.
TEST_F(RunGroupRowIndexTest, AnEmptyGroupHasItsDayRowAndNoGroupsNoRows)
{
    const RunGroupRowIndex none;
    EXPECT_EQ(none.numberOfRows(), 0);
    EXPECT_EQ(none.sectionIndex(3), 0);
    EXPECT_EQ(none.indexPath(0), std::nullopt);

    const auto a = run(100);
    const RunGroupRowIndex index({ group(0, {}), group(86400, { a }) });
    EXPECT_EQ(index.numberOfRows(), 3);
    EXPECT_EQ(index.groupRowIndexes(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(index.indexPath(1), (RunIndexPath { 1, -1 }));
    EXPECT_EQ(index.row(*a), 2);
}

} // namespace
