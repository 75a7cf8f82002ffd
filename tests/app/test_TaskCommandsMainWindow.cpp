// The task commands and the circles in the main window's real task list: the menu's
// New Task, the name field, the rows' Start/Stop buttons and the circles in the header.
#include "test_TaskCommandsSupport.h"

#include "app/MainViewController.h"
#include "app/TaskTableCellView.h"
#include "app/TasksTableView.h"
#include "app/WorkBreakCircles.h"
#include "desktop/ActionRouter.h"
#include "timerui/TavrinButton.h"

#include <QMainWindow>
#include <QMenuBar>

namespace {

// Puts a real MainViewController into a QMainWindow and works it with Qt key and mouse events.
// SessionFixture's constructor runs first, so the manager is already the shared one when the
// controller is built here. After an event the tests drain or advance the virtual loop before they
// look at the result.
class MainWindowCommandsTest : public SessionFixture {
protected:
    MainWindowCommandsTest()
    {
        controller = std::make_unique<MainViewController>();
        QWidget* view = controller->view();
        window.setCentralWidget(view);
        // The menu action carries just the command name "addTask:", so the controller is attached
        // to its view as the one that answers it.
        CommandResponder::attach(view, controller.get());
        QAction* add = router.addCommand({ QStringLiteral("addTask:"), QStringLiteral("New Task"),
            0, QKeySequence(QStringLiteral("Ctrl+N")) });
        window.menuBar()->addMenu(QStringLiteral("File"))->addAction(add);
        window.resize(480, 640);
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window. ASSERT_TRUE returns from its function and cannot
        // be used in a constructor, so a window that stays inactive is recorded as a failure and
        // the test body still runs.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The controller goes while the window, which owns the view since setCentralWidget(), is still
    // there, and before the base destructor stops the work and clears the shared manager.
    ~MainWindowCommandsTest() override { controller.reset(); }

    TaskTableCellView* cell(const std::shared_ptr<TavrinTask>& task)
    {
        return controller->cellView(task);
    }
    void addTaskByKey()
    {
        // The key goes to the widget with the focus, as a real key press would; the window takes
        // it when nothing has the focus.
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
        else
            QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        loop().drain();
    }

    // Members are destroyed in reverse order, so the router outlives the window whose File menu
    // shows its action.
    ActionRouter router;
    QMainWindow window;
    std::unique_ptr<MainViewController> controller;
};

TEST_F(MainWindowCommandsTest, NewTaskOpensItsNameAndReturnNamesIt)
{
    controller->tasksTableView()->setFocus();
    addTaskByKey();
    const auto task = manager->activeTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->name(), QStringLiteral("Task 1"));
    EXPECT_FALSE(controller->welcomeMessageView()->isVisible());
    ASSERT_TRUE(cell(task));
    QLineEdit* name = cell(task)->textField();
    // The focus comes by a delayed step: draining the loop is not enough, and half a second of
    // virtual time has to pass first.
    EXPECT_FALSE(name->hasFocus());
    loop().advance(0.5);
    loop().drain();
    EXPECT_TRUE(name->hasFocus());

    // Selects the whole default name, so that the typed text replaces "Task 1" and is not added to
    // it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Report"));
    QTest::keyClick(name, Qt::Key_Return);
    loop().drain();
    EXPECT_EQ(task->name(), QStringLiteral("Report"));
}

TEST_F(MainWindowCommandsTest, TheCirclesSitInTheHeaderWithTheWorkCircleOn)
{
    WorkBreakCircles* circles = controller->circles();
    ASSERT_TRUE(circles);
    EXPECT_TRUE(circles->isVisible());
    EXPECT_EQ(circles->workButton()->state(), Qt::Checked);
    EXPECT_EQ(circles->breakButton()->state(), Qt::Unchecked);
    EXPECT_EQ(circles->workButton()->viewController(), controller.get());
    // The session commands reach the list's controller.
    EXPECT_TRUE(controller->handlesCommand(QStringLiteral("stopSession:")));
    EXPECT_TRUE(controller->handlesCommand(QStringLiteral("taskAction:")));
}

TEST_F(MainWindowCommandsTest, StartOnAnotherRowMovesTheSessionAtTheNextTick)
{
    const auto a = makeTask(QStringLiteral("A"));
    const auto b = makeTask(QStringLiteral("B"));
    loop().drain();
    // Stops the test here when a row is missing, before the clicks below would go through a null
    // cell.
    ASSERT_TRUE(cell(a) && cell(b));
    QTest::mouseClick(cell(a)->actionButton(), Qt::LeftButton);
    loop().advance(0.5);
    run(3);
    ASSERT_EQ(manager->state(), State::running);
    EXPECT_EQ(cell(a)->actionButton()->text(), QStringLiteral("Stop"));

    // A is still running when B is started. Nobody clicks A's button again, so its return to
    // "Start" has to come from the session moving to B.
    QTest::mouseClick(cell(b)->actionButton(), Qt::LeftButton);
    run(1);
    loop().drain();
    EXPECT_EQ(cell(a)->actionButton()->text(), QStringLiteral("Start"));
    EXPECT_EQ(cell(b)->actionButton()->text(), QStringLiteral("Stop"));
    EXPECT_EQ(manager->activeTask(), b);

    // Stop: paused within 1.1 s.
    loop().advance(0.5);
    run(2);
    QTest::mouseClick(cell(b)->actionButton(), Qt::LeftButton);
    loop().advance(1.1);
    loop().drain();
    EXPECT_EQ(manager->state(), State::paused);
    EXPECT_EQ(cell(b)->actionButton()->text(), QStringLiteral("Start"));
}

} // namespace
