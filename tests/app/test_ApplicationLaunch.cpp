/*
 * Launches the application in a test and checks what the launch leaves behind: stored settings,
 * tray item, update timer, opened store, menu command and restored active task. The tests on
 * AppTest store the settings they need, call launch(), then read the results through app, Settings
 * and the shared manager. Where a test launches twice, it drops the manager first and the
 * application second, as the fixture's destructor does. The two ResetCommandInsertion tests need
 * no application and work on a bare router and menu model.
 */
#include "test_ApplicationLaunchSupport.h"

#include "app/MainMenu.h"
#include "app/StatusItemTray.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "kit/ValueTransformer.h"
#include "platform/Localization.h"
#include "store/Settings.h"
#include "store/TavrinTask.h"

#include <QAction>

namespace {

// A menu as text: commands by selector, "—" for separators.
QStringList describe(const std::vector<MenuEntry>& entries)
{
    QStringList out;
    for (const MenuEntry& e : entries)
        out << (e.kind == MenuEntry::Kind::Separator ? QStringLiteral("—") : e.selector);
    return out;
}

} // namespace

TEST_F(AppTest, AFirstLaunchWritesTheDefaultsAndRoundsToTheMinimum)
{
    // The fixture has already stored versionCheckURL, and that alone must not end the first
    // launch. If this fails, the values below would prove nothing about the defaults.
    ASSERT_TRUE(Settings::firstLaunch());
    launch();
    EXPECT_FALSE(Settings::firstLaunch());
    EXPECT_TRUE(Settings::autoCheckForUpdates());
    EXPECT_TRUE(Settings::suggestBreakActivities());
    EXPECT_TRUE(Settings::showStatusItem());
    EXPECT_TRUE(Settings::showTotalWorkedTime());
    EXPECT_EQ(Settings::minimumRunTime(), 60);
    // Written false on the first launch, then true as at every launch.
    EXPECT_TRUE(Settings::roundToMinimum());
}

TEST_F(AppTest, AFirstLaunchLeavesExactlyOneIdleTrayItem)
{
    launch();
    ASSERT_NE(app->statusItemTray(), nullptr);
    EXPECT_TRUE(app->hasStatusItem());
    // The count is asked of the class, not of this tray, so a second icon made during the launch
    // would show.
    EXPECT_EQ(StatusItemTray::liveIconCount(), 1);
    EXPECT_EQ(
        app->statusItemTray()->model().imageName(), QStringLiteral("StatusBarButtonImageIdle"));
    EXPECT_EQ(app->statusItemTray()->model().title(), QString());
}

TEST_F(AppTest, EveryLaunchWritesTheMinimumRunTimeAndRoundingWhateverWasStored)
{
    struct Case {
        double minimum;
        bool round;
    };
    // One stored minimum above 60, one equal to it and one below: all three must end as 60 with
    // rounding on.
    for (const Case& c : { Case { 300, false }, Case { 60, true }, Case { 0, false } }) {
        UserDefaults::resetStandard(defaults.dir.path());
        // A stored value here makes this a later launch. It is false because a first launch writes
        // true, so the last check can tell the two apart.
        Settings::setSuggestBreakActivities(false);
        Settings::setMinimumRunTime(c.minimum);
        Settings::setRoundToMinimum(c.round);
        launch();
        EXPECT_EQ(Settings::minimumRunTime(), 60) << c.minimum;
        EXPECT_TRUE(Settings::roundToMinimum()) << c.minimum;
        // Not a first launch: the user's own choice stays.
        EXPECT_FALSE(Settings::suggestBreakActivities());
        // Ends this round's manager and application, in that order, before the next round launches
        // again.
        TavrinManager::replaceShared(nullptr);
        app.reset();
    }
}

TEST_F(AppTest, WithoutShowStatusItemNoTrayItemIsMade)
{
    // Storing this one setting makes the launch a later one, so the defaults are not written and
    // showStatusItem stays unset.
    Settings::setSuggestBreakActivities(true);
    launch();
    EXPECT_FALSE(app->hasStatusItem());
    EXPECT_EQ(StatusItemTray::liveIconCount(), 0);
}

TEST_F(AppTest, TheUpdateTimerFollowsAutoCheckForUpdates)
{
    // Again a later launch: autoCheckForUpdates was never stored, and without it no timer starts.
    Settings::setSuggestBreakActivities(true);
    launch();
    EXPECT_FALSE(app->hasUpdateTimer());

    // Changed while the application runs; the timer has to appear without another launch.
    Settings::setAutoCheckForUpdates(true);
    ASSERT_TRUE(app->hasUpdateTimer());
    EXPECT_EQ(app->versionCheckTimer()->interval(), 60);
    EXPECT_EQ(app->versionCheckTimer()->tolerance(), 6);
    // A second "on" keeps the one timer.
    const auto timer = app->versionCheckTimer();
    Settings::setAutoCheckForUpdates(true);
    EXPECT_EQ(app->versionCheckTimer(), timer);

    // Only a Boolean counts.
    UserDefaults::standard().setString(Settings::Key::autoCheckForUpdates, QStringLiteral("no"));
    // The string replaces the stored true under the same key, yet the timer made for that true
    // goes on.
    EXPECT_TRUE(app->hasUpdateTimer());
    Settings::setAutoCheckForUpdates(false);
    EXPECT_FALSE(app->hasUpdateTimer());
    // The timer was fetched while it ran, so it can still be asked here: it must be stopped, not
    // just let go by the application.
    EXPECT_FALSE(timer->isValid());
}

