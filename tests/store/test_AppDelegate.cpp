/*
 * Checks how the one application delegate is registered and reached through AppDelegate::shared,
 * and that the double used by other tests behaves as they need. A FakeAppDelegate registers itself
 * when made and brings back the delegate before it when destroyed, so the registration tests open
 * and close scopes and ask who is shared. The tests of the double itself look at its open log
 * views and its record of calls.
 */
#include "store/AppDelegate.h"

#include "FakeAppDelegate.h"
#include "FakeTaskLogView.h"
#include "ModelBuilders.h"

#include <gtest/gtest.h>

TEST(AppDelegateDeathTest, ReachingItWithoutRegistrationStops)
{
    // A delegate left registered by another test would make the death below fail for the wrong
    // reason.
    ASSERT_FALSE(AppDelegate::isRegistered());
    EXPECT_DEATH(AppDelegate::shared(), "Invalid app delegate");
}

TEST(AppDelegateDeathTest, UnregisteringMakesItUnreachableAgain)
{
    FakeAppDelegate app;
    AppDelegate::setShared(nullptr);
    // The statement dies in a child process, so this process goes on and can register app again.
    EXPECT_DEATH(AppDelegate::shared(), "Invalid app delegate");
    AppDelegate::setShared(&app);
}

TEST(AppDelegate, TheRegisteredDelegateIsShared)
{
    FakeAppDelegate app;
    EXPECT_TRUE(AppDelegate::isRegistered());
    EXPECT_EQ(&AppDelegate::shared(), &app);
}

TEST(AppDelegate, ADestroyedDelegateDoesNotStayRegistered)
{
    {
        FakeAppDelegate app;
        // app is registered since its construction; naming it again must not keep it registered
        // after the scope.
        AppDelegate::setShared(&app);
    }
    EXPECT_FALSE(AppDelegate::isRegistered());
}

TEST(AppDelegate, FakeRestoresTheDelegateRegisteredBefore)
{
    FakeAppDelegate outer;
    {
        FakeAppDelegate inner;
        EXPECT_EQ(&AppDelegate::shared(), &inner);
    }
    EXPECT_EQ(&AppDelegate::shared(), &outer);
}

TEST(FakeAppDelegate, FindsTheOpenLogOfATask)
{
    FakeAppDelegate app;
    // The fake compares tasks only, so tasks outside any store will do.
    const auto first = makeDetached<TavrinTask>();
    const auto second = makeDetached<TavrinTask>();
    FakeTaskLogView log(first);
    FakeTaskLogView empty;
    app.addLogView(&empty);
    app.addLogView(&log);

    EXPECT_EQ(app.taskLogWindow(first), &log);
    EXPECT_EQ(app.taskLogWindow(second), nullptr);
    // empty has no task, yet a null task must not find it.
    EXPECT_EQ(app.taskLogWindow(nullptr), nullptr);
    EXPECT_EQ(app.openTaskLogControllers(), (std::vector<TaskLogView*> { &empty, &log }));

    // Closing takes the view out of both answers, but log is a local object, so its calls can
    // still be read.
    app.taskLogWindow(first)->close();
    EXPECT_EQ(app.taskLogWindow(first), nullptr);
    EXPECT_EQ(app.openTaskLogControllers(), std::vector<TaskLogView*> { &empty });
    EXPECT_EQ(log.calls, QStringList { QStringLiteral("close") });
}

TEST(FakeAppDelegate, RecordsCallsInOrder)
{
    FakeAppDelegate app;
    EXPECT_FALSE(app.hasMainWindow());
    app.setHasMainWindow(true);
    EXPECT_TRUE(app.hasMainWindow());

    app.createStatusItem();
    app.updateStatusItem(12.5);
    app.updateStatusItem(std::nullopt);
    app.removeStatusItem();
    app.savePreferences();
    app.presentSessionEnded();
    EXPECT_EQ(app.calls,
        (QStringList { QStringLiteral("createStatusItem"), QStringLiteral("updateStatusItem"),
            QStringLiteral("updateStatusItem"), QStringLiteral("removeStatusItem"),
            QStringLiteral("savePreferences"), QStringLiteral("presentSessionEnded") }));
    // An update without a value counts as well and keeps its place in the list.
    EXPECT_EQ(app.statusItemUpdates, (std::vector<std::optional<double>> { 12.5, std::nullopt }));
    EXPECT_FALSE(app.hasStatusItem());
}
