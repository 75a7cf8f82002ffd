// The day dial's list of day groups and its selection: where the selection goes when a new
// list comes, stepping between the days, the observer, and the navigator's menu items.
#include "DialTestSupport.h"

#include "editors/DayDialTexts.h"
#include "editors/RunGroupsController.h"

#include <gtest/gtest.h>

namespace {

// The selection moves by the change in count, which keeps its distance from the newest day: index
// 1 of three becomes 1 + 1 = 2 of four. Where the shifted index falls outside the list, as 0 - 1 =
// -1 does, or nothing was selected, the last day is taken.
TEST(RunGroupsControllerRule, ANewListKeepsTheSelectionAsFarFromTheEnd)
{
    struct Case {
        const char* label;
        std::optional<int> selection;
        int previousCount; // 0: the first list
        int newCount;
        int index;
    };
    for (const Case& c : std::vector<Case> {
             { "a first list of three selects the last", std::nullopt, 0, 3, 2 },
             { "second of three, then four: the third", 1, 3, 4, 2 },
             { "second of three, then two: the first", 1, 3, 2, 0 },
             { "first of three, then two: the last", 0, 3, 2, 1 },
             { "last of three, then three: the last", 2, 3, 3, 2 },
             { "no selection: the last", std::nullopt, 3, 5, 4 },
             { "a first list of one", std::nullopt, 0, 1, 0 },
         }) {
        // A first list has no earlier one to be measured against, so its shift is 0 rather than
        // its whole count.
        const int shift = c.previousCount ? c.newCount - c.previousCount : 0;
        EXPECT_EQ(RunGroupsController::indexAfterNewList(c.selection, shift, c.newCount), c.index)
            << c.label;
    }
}

// Empty groups one day apart, oldest first. Each call makes new objects, so two lists with equal
// dates still hold different groups.
RunGroupList days(int count)
{
    RunGroupList groups;
    for (int i = 0; i < count; ++i)
        groups.push_back(std::make_shared<RunGroup>(1'700'000'000.0 + i * 86400.0, RunList {}));
    return groups;
}

TEST(RunGroupsControllerRule, StepsBetweenTheDaysAndTellsEachChangeOnce)
{
    RunGroupsController controller;
    int changes = 0;
    controller.setSelectionObserver([&changes] { ++changes; });
    const RunGroupList groups = days(3);
    // setContent does not choose a day by itself; the selection stays empty until an index is set.
    controller.setContent(groups);
    EXPECT_EQ(changes, 0) << "nothing was selected, nothing is";
    controller.setSelectionIndex(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.selectedObject(), groups[1]);
    EXPECT_TRUE(controller.canSelectPrevious());
    EXPECT_TRUE(controller.canSelectNext());
    controller.setSelectionIndex(1);
    EXPECT_EQ(changes, 1) << "the same selection is no change";
    controller.selectNext();
    EXPECT_EQ(controller.selectionIndex(), 2);
    EXPECT_FALSE(controller.canSelectNext());
    // Already on the last day, so this step does nothing and the observer stays silent: the count
    // of 2 comes from the step before.
    controller.selectNext();
    EXPECT_EQ(changes, 2);
    controller.selectPrevious();
    controller.selectPrevious();
    EXPECT_EQ(controller.selectionIndex(), 0);
    EXPECT_FALSE(controller.canSelectPrevious());
    EXPECT_EQ(changes, 4);
    // New groups at the same index are a change of the selected group.
    controller.setContent(days(3));
    EXPECT_EQ(changes, 5);
    // An empty list clears the selection, and an index outside the list, like 7 below, leaves it
    // empty.
    controller.setContent(RunGroupList {});
    EXPECT_EQ(controller.selectionIndex(), std::nullopt);
    controller.setSelectionIndex(7);
    EXPECT_EQ(controller.selectionIndex(), std::nullopt);
}

class NavigationItemsTest : public DialTest { };

// Groups run from the oldest day to the newest, while each menu walks away from the selected day,
// so the back menu counts down. The selected day, index 2, appears in neither menu.
TEST_F(NavigationItemsTest, TheMenusListTheDaysNearestFirstWithTheirDuration)
{
    // The titles hold a date and a duration in words, so language and locale are fixed here; the
    // default locale is global to the program and is put back at the end.
    Localization::setLanguage(QStringLiteral("en"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The last argument of at() counts days from 2 January 2024: -3 is 30 December. One session on
    // each of four days gives four groups.
    work(task, at(9, 0, -3), at(10, 5, -3));
    work(task, at(9, 0, -2), at(9, 30, -2));
    work(task, at(9, 0, -1), at(9, 1, -1));
    work(task, at(9), at(11));
    const RunGroupList groups = groupsOf(task);
    ASSERT_EQ(groups.size(), 4u);
    const auto back = navigationItems(groups, 2, NavigationDirection::back);
    ASSERT_EQ(back.size(), 2u);
    // groupIndex is the position in the whole list, not in the menu: the first item back from 2 is
    // group 1.
    EXPECT_EQ(back[0].groupIndex, 1);
    EXPECT_EQ(back[1].groupIndex, 0);
    EXPECT_EQ(back[0].title, QStringLiteral("31 Dec 2023 (30m)"));
    EXPECT_EQ(back[1].title, QStringLiteral("30 Dec 2023 (1h 5m)"));
    const auto forward = navigationItems(groups, 2, NavigationDirection::forward);
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_EQ(forward[0].groupIndex, 3);
    EXPECT_EQ(forward[0].title, QStringLiteral("2 Jan 2024 (2h)"));
    EXPECT_TRUE(navigationItems(groups, 3, NavigationDirection::forward).empty());
    EXPECT_TRUE(navigationItems(groups, std::nullopt, NavigationDirection::back).empty());
    // An empty day has no time: "0 min".
    const RunGroup empty(at(0), {}, task, std::nullopt);
    EXPECT_EQ(navigationItemTitle(empty), QStringLiteral("2 Jan 2024 (0 min)"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