TEST_F(AppTest, AFirstLaunchStartsTheUpdateTimer)
{
    // Nothing is stored beforehand, so the launch itself writes autoCheckForUpdates as true and
    // must act on it at once.
    launch();
    EXPECT_TRUE(app->hasUpdateTimer());
    // At least one, not exactly one, because the loop is shared with whatever else the launch
    // schedules.
    EXPECT_EQ(clock.loop.activeTimerCount() >= 1, true);
}

TEST_F(AppTest, TheTransformersAreRegisteredUnderTheirNames)
{
    launch();
    EXPECT_NE(ValueTransformer::named(QStringLiteral("NilToEmptyStringValueTransformer")), nullptr);
    EXPECT_NE(ValueTransformer::named(QStringLiteral("ColorValueTransformer")), nullptr);
}

TEST_F(AppTest, TheLaunchOpensTheStoreAndMakesTheManager)
{
    launch();
    EXPECT_TRUE(app->persistentContainer().isLoaded());
    EXPECT_EQ(app->persistentContainer().storePath(),
        storeDir.path() + QStringLiteral("/Velmora.sqlite"));
    // An empty store has no task to restore; TheLaunchRestoresTheActiveTask covers the other case.
    EXPECT_EQ(TavrinManager::shared().activeTask(), nullptr);
}

TEST_F(AppTest, TheResetCommandGoesIntoTheSecondMenu)
{
    launch();
    // Menus count from 0, so items(1) is the second. The layout is the one the five-item test
    // below builds by hand.
    EXPECT_EQ(describe(app->menus().items(1)),
        (QStringList { MainMenu::Command::addTask, MainMenu::Command::performClose,
            QStringLiteral("—"), MainMenu::Command::save, MainMenu::Command::exportTasks,
            MainMenu::Command::importXML, QStringLiteral("resetTaskDescriptions"),
            QStringLiteral("—") }));
    QAction* reset = app->router().action(QStringLiteral("resetTaskDescriptions"));
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->text(), localized("menuResetRecentDescriptions"));
    EXPECT_TRUE(reset->shortcut().isEmpty());
    EXPECT_TRUE(app->router().validate(reset));
}

TEST(ResetCommandInsertion, FiveItemsGetTheSeparatorsAroundTheReset)
{
    ActionRouter router;
    MenuBarModel model(router);
    for (const char* s : { "a", "b", "c", "d", "e", "x" })
        router.addCommand(MenuCommand(QString::fromLatin1(s), QString::fromLatin1(s)));
    auto cmd = [](const char* s) { return MenuEntry::command(QString::fromLatin1(s)); };
    model.setMenus({ MenuEntry::submenu(QStringLiteral("One"), { cmd("x") }),
        MenuEntry::submenu(
            QStringLiteral("Two"), { cmd("a"), cmd("b"), cmd("c"), cmd("d"), cmd("e") }) });
    ASSERT_TRUE(MainMenu::insertResetCommand(router, model, nullptr));
    // The first separator lands at index 2 and moves c, d and e to 3, 4 and 5. The reset follows
    // at 6 and the closing separator at 7, which makes eight entries out of five.
    EXPECT_EQ(describe(model.items(1)),
        (QStringList { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("—"),
            QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
            QStringLiteral("resetTaskDescriptions"), QStringLiteral("—") }));
    EXPECT_EQ(describe(model.items(0)), QStringList { QStringLiteral("x") });
}

TEST(ResetCommandInsertion, WithoutASecondMenuNothingIsInserted)
{
    ActionRouter router;
    MenuBarModel model(router);
    router.addCommand(MenuCommand(QStringLiteral("x"), QStringLiteral("x")));
    // Refused in three shapes: no menus, a single menu, and a second entry that is a separator and
    // so has no items to insert into.
    EXPECT_FALSE(MainMenu::insertResetCommand(router, model, nullptr));
    model.setMenus(
        { MenuEntry::submenu(QStringLiteral("One"), { MenuEntry::command(QStringLiteral("x")) }) });
    EXPECT_FALSE(MainMenu::insertResetCommand(router, model, nullptr));
    model.setMenus({ MenuEntry::submenu(QStringLiteral("One"), {}), MenuEntry::separator() });
    EXPECT_FALSE(MainMenu::insertResetCommand(router, model, nullptr));
    EXPECT_TRUE(model.items(0).empty());
}

TEST_F(AppTest, TheLaunchRestoresTheActiveTask)
{
    launch();
    auto task = TavrinTask::create(context());
    task->setName(QStringLiteral("remembered"));
    // The second launch can find the task only in the store file, so it has to be saved before the
    // application goes.
    ASSERT_TRUE(app->saveContext().ok);
    TavrinManager::shared().activate(task);
    // Stands for quitting. The settings and the store folder belong to the fixture and outlive
    // this, so the next launch finds both.
    TavrinManager::replaceShared(nullptr);
    app.reset();

    launch();
    const auto& active = TavrinManager::shared().activeTask();
    ASSERT_NE(active, nullptr);
    // Compared by name because the object in hand came from the first launch's context, while this
    // one was read anew from the store.
    EXPECT_EQ(active->name(), QStringLiteral("remembered"));
}
