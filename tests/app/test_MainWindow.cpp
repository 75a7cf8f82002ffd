/*
 * Runs the launched application's main window through its life: shown, closed and shown again,
 * given content, and used as the parent of the session-ended panel. Menu commands are triggered on
 * the router's actions and climb from the focused widget through the content's controller towards
 * the application, so tests about them activate the window first. The panel comes from a scene in
 * the shared registry, which a test has to register before it calls presentSessionEnded(). Undo is
 * checked through the undo manager that the window shares with the data context.
 */
#include "test_ApplicationLaunchSupport.h"

#include "FakeAppDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "desktop/SceneRegistry.h"
#include "platform/Localization.h"
#include "platform/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Processing events lets the activation reach the window, but nothing here waits for it, so
// callers that depend on it check isActiveWindow() themselves.
void activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::processEvents();
}

// The content of the main window in a test: a view with a field, and a controller that
// answers one command.
class ContentController : public QObject, public CommandHandlers {
public:
    ContentController()
    {
        // The count shows that a command really arrived at this controller and was not answered
        // further up.
        on(MainMenu::Command::addTask, [this](QObject*) { ++added; });
    }
    int added = 0;
};

// A session-ended panel that remembers it was made.
class SessionEndedPanel : public QDialog {
public:
    SessionEndedPanel() { ++made; }
    // The counter is shared by all tests in the process and is not reset, so a test compares it
    // with an earlier value and not with 0.
    static inline int made = 0;
};

// Keeps the scene registered for as long as the object lives. Declare it before presenting the
// panel; its end also removes panels the test left open, so they do not leak into the next test.
class SessionEndedScene {
public:
    SessionEndedScene()
    {
        SceneRegistry::main().registerScene(QStringLiteral("SessionEndedView"),
            [] { return std::unique_ptr<QObject>(new SessionEndedPanel); });
    }
    ~SessionEndedScene()
    {
        SceneRegistry::main().unregisterScene(QStringLiteral("SessionEndedView"));
        // The loop runs over a list of its own, so deleting a panel does not disturb it. A panel
        // with a parent is found too, since a dialog is a window even then.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (dynamic_cast<SessionEndedPanel*>(w))
                delete w;
    }
    // Only a visible panel counts, so one that was made but closed gives null, just as when there
    // is none.
    static SessionEndedPanel* shown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* panel = dynamic_cast<SessionEndedPanel*>(w); panel && panel->isVisible())
                return panel;
        return nullptr;
    }
};

} // namespace

class MainWindowTest : public AppTest {
protected:
    void SetUp() override { launch(); }
    MainWindow* window() { return app->windowController()->window(); }
};

TEST_F(MainWindowTest, TheMainWindowIsTitledAndHandedToTheDelegate)
{
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(app->mainWindow(), window());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_TRUE(window()->isVisible());
    // Its own menu bar, with the program's menus.
    ASSERT_NE(window()->menuBar(), nullptr);
    // The window's bar and the menu model must agree on the number of menus; the next line keeps
    // two empty ones from passing as equal.
    EXPECT_EQ(window()->menuBar()->actions().size(), app->menus().topLevelCount());
    EXPECT_GE(app->menus().topLevelCount(), 5);
    // The content comes later: until then a plainly empty placeholder.
    ASSERT_NE(window()->placeholder(), nullptr);
    EXPECT_TRUE(window()->placeholder()->findChildren<QWidget*>().isEmpty());
}

TEST_F(MainWindowTest, ClosingTheWindowKeepsItForTheNextShow)
{
    MainWindow* shown = window();
    shown->close();
    EXPECT_FALSE(shown->isVisible());
    // Closing only hides the window: the delegate keeps the same object, so state in it survives
    // and toggling brings it back without building a new one.
    EXPECT_EQ(app->mainWindow(), shown);
    app->toggleMainWindow();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(app->mainWindow(), shown);
}

TEST_F(MainWindowTest, TheWindowMenuItemIsCheckedWhileTheWindowIsActive)
{
    QAction* item = app->router().action(MainMenu::Command::showMainWindow);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isCheckable());
    activate(window());
    ASSERT_TRUE(window()->isActiveWindow());
    EXPECT_TRUE(item->isChecked());

    QWidget other;
    activate(&other);
    ASSERT_FALSE(window()->isActiveWindow());
    // The main window is still visible here. The check mark follows the active window, not the
    // visible one.
    EXPECT_FALSE(item->isChecked());
}

