// The preferences window: made once and found again, the pane chosen by the command's tag
// and remembered across launches, and the panes' boxes acting on the settings and on the
// tray icon, the list's total and the update timer at once.
#include "test_ApplicationLaunchSupport.h"

#include "app/GeneralPreferencesViewController.h"
#include "app/MainMenu.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/PreferencesController.h"
#include "app/StatusItem.h"
#include "app/StatusItemTray.h"
#include "app/TotalAndSearchBar.h"
#include "app/VersionCheckViewController.h"
#include "app/ViewController.h"
#include "app/WindowController.h"
#include "platform/DistantDateFormatter.h"
#include "desktop/ActionRouter.h"
#include "desktop/SceneRegistry.h"
#include "store/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class PreferencesTest : public AppTest {
protected:
    void SetUp() override { launch(); }

    // Every preferences window there is, shown or not.
    std::vector<PreferencesController*> windows()
    {
        // Qt's list of top-level widgets includes hidden ones, so a closed window that is kept
        // still counts; the cast leaves out the main window and other widgets.
        std::vector<PreferencesController*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PreferencesController*>(w))
                out.push_back(p);
        return out;
    }
    // Null for no window and also for more than one, so a non-null result proves that exactly one
    // exists.
    PreferencesController* only()
    {
        const auto all = windows();
        return all.size() == 1 ? all[0] : nullptr;
    }
    // An empty string when there is no single window, which then fails a comparison with a pane's
    // name instead of crashing.
    QString shownPane()
    {
        PreferencesController* p = only();
        return p ? p->identifierOfTab(p->currentIndex()) : QString();
    }
    // A bare object with a "tag" property stands in for the menu item: 0 asks for the General
    // pane, 1 for Updates. It lives on the stack, so it is gone once the command has been sent.
    void command(int tag)
    {
        QObject sender;
        sender.setProperty("tag", tag);
        app->router().send(MainMenu::Command::showPreferences, &sender);
    }
    // A user's click on a box.
    static void click(QCheckBox* box) { box->click(); }
    // The task list, as main() puts it in the window.
    void openList()
    {
        auto content = std::make_unique<MainViewController>();
        // Fetched before the move below, which leaves content empty; asking for the view inside
        // the call would depend on the order in which the arguments are evaluated.
        QWidget* view = content->view();
        app->windowController()->setContentViewController(std::move(content), view);
    }
    // Reaches through the window's list controller, so openList() has to run first.
    bool totalHidden()
    {
        return app->windowController()
            ->listController()
            ->totalAndSearchBackgroundView()
            ->totalHidden();
    }
};

TEST_F(PreferencesTest, TagOneOpensOneWindowOnUpdatesAndItIsRememberedAcrossLaunches)
{
    EXPECT_TRUE(windows().empty());
    command(1);
    ASSERT_NE(only(), nullptr);
    EXPECT_TRUE(only()->isVisible());
    EXPECT_EQ(shownPane(), QStringLiteral("UpdatesPane"));
    EXPECT_EQ(only()->windowTitle(), QStringLiteral("Preferences"));
    only()->close();
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("selectedPreferencesPane")),
        QStringLiteral("UpdatesPane"));

    // Another launch reads the settings file again, and a window made without a command shows
    // the remembered pane.
    ASSERT_TRUE(UserDefaults::standard().flush());
    // The application goes before the settings are replaced under it. The new settings object
    // reads the same directory, so the pane found next comes from the flushed file and not from
    // memory.
    app.reset();
    UserDefaults::resetStandard(defaults.dir.path());
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("selectedPreferencesPane")),
        QStringLiteral("UpdatesPane"));
    launch();
    EXPECT_TRUE(windows().empty());
    // No tag is involved here, so only the remembered name can choose the pane.
    app->preferencesWindow();
    EXPECT_EQ(shownPane(), QStringLiteral("UpdatesPane"));
}

TEST_F(PreferencesTest, TheCommandsTagDecidesThePaneOverTheRememberedOne)
{
    // The stored name and the tag disagree on purpose: with Updates remembered, tag 0 must still
    // open General.
    UserDefaults::standard().setString(
        QStringLiteral("selectedPreferencesPane"), QStringLiteral("UpdatesPane"));
    command(0);
    EXPECT_EQ(shownPane(), QStringLiteral("GeneralPane"));
}

