// The log as the program opens it: the task row's log button opens one window per task (a
// second click brings it forward), the store finds it by its task, the Edit menu's Delete and
// Undo act on its sessions through the responder chain, and deleting the task closes it.
#include "../app/test_ApplicationLaunchSupport.h"

#include "app/ExpandedTaskTableCellView.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "desktop/SceneRegistry.h"
#include "editors/RunSliceEditor.h"
#include "log/DeleteTableView.h"
#include "log/TaskLogViewController.h"
#include "log/TaskLogWindow.h"
#include "platform/Localization.h"
#include "platform/UndoManager.h"
#include "store/TavrinRun.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Starts the program with two tasks, one with sessions and one without, and shows the main list,
// so that a test can open logs by clicking a row's button. settle() has to follow a step whose
// effect is queued, such as a table reload or a window closing.
class TaskLogFromMainWindow : public AppTest {
protected:
    void SetUp() override
    {
        // English is fixed because window titles and the undo name are compared with literal text.
        Localization::setLanguage(QStringLiteral("en"));
        // The registry is shared by the tests of one process, so the scene is registered just when
        // an earlier test has not done it.
        if (!SceneRegistry::main().hasScene(TaskLogViewController::sceneIdentifier()))
            TaskLogViewController::registerScene(SceneRegistry::main());
        launch();
        report = makeTask(QStringLiteral("Report"), 1);
        mail = makeTask(QStringLiteral("Mail"), 0);
        for (int i = 0; i < 2; ++i) {
            auto run = TavrinRun::create(context(), Mode::Work);
            // In seconds from now, the first session runs from -7200 to -6600 and the second from
            // -5400 to -4800: ten minutes each, with twenty between them.
            run->setStartDate(now() - 7200 + i * 1800);
            run->setEnd(now() - 6600 + i * 1800);
            run->setTask(report);
        }
        clock.loop.drain();
        auto content = std::make_unique<MainViewController>();
        // The plain pointer and the view are taken before the controller is moved away, since
        // `content` is empty afterwards. `list` does not own the controller.
        list = content.get();
        QWidget* view = content->view();
        app->windowController()->setContentViewController(std::move(content), view);
        app->windowController()->window()->resize(760, 620);
        app->windowController()->window()->show();
        settle();
    }
    void TearDown() override
    {
        // logWindows() returns a list of its own, so deleting the windows does not disturb the
        // loop.
        for (TaskLogWindow* window : logWindows())
            delete window;
        Localization::setLanguage(QString());
    }
    void settle()
    {
        // One round can queue work for the next, hence the repetition. Deferred deletions are sent
        // explicitly, because processEvents may leave them waiting outside a running event loop.
        for (int i = 0; i < 3; ++i) {
            clock.loop.drain();
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    std::vector<TaskLogWindow*> logWindows() const
    {
        std::vector<TaskLogWindow*> found;
        // Hidden windows do not count, so a log that is closed but not yet destroyed is not found.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* log = qobject_cast<TaskLogWindow*>(w); log && log->isVisible())
                found.push_back(log);
        return found;
    }
    void clickLogButton(const std::shared_ptr<TavrinTask>& task)
    {
        auto* cell = qobject_cast<ExpandedTaskTableCellView*>(list->cellView(task));
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->logButton(), nullptr);
        cell->logButton()->click();
        settle();
    }

    std::shared_ptr<TavrinTask> report;
    std::shared_ptr<TavrinTask> mail;
    MainViewController* list = nullptr;
};

TEST_F(TaskLogFromMainWindow, TheRowsLogButtonOpensOneWindowPerTask)
{
    clickLogButton(report);
    ASSERT_EQ(logWindows().size(), 1u);
    TaskLogWindow* window = logWindows().front();
    EXPECT_EQ(window->log().task(), report);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Sessions"));
    // The two sessions made in SetUp give three rows, so one row stands for no session.
    EXPECT_EQ(window->log().numberOfRows(), 3);
    EXPECT_EQ(app->taskLogWindow(report), static_cast<TaskLogView*>(&window->log()));
    EXPECT_EQ(app->taskLogWindow(mail), nullptr);
    ASSERT_NE(window->menuBar(), nullptr);
    EXPECT_EQ(window->menuBar()->actions().size(), app->menus().topLevelCount());

    clickLogButton(report);
    EXPECT_EQ(logWindows().size(), 1u) << "the open log comes forward instead";
    clickLogButton(mail);
    EXPECT_EQ(logWindows().size(), 2u);
    EXPECT_EQ(app->openTaskLogControllers().size(), 2u);
}

TEST_F(TaskLogFromMainWindow, TheEditMenusDeleteAndUndoActOnTheLogsSessions)
{
    clickLogButton(report);
    ASSERT_EQ(logWindows().size(), 1u);
    TaskLogViewController& log = logWindows().front()->log();
    DeleteTableView* table = log.runsTable();
    QAction* remove = app->router().action(QStringLiteral("delete:"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->shortcut(), QKeySequence(QKeySequence::Delete));
    // send() tells whether the command was taken by the chain that begins at the table; with
    // nothing selected it is refused.
    EXPECT_FALSE(app->router().send(QStringLiteral("delete:"), remove, table)) << "no selection";
    log.selectRows({ 1 });
    const auto session = log.runForRow(1);
    EXPECT_TRUE(app->router().send(QStringLiteral("delete:"), remove, table));
    // The session is marked deleted during the command itself, while the row count is checked
    // after settle() has let the table catch up.
    EXPECT_TRUE(session->isDeleted());
    settle();
    EXPECT_EQ(log.numberOfRows(), 2);
    EXPECT_EQ(WindowController::windowWillReturnUndoManager()->undoActionName(),
        QStringLiteral("1 Delete Session(s)"));

    EXPECT_TRUE(app->router().send(ActionRouter::undoCommand(), nullptr, table));
    settle();
    EXPECT_FALSE(session->isDeleted());
    EXPECT_EQ(log.numberOfRows(), 3);
}

TEST_F(TaskLogFromMainWindow, DeletingTheTaskClosesItsLog)
{
    clickLogButton(report);
    clickLogButton(mail);
    ASSERT_EQ(logWindows().size(), 2u);
    // The task is deleted through the manager and not through a window, so its log has to close in
    // response. The other task's log must stay.
    TavrinManager::shared().deleteTask(report);
    settle();
    ASSERT_EQ(logWindows().size(), 1u);
    EXPECT_EQ(logWindows().front()->log().task(), mail);
}

TEST_F(TaskLogFromMainWindow, TheTableTakesTheFocusLaterWhileTheLogIsTheActiveWindow)
{
    clickLogButton(report);
    ASSERT_EQ(logWindows().size(), 1u);
    TaskLogWindow* window = logWindows().front();
    TaskLogViewController& log = window->log();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    log.taskNameLabel()->setFocus();
    log.focusRunsTableLater();
    EXPECT_TRUE(log.taskNameLabel()->hasFocus()) << "not at once";
    settle();
    EXPECT_TRUE(log.runsTable()->hasFocus());

    // Another window active: the log's focus stays where it is.
    QWidget* main = app->windowController()->window();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    log.taskNameLabel()->setFocus();
    log.focusRunsTableLater();
    settle();
    // hasFocus() is false for a widget in an inactive window, so the window is asked which of its
    // widgets holds its own focus.
    EXPECT_EQ(window->focusWidget(), log.taskNameLabel());
}

TEST_F(TaskLogFromMainWindow, ADoubleClickOnTheRunningLabelShowsTheMainWindow)
{
    clickLogButton(report);
    ASSERT_EQ(logWindows().size(), 1u);
    TaskLogViewController& log = logWindows().front()->log();
    MainWindow* main = app->windowController()->window();
    app->setMainWindow(main); // as the program's start does
    main->hide();
    // As while one of the task's sessions is recorded.
    log.runningLabel()->show();
    settle();
    QTest::mouseClick(log.runningLabel(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(main->isVisible()) << "one click does nothing";
    // Press, release, the second press as a double click, and its release.
    QWidget* label = log.runningLabel();
    const QPoint at = label->rect().center();
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
             QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
        const bool down = type != QEvent::MouseButtonRelease;
        // The last button argument is the state after the event, so a release carries no pressed
        // button while both kinds of press carry the left one.
        QMouseEvent event(type, at, label->mapToGlobal(at), Qt::LeftButton,
            down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &event);
    }
    settle();
    EXPECT_TRUE(main->isVisible());
}

TEST_F(TaskLogFromMainWindow, TheLogSegueTakesATaskOnly)
{
    Segue segue { TaskLogViewController::segueIdentifier(), list,
        std::make_unique<TaskLogViewController>() };
    // The sender travels as std::any, which keeps the exact type put in: here the shared pointer
    // to a task, below an int.
    list->prepareForSegue(segue, std::any(report));
    EXPECT_EQ(qobject_cast<TaskLogViewController*>(segue.destination.get())->task(), report);
    // The death test runs the statement in a child process, so its abort does not end the test
    // program.
    EXPECT_DEATH(list->prepareForSegue(segue, std::any(42)), "Bad sender for ShowLogSegue");
}

} // namespace
