// A desktop that shows no tray item: closing or hiding the main window says, once in a run,
// that the program goes on and how its window comes back, and offers to quit instead. Where
// the tray item is shown nothing is said.
#include "test_ApplicationLaunchSupport.h"

#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "desktop/ActionRouter.h"
#include "platform/Localization.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace {

class NoTrayCloseTest : public AppTest {
protected:
    void SetUp() override
    {
        Localization::setLanguage(QStringLiteral("en"));
        launch();
        window()->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override { Localization::setLanguage(QString()); }
    MainWindow* window() { return app->windowController()->window(); }
    void withoutTray()
    {
        app->setTrayCheck([] { return false; });
    }
};

TEST_F(NoTrayCloseTest, ClosingTheWindowSaysOnceWhereTheProgramWent)
{
    withoutTray();
    window()->close();
    ASSERT_EQ(presenter.alerts().size(), 1u);
    const auto& shown = presenter.alerts().front();
    EXPECT_EQ(shown.request.messageText, QStringLiteral("Velmora is still running"));
    EXPECT_TRUE(shown.request.informativeText.contains(QStringLiteral("applications menu")));
    EXPECT_EQ(shown.sheetWindow, nullptr) << "the window is gone: an alert of its own";
    EXPECT_FALSE(shown.blocking);
    ASSERT_EQ(shown.request.buttons.size(), 2u);
    EXPECT_EQ(shown.request.buttons[0].identity, QStringLiteral("keep"));
    EXPECT_TRUE(shown.request.buttons[0].cancel);
    EXPECT_EQ(shown.request.buttons[1].title, QStringLiteral("Quit Velmora"));
    presenter.finishAlert(QStringLiteral("keep"));
    EXPECT_FALSE(quit.isFinished());

    // Once in a run: the window back and closed again, or hidden by the Window menu, is
    // not remarked again.
    app->toggleMainWindow();
    window()->close();
    app->toggleMainWindow();
    app->router().action(MainMenu::Command::performClose)->trigger();
    EXPECT_EQ(presenter.alerts().size(), 1u);
}

TEST_F(NoTrayCloseTest, TheAlertCanQuitInstead)
{
    withoutTray();
    app->router().action(MainMenu::Command::performClose)->trigger();
    ASSERT_EQ(presenter.alerts().size(), 1u);
    presenter.finishAlert(QStringLiteral("quit"));
    clock.loop.drain();
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.exitCode(), 0);
}

TEST_F(NoTrayCloseTest, WithTheTrayItemShownOrHiddenTheRightWay)
{
    struct Case {
        const char* label;
        bool tray;
        bool item;
        size_t alerts;
    };
    for (const Case c : { Case { "TrayShown", true, true, 0u },
             Case { "ItemSwitchedOff", true, false, 1u }, Case { "NoTray", false, true, 1u } }) {
        app.reset();
        launch();
        app->setTrayCheck([c] { return c.tray; });
        if (!c.item)
            app->removeStatusItem();
        const size_t before = presenter.alerts().size();
        window()->close();
        EXPECT_EQ(presenter.alerts().size() - before, c.alerts) << c.label;
        while (presenter.openAlerts() > 0)
            presenter.finishAlert(QStringLiteral("keep"));
    }
}

} // namespace