TEST_F(PreferencesTest, AnOpenWindowIsReused)
{
    command(0);
    PreferencesController* first = only();
    ASSERT_NE(first, nullptr);
    command(1);
    EXPECT_EQ(only(), first);
    EXPECT_EQ(shownPane(), QStringLiteral("UpdatesPane"));
    // Also once closed: it is kept and comes back.
    first->close();
    command(0);
    EXPECT_EQ(only(), first);
    EXPECT_TRUE(first->isVisible());
    // The second selector does the same.
    QObject sender;
    sender.setProperty("tag", 1);
    app->router().send(MainMenu::Command::showSettingsWindow, &sender);
    EXPECT_EQ(only(), first);
    EXPECT_EQ(shownPane(), QStringLiteral("UpdatesPane"));
}

TEST_F(PreferencesTest, OtherTagsMakeNoWindow)
{
    command(7);
    command(-1);
    // A missing property reads as an invalid variant, which converts to 0 just like the General
    // pane's tag; the command has to tell the two apart and make no window.
    QObject untagged;
    app->router().send(MainMenu::Command::showPreferences, &untagged);
    EXPECT_TRUE(windows().empty());
    // The menu's item is the General pane's.
    app->router().action(MainMenu::Command::showPreferences)->trigger();
    EXPECT_EQ(shownPane(), QStringLiteral("GeneralPane"));
}

TEST_F(PreferencesTest, TheRememberedPaneWhenTheWindowIsMade)
{
    // With nullopt the key is removed, so the round runs on no stored choice at all; an unknown
    // name must end on the General pane in the same way.
    struct Case {
        std::optional<QString> stored;
        QString shown;
    };
    for (const Case& c : { Case { std::nullopt, QStringLiteral("GeneralPane") },
             Case { QStringLiteral("UpdatesPane"), QStringLiteral("UpdatesPane") },
             Case { QStringLiteral("NoSuchPane"), QStringLiteral("GeneralPane") } }) {
        if (c.stored)
            UserDefaults::standard().setString(
                QStringLiteral("selectedPreferencesPane"), *c.stored);
        else
            UserDefaults::standard().remove(QStringLiteral("selectedPreferencesPane"));
        // Built directly and afresh in each round, because the remembered pane matters when a
        // window is made; a reused one would keep the pane it already shows.
        PreferencesController controller;
        EXPECT_EQ(controller.identifierOfTab(controller.currentIndex()), c.shown)
            << qPrintable(c.stored.value_or(QStringLiteral("(none)")));
    }
}

TEST_F(PreferencesTest, TheTrayBoxRemovesAndBringsBackTheIcon)
{
    ASSERT_TRUE(app->hasStatusItem());
    command(0);
    QCheckBox* box = only()->generalPane()->showStatusItemCheckBox();
    EXPECT_TRUE(box->isChecked());
    click(box);
    EXPECT_FALSE(app->hasStatusItem());
    EXPECT_FALSE(Settings::showStatusItem());
    // Reading false is not enough: the key itself must be present, so the choice is written and
    // not merely taken from a default.
    EXPECT_TRUE(UserDefaults::standard().contains(Settings::Key::showStatusItem));
    click(box);
    EXPECT_TRUE(app->hasStatusItem());
    EXPECT_TRUE(Settings::showStatusItem());
    EXPECT_EQ(app->statusItemTray()->model().imageName(), StatusItem::idleImageName());
    // Exactly one, so bringing the icon back neither leaves the old one alive nor makes a second.
    EXPECT_EQ(StatusItemTray::liveIconCount(), 1);
}

TEST_F(PreferencesTest, TheTotalBoxActsOnTheMainWindowAtOnce)
{
    // The total belongs to the task list, which launching alone does not put in the window.
    openList();
    ASSERT_FALSE(totalHidden());
    command(0);
    QCheckBox* box = only()->generalPane()->showTotalWorkedTimeCheckBox();
    EXPECT_TRUE(box->isChecked());
    click(box);
    EXPECT_FALSE(Settings::showTotalWorkedTime());
    // Read straight after the click with no events processed in between, so the change has to
    // happen within the click itself.
    EXPECT_TRUE(totalHidden());
    click(box);
    EXPECT_FALSE(totalHidden());
}