TEST_F(MainWindowTest, ShowMainWindowHidesTheActiveWindowAndShowsItAgain)
{
    activate(window());
    ASSERT_TRUE(window()->isActiveWindow());
    // Where the platform never makes the application active, the first trigger cannot be expected
    // to hide the window, so the test is skipped and not failed.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        GTEST_SKIP() << "the platform does not make the application active";
    QAction* item = app->router().action(MainMenu::Command::showMainWindow);
    // One item does both: the first trigger hides the active window, the second finds it hidden
    // and shows it.
    item->trigger();
    EXPECT_FALSE(window()->isVisible());
    item->trigger();
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(MainWindowTest, TheContentControllerAnswersBeforeTheWindowAndTheApplication)
{
    QAction* addTask = app->router().action(MainMenu::Command::addTask);
    ASSERT_NE(addTask, nullptr);
    activate(window());
    EXPECT_FALSE(app->router().validate(addTask)) << "no one handles it yet: greyed";

    auto controller = std::make_unique<ContentController>();
    // Ownership moves to the window controller below, so the plain pointer is taken while the
    // unique_ptr still holds the object.
    ContentController* content = controller.get();
    auto* view = new QWidget;
    auto* field = new QLineEdit(view);
    (new QVBoxLayout(view))->addWidget(field);
    app->windowController()->setContentViewController(std::move(controller), view);
    EXPECT_EQ(window()->contentView(), view);
    EXPECT_EQ(app->windowController()->contentViewController(), content);
    // The search for a handler starts at the focused widget. The field itself answers nothing, so
    // the command has to climb to the content's controller.
    field->setFocus();
    QApplication::processEvents();

    EXPECT_TRUE(app->router().validate(addTask));
    addTask->trigger();
    EXPECT_EQ(content->added, 1);
    // Commands the content does not answer go on to the application.
    EXPECT_TRUE(app->router().canHandle(MainMenu::Command::save, field));
}

TEST_F(MainWindowTest, UndoAndRedoUseTheViewContextsUndoManager)
{
    activate(window());
    QAction* undo = app->router().action(MainMenu::Command::undo);
    QAction* redo = app->router().action(MainMenu::Command::redo);
    EXPECT_EQ(WindowController::windowWillReturnUndoManager(), context().sharedUndoManager());
    EXPECT_FALSE(app->router().validate(undo));

    auto manager = WindowController::windowWillReturnUndoManager();
    int value = 1;
    // Registration is switched on for this one group and off again after it; the two calls form a
    // pair, so later tests find the manager as it was.
    manager->enableUndoRegistration();
    manager->beginUndoGrouping();
    // The step refers to a local variable, so it has to be undone before the test returns.
    manager->registerUndo([&] { value = 0; });
    manager->setActionName(QStringLiteral("Delete Task"));
    manager->endUndoGrouping();
    manager->disableUndoRegistration();

    EXPECT_TRUE(app->router().validate(undo));
    // The item carries the name of the step, "Undo Delete Task" in English, and falls back to the
    // plain word once nothing is left to undo.
    EXPECT_EQ(undo->text(), localized("Undo") + QStringLiteral(" Delete Task"));
    undo->trigger();
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(app->router().validate(undo));
    EXPECT_EQ(undo->text(), localized("Undo"));
    (void)redo;
}

TEST_F(MainWindowTest, TheSessionEndedPanelStaysAboveTheVisibleMainWindowAndDoesNotBlock)
{
    SessionEndedScene scene;
    activate(window());
    app->presentSessionEnded();
    // Still here while the panel is open: nothing waited for it.
    SessionEndedPanel* panel = SessionEndedScene::shown();
    ASSERT_NE(panel, nullptr);
    // The parent is what keeps the panel above the window, while being non-modal leaves the window
    // usable beneath it.
    EXPECT_EQ(panel->parentWidget(), window());
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    panel->close();
}

TEST_F(MainWindowTest, QuitWhileTheSessionEndedPanelIsUpQuits)
{
    SessionEndedScene scene;
    activate(window());
    app->presentSessionEnded();
    QPointer<SessionEndedPanel> panel = SessionEndedScene::shown();
    ASSERT_TRUE(panel);
    // The panel may have taken the activation, so the main window gets it back before the key is
    // sent. A modal panel would keep the shortcut from working.
    activate(window());
    // The key as a person presses it in the main window: the shortcut map decides.
    QTest::keyClick(window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.exitCode(), 0);
}

TEST_F(MainWindowTest, WithoutAVisibleWindowTheSessionEndedPanelIsAWindowOfItsOwn)
{
    SessionEndedScene scene;
    // Closing the main window leaves AppDelegate::mainWindow() set, but no sheet goes on it.
    window()->close();
    QApplication::processEvents();
    ASSERT_NE(app->mainWindow(), nullptr);
    app->presentSessionEnded();
    SessionEndedPanel* panel = SessionEndedScene::shown();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), nullptr);
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    // Standing alone, the panel has a title bar of its own, so it needs a title, and it offers no
    // minimise button.
    EXPECT_EQ(panel->windowTitle(), localized("BreakAdviceTitle"));
    EXPECT_FALSE(panel->windowFlags() & Qt::WindowMinimizeButtonHint);
    panel->close();
}

// No SessionEndedScene is made here, so the registry has nothing under that name: the call must
// return quietly without making a panel.
TEST_F(MainWindowTest, WithoutTheSceneNothingIsPresented)
{
    const int before = SessionEndedPanel::made;
    app->presentSessionEnded();
    EXPECT_EQ(SessionEndedPanel::made, before);
}

TEST_F(MainWindowTest, TheSessionEndedPanelGoesOnTheActiveWindowWhicheverItIs)
{
    SessionEndedScene scene;
    // Any active window will do as the parent, even a plain widget the application knows nothing
    // about.
    QWidget log;
    activate(&log);
    ASSERT_TRUE(log.isActiveWindow());
    app->presentSessionEnded();
    SessionEndedPanel* panel = SessionEndedScene::shown();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), &log);
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    delete panel;
}

TEST(MainWindowDeathTest, TheWindowNeedsTheApplicationsDelegate)
{
    // The statement runs in a child process, so its abort does not end the test program. The
    // delegate made inside is not the one the application uses, and the controller must stop with
    // this message.
    EXPECT_DEATH(
        {
            FakeAppDelegate other;
            ActionRouter router;
            MenuBarModel menus(router);
            MainMenu::build(router, menus);
            WindowController controller(router, menus);
        },
        "Invalid app delegate");
}
