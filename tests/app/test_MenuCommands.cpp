/*
 * Drives the main menu's commands through the action router of a launched application and checks
 * what each one leaves behind in the store, the presenter, the quit router or the window. The
 * fixture launches and activates the main window first; a test then looks up an action by its
 * selector and triggers it, as a menu click would. Alerts go to a presenter that records them and
 * leaves the answer to the test. Where the answer is handed over before the command, the loop is
 * drained after it.
 */
#include "test_ApplicationLaunchSupport.h"

#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "desktop/ActionRouter.h"
#include "platform/Localization.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QApplication>

class MenuTest : public AppTest {
protected:
    void SetUp() override
    {
        launch();
        // Activation arrives as an event, so the queue is processed before the test body runs; the
        // test of the close command asserts an active window before it starts.
        window()->activateWindow();
        QApplication::processEvents();
    }
    MainWindow* window() { return app->windowController()->window(); }
    QAction* action(const QString& selector) { return app->router().action(selector); }
    // Asks the router for its verdict instead of reading the action's own enabled flag.
    bool enabled(const QString& selector) { return app->router().validate(action(selector)); }
};

TEST_F(MenuTest, CommandsNobodyAnswersYetAreGreyed)
{
    using namespace MainMenu::Command;
    for (const QString& s : { addTask, cut, copy, paste })
        EXPECT_FALSE(enabled(s)) << qPrintable(s);
    for (const QString& s : { save, exportTasks, importXML, terminate, showMainWindow,
             resetTaskDescriptions, performClose, showPreferences, openUrl, showMessage })
        EXPECT_TRUE(enabled(s)) << qPrintable(s);
}

TEST_F(MenuTest, SaveWritesThePendingChanges)
{
    // The new task is only a pending change in the context, so a stored count of 1 shows that the
    // command wrote it.
    TavrinTask::create(context())->setName(QStringLiteral("saved"));
    action(MainMenu::Command::save)->trigger();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(storedTasks(), 1);
    EXPECT_TRUE(presenter.alerts().empty());
}

TEST_F(MenuTest, AFailedSaveIsShownAndKeepsTheChanges)
{
    refuseSaves();
    TavrinTask::create(context())->setName(QStringLiteral("kept"));
    action(MainMenu::Command::save)->trigger();
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_FALSE(presenter.alerts()[0].blocking);
    EXPECT_TRUE(presenter.alerts()[0].request.informativeText.contains(QStringLiteral("refused")));
    EXPECT_TRUE(context().hasChanges());
    presenter.finishAlert(QStringLiteral("ok"));
}

TEST_F(MenuTest, TheQuitCommandTakesTheQuitPath)
{
    action(MainMenu::Command::terminate)->trigger();
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.exitCode(), 0);
}

TEST_F(MenuTest, TheResetOfTheRecentDescriptionsAsksFirst)
{
    struct Case {
        QString answer;
        bool reset;
    };
    for (const Case& c :
        { Case { QStringLiteral("cancel"), false }, Case { QStringLiteral("reset"), true } }) {
        // Added in both rounds, so each starts with this entry in first place: "cancel" must leave
        // the list equal to before, "reset" must turn it into the defaults.
        RecentTaskDescriptions::shared().add(QStringLiteral("Writing"));
        const QStringList before = RecentTaskDescriptions::shared().descriptions();
        ASSERT_EQ(before.value(0), QStringLiteral("Writing"));
        presenter.answerAlert(c.answer);
        action(MainMenu::Command::resetTaskDescriptions)->trigger();
        ASSERT_FALSE(presenter.alerts().empty());
        const auto& shown = presenter.alerts().back();
        EXPECT_EQ(shown.request.messageText, localized("alertResetRecentDescriptionsTitle"));
        EXPECT_EQ(shown.request.informativeText, localized("alertResetRecentDescriptionsMessage"));
        ASSERT_EQ(shown.request.buttons.size(), 2u);
        EXPECT_EQ(shown.request.buttons[0].title, localized("alertResetRecentDescriptionsReset"));
        EXPECT_EQ(shown.request.buttons[1].title, localized("alertResetRecentDescriptionsCancel"));
        EXPECT_EQ(shown.sheetWindow, window());
        clock.loop.drain();
        EXPECT_EQ(RecentTaskDescriptions::shared().descriptions(),
            c.reset ? RecentTaskDescriptions::defaultDescriptions() : before)
            << qPrintable(c.answer);
    }
}

TEST_F(MenuTest, WithTheMainWindowClosedTheResetAlertIsApplicationModal)
{
    window()->close();
    presenter.answerAlert(QStringLiteral("cancel"));
    app->confirmResetRecentDescriptions();
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_EQ(presenter.alerts()[0].sheetWindow, nullptr);
    clock.loop.drain();
}

TEST_F(MenuTest, CloseWindowClosesTheActiveWindow)
{
    ASSERT_TRUE(window()->isActiveWindow());
    action(MainMenu::Command::performClose)->trigger();
    EXPECT_FALSE(window()->isVisible());
    // Closing only hides the window: the application still holds the same object.
    EXPECT_EQ(app->mainWindow(), window());
}