TEST_F(PreferencesTest, TheBoxesWriteTheirSettingsAndFollowThem)
{
    command(0);
    GeneralPreferencesViewController* general = only()->generalPane();
    VersionCheckViewController* updates = only()->updatesPane();
    struct Case {
        QCheckBox* box;
        QLatin1String key;
    };
    // Each round checks both directions. The setting starts true with the box checked, a click
    // makes it false, and writing true from outside must check the box again, without the window
    // being reopened.
    for (const Case& c :
        { Case { general->suggestBreakActivitiesCheckBox(), Settings::Key::suggestBreakActivities },
            Case { general->showTotalWorkedTimeCheckBox(), Settings::Key::showTotalWorkedTime },
            Case { updates->autoCheckForUpdatesCheckBox(), Settings::Key::autoCheckForUpdates } }) {
        ASSERT_TRUE(UserDefaults::standard().boolForKey(c.key)) << c.key.data();
        EXPECT_TRUE(c.box->isChecked()) << c.key.data();
        click(c.box);
        EXPECT_FALSE(UserDefaults::standard().boolForKey(c.key)) << c.key.data();
        // A change from elsewhere shows in the box.
        UserDefaults::standard().setBool(c.key, true);
        EXPECT_TRUE(c.box->isChecked()) << c.key.data();
    }
}

TEST_F(PreferencesTest, TheAutomaticCheckBoxStartsAndStopsTheUpdateTimer)
{
    // The timer must already run after launch, since the first click is expected to stop it and
    // the second to start it again.
    ASSERT_TRUE(app->hasUpdateTimer());
    command(1);
    QCheckBox* box = only()->updatesPane()->autoCheckForUpdatesCheckBox();
    click(box);
    EXPECT_FALSE(app->hasUpdateTimer());
    click(box);
    EXPECT_TRUE(app->hasUpdateTimer());
    EXPECT_EQ(clock.loop.activeTimerCount() > 0, true);
}

TEST_F(PreferencesTest, TheLastCheckShowsItsDate)
{
    // The pane is open before the date changes, so the label has to follow the setting and not
    // just read it once when made.
    command(1);
    QLabel* label = only()->updatesPane()->lastCheckedLabel();
    UserDefaults::standard().remove(Settings::Key::lastUpdatesCheck);
    EXPECT_EQ(label->text(), QStringLiteral("Never"));
    const Date date = 1'700'000'000.0;
    UserDefaults::standard().setDate(Settings::Key::lastUpdatesCheck, date);
    EXPECT_EQ(label->text(),
        DistantDateFormatter::plainStringFromDate(
            date, DistantDateFormatter::Style::Medium, DistantDateFormatter::Style::Short));
    // The expected text above comes from the same formatter, which keeps it independent of locale
    // and time zone; this line rules out that both sides merely say "Never".
    EXPECT_NE(label->text(), QStringLiteral("Never"));
}

TEST(PreferencesDeathTest, ASenderThatIsNoBoxStops)
{
    // The threadsafe style runs the test binary anew for the child process instead of continuing
    // in a plain fork, which is risky once threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pane and its settings are built inside the statement, so they exist only in the child
    // that dies. A push button has no place as sender here: the action takes its bool from a check
    // box.
    EXPECT_DEATH(
        {
            ScopedDefaults defaults;
            GeneralPreferencesViewController pane;
            QPushButton button;
            pane.showStatusItemAction(&button);
        },
        "Invalid bool from sender");
}

TEST(PreferencesDeathTest, ASceneThatMakesNoTabsStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The scene is swapped inside the child, so the registry of the parent process keeps the real
    // one for other tests. The replacement yields a plain widget, which is a valid object but no
    // preferences controller, and the first request for a pane must stop with the message below.
    EXPECT_DEATH(
        {
            ScopedDefaults defaults;
            QuitRouter quit;
            ApplicationDelegate delegate(&quit);
            SceneRegistry::main().unregisterScene(ApplicationDelegate::preferencesSceneId());
            SceneRegistry::main().registerScene(ApplicationDelegate::preferencesSceneId(),
                [] { return std::unique_ptr<QObject>(new QWidget); });
            delegate.showPreferencesPane(0);
        },
        "Can't instantiate preferences controller");
}

} // namespace
