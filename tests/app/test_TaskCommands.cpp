// The task commands driven through real clicks and keys on a small task list, with the
// session control of the manager on the virtual loop.
#include "test_TaskCommandsSupport.h"

#include "desktop/ActionRouter.h"

#include "ScriptedPresenter.h"

#include <QMainWindow>
#include <QMenuBar>

namespace {

// Puts a small task list in a real window with a menu, so that the commands can be reached by
// shortcut, by button or by direct call.
class TaskCommandsTest : public SessionFixture {
protected:
    TaskCommandsTest()
    {
        // The window takes ownership of the list as its central widget, so the plain pointer needs
        // no delete and is valid as long as the window exists.
        list = new TestTaskList;
        window.setCentralWidget(list);
        CommandResponder::attach(list, list->commands.get());
        QAction* add = router.addCommand({ QStringLiteral("addTask:"), QStringLiteral("New Task"),
            0, QKeySequence(QStringLiteral("Ctrl+N")) });
        // The action has to sit in the window's menu bar for its shortcut to work there.
        window.menuBar()->addMenu(QStringLiteral("File"))->addAction(add);
    }

    // Shortcuts and keyboard focus need an active window, so the tests that check them call this
    // first. Tests that call the commands directly can do without it.
    void showWindow()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Looks the row up on each call, so a test gets the row that the list holds at that moment.
    // The task must be in the list already, hence the rebuild() after makeTask in the tests.
    const TestTaskList::Row& row(const std::shared_ptr<TavrinTask>& task)
    {
        const TestTaskList::Row* r = list->rowOf(task);
        if (!r)
            ADD_FAILURE() << "no row for the task";
        return *r;
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Members are destroyed in reverse order, so the window and the list inside it go first while
    // the router still exists.
    ActionRouter router;
    QMainWindow window;
    TestTaskList* list = nullptr;
};

TEST_F(TaskCommandsTest, AddTaskMakesTheActiveTaskAndOpensItsNameHalfASecondLater)
{
    makeTask(QStringLiteral("Old"));
    list->rebuild();
    showWindow();
    // Focus starts on a button inside the list, the widget that the commands are attached to.
    list->rows.front().action->setFocus();

    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    loop().drain();
    const auto task = manager->activeTask();
    ASSERT_TRUE(task);
    // One task exists already, so the new one is numbered 2.
    EXPECT_EQ(task->name(), QStringLiteral("Task 2"));
    EXPECT_EQ(manager->tasks().size(), 2u);
    QLineEdit* name = row(task).name;
    EXPECT_FALSE(name->hasFocus());

    // The two steps close in on the delay: no focus after 0.49 s, focus after 0.51 s in total.
    loop().advance(0.49);
    EXPECT_FALSE(name->hasFocus());
    loop().advance(0.02);
    EXPECT_TRUE(name->hasFocus());

    // Nothing is selected by the test, yet the result is "Report" alone, so opening the name has
    // to select the old text "Task 2".
    QTest::keyClicks(name, QStringLiteral("Report"));
    QTest::keyClick(name, Qt::Key_Return);
    loop().drain();
    EXPECT_EQ(task->name(), QStringLiteral("Report"));
}

TEST_F(TaskCommandsTest, AFailedCommitCancelsAddingStartingAndTheReset)
{
    const auto task = makeTask(QStringLiteral("A"));
    addRun(task, 600);
    list->rebuild();
    showWindow();
    // From here on the list refuses to commit a pending edit, which each of the three commands
    // below has to respect.
    list->refuseCommit = true;

    list->commands->addNewTask();
    click(row(task).action);
    list->commands->handleTaskMenu(row(task).action, TaskCommands::reset);
    // Two seconds are longer than the delays that the other tests wait for when adding or
    // starting, so an effect that is merely late would show here.
    loop().advance(2);
    EXPECT_EQ(manager->tasks().size(), 1u);
    EXPECT_EQ(manager->state(), State::idle);
    // The run of 600 seconds is still there, so the reset was dropped as well.
    EXPECT_EQ(task->runs().size(), 1u);
}

// Keeps a scripted presenter ready for each delete test, so a confirmation is recorded or answered
// by the test and does not wait for a user.
class DeleteTest : public TaskCommandsTest {
protected:
    ScriptedPresenter presenter;
};

TEST_F(DeleteTest, TheConfirmationNamesTheTaskAndCancelIsTheDefaultAndEscapeButton)
{
    struct Texts {
        QString language;
        QString message;
        QString informative;
        QString cancel;
        QString remove;
    };
    // Each language's own four texts; none calls the deletion final (Undo brings it back).
    const std::vector<Texts> languages {
        { QStringLiteral("en"), QStringLiteral("Delete task"),
            QStringLiteral("Do you want to delete the task \u201cReport\u201d with all its sessions? "
                           "You can bring it back with Edit \u25b8 Undo."),
            QStringLiteral("Cancel"), QStringLiteral("Delete") },
        { QStringLiteral("it"), QStringLiteral("Eliminazione attività"),
            QStringLiteral("Vuoi eliminare l\u2019attività \u201cReport\u201d con tutte le sue "
                           "sessioni? Puoi ripristinarla con Modifica \u25b8 Annulla."),
            QStringLiteral("Annulla"), QStringLiteral("Elimina") },
    };
    const auto task = makeTask(QStringLiteral("Report"));
    list->rebuild();
    for (const Texts& texts : languages) {
        SCOPED_TRACE(texts.language.toStdString());
        Localization::setLanguage(texts.language);
        // The presenter keeps the alerts of earlier rounds, so each round checks that exactly one
        // was added.
        const size_t before = presenter.alerts().size();
        list->commands->handleTaskMenu(row(task).action, TaskCommands::remove);
        ASSERT_EQ(presenter.alerts().size(), before + 1);
        const AlertRequest& alert = presenter.alerts().back().request;
        EXPECT_EQ(alert.style, AlertStyle::Informational);
        EXPECT_EQ(alert.messageText, texts.message);
        EXPECT_EQ(alert.informativeText, texts.informative);
        ASSERT_EQ(alert.buttons.size(), 2u);
        EXPECT_EQ(alert.buttons[0].title, texts.cancel);
        EXPECT_EQ(alert.buttons[1].title, texts.remove);
        // Cancel has to be both the first effective button and the cancel choice, so neither way
        // of dismissing the alert quickly deletes the task.
        EXPECT_EQ(alert.effectiveButtons().front().identity, TaskCommands::cancelIdentity());
        EXPECT_EQ(alert.cancelIdentity(), TaskCommands::cancelIdentity());
        // Application-modal, never a sheet.
        EXPECT_EQ(alert.parent, nullptr);
        EXPECT_EQ(presenter.alerts().back().sheetWindow, nullptr);
        // Closes the alert with Cancel. The task has to survive, as the next language asks about
        // the same row.
        presenter.finishAlert(TaskCommands::cancelIdentity());
    }
    Localization::setLanguage({});
}

TEST_F(DeleteTest, CancelKeepsTheTaskDeleteRemovesItAndUndoBringsItBackWithItsRuns)
{
    const auto task = makeTask(QStringLiteral("Report"));
    addRun(task, 600);
    addRun(task, 300, Mode::Break, 100);
    list->rebuild();

    // The answer is given in advance because the command asks for it while it runs.
    presenter.answerAlert(TaskCommands::cancelIdentity());
    list->commands->confirmDeleteTask(task);
    loop().drain();
    EXPECT_FALSE(task->isDeleted());
    EXPECT_EQ(manager->tasks().size(), 1u);

    presenter.answerAlert(TaskCommands::deleteIdentity());
    // The second deletion goes through the row's menu, so both ways to the confirmation are
    // covered.
    list->commands->handleTaskMenu(row(task).action, TaskCommands::remove);
    loop().drain();
    EXPECT_TRUE(task->isDeleted());
    EXPECT_TRUE(manager->tasks().empty());
    ASSERT_TRUE(undo().canUndo());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Task"));

    undo().undo();
    loop().drain();
    // The list is read again from the manager, since what counts is that the restored task is
    // listed there with its name and runs.
    const auto tasks = manager->tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks.front()->name(), QStringLiteral("Report"));
    EXPECT_EQ(tasks.front()->runs().size(), 2u);
    // The break of 300 seconds is back too but does not count here, so the last work run is the
    // one of 600.
    EXPECT_EQ(lastWorkRunDuration(*tasks.front()), 600);
}

TEST_F(DeleteTest, DeletingTheRecordedTaskClosesItsRunFirst)
{
    const auto task = makeTask(QStringLiteral("Report"));
    list->rebuild();
    manager->startWork(task);
    run(5);
    // The session must really be recording before the deletion, or the checks at the end would
    // hold without anything being closed.
    ASSERT_EQ(manager->state(), State::running);
    presenter.answerAlert(TaskCommands::deleteIdentity());
    list->commands->confirmDeleteTask(task);
    loop().drain();
    EXPECT_TRUE(task->isDeleted());
    EXPECT_EQ(manager->state(), State::idle);
    // A current run left behind would tie the session to a deleted task.
    EXPECT_FALSE(session().currentRun);
}

TEST_F(TaskCommandsTest, StartWhileIdleStartsASessionOfTheSessionsMode)
{
    const struct {
        Mode mode;
        const char* kind;
    } cases[] = { { Mode::Break, "break" }, { Mode::Work, "work" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // In the second round the session of the first is still running and has to be stopped, as
        // the test is about starting from idle. In the first round there may be nothing to stop
        // yet.
        if (manager->existingTavrinWork())
            manager->existingTavrinWork()->stop();
        loop().advance(1);
        const auto task = makeTask(QString::fromLatin1(c.kind));
        list->rebuild();
        // The mode is set just before the click, because Start takes the kind of the new run from
        // the session and not from the task.
        session().mode = c.mode;
        click(row(task).action);
        loop().advance(0.6);
        ASSERT_TRUE(session().currentRun);
        EXPECT_EQ(session().currentRun->task(), task);
        EXPECT_EQ(session().currentRun->kind(), QString::fromLatin1(c.kind));
        EXPECT_EQ(manager->state(), State::running);
        EXPECT_EQ(session().mode, c.mode);
    }
}

TEST_F(TaskCommandsTest, StartOnAnotherTaskMovesTheSessionStopPausesAndStartResumes)
{
    const auto a = makeTask(QStringLiteral("A"));
    const auto b = makeTask(QStringLiteral("B"));
    list->rebuild();
    showWindow();

    click(row(a).action);
    run(3);
    ASSERT_EQ(manager->state(), State::running);
    EXPECT_EQ(row(a).action->text(), QStringLiteral("Stop"));

    // Start on B while A runs: the move happens at the next tick.
    click(row(b).action);
    // Directly after the click the session still records A. Checking this first shows that the
    // move waits.
    EXPECT_EQ(session().currentRun->task(), a);
    run(1);
    loop().drain();
    EXPECT_EQ(row(a).action->text(), QStringLiteral("Start"));
    EXPECT_EQ(row(b).action->text(), QStringLiteral("Stop"));
    EXPECT_EQ(manager->activeTask(), b);
    // The countdown goes on half a second after the move.
    loop().advance(0.5);
    EXPECT_EQ(row(b).action->text(), QStringLiteral("Stop"));
    EXPECT_EQ(manager->activeTask(), b);
    ASSERT_TRUE(session().currentRun);
    EXPECT_EQ(session().currentRun->task(), b);
    EXPECT_EQ(manager->state(), State::running);

    // Stop pauses within 1.1 s.
    run(2.2);
    click(row(b).action);
    // The button lets go at once, while the session itself is checked for the pause later.
    EXPECT_FALSE(row(b).action->isChecked());
    loop().advance(1.1);
    loop().drain();
    EXPECT_EQ(manager->state(), State::paused);
    // A paused session has no current run. Resuming, checked below, gives it one again, still on
    // B.
    EXPECT_FALSE(session().currentRun);
    EXPECT_EQ(row(b).action->text(), QStringLiteral("Start"));

    // Start again resumes.
    click(row(b).action);
    loop().advance(0.6);
    loop().drain();
    EXPECT_EQ(manager->state(), State::running);
    ASSERT_TRUE(session().currentRun);
    EXPECT_EQ(session().currentRun->task(), b);
    EXPECT_EQ(row(b).action->text(), QStringLiteral("Stop"));
}

TEST_F(TaskCommandsTest, MinusAndPlusOnARowChangeItsLastFinishedWorkRunByAMinute)
{
    const auto a = makeTask(QStringLiteral("A"));
    const auto b = makeTask(QStringLiteral("B"));
    addRun(a, 600);
    // The break is there to be passed over: the buttons must change the work run of 600 seconds.
    addRun(a, 300, Mode::Break, 60);
    addRun(b, 1200);
    list->rebuild();
    showWindow();

    click(row(a).plus);
    EXPECT_EQ(lastWorkRunDuration(*a), 660);
    click(row(a).minus);
    click(row(a).minus);
    // 660 less two minutes is 540, below the first value, so minus does more than take back the
    // plus.
    EXPECT_EQ(lastWorkRunDuration(*a), 540);
    EXPECT_EQ(lastWorkRunDuration(*b), 1200);
}

TEST_F(TaskCommandsTest, MinusAndPlusInTheHeaderActOnTheActiveTask)
{
    const auto a = makeTask(QStringLiteral("A"));
    const auto b = makeTask(QStringLiteral("B"));
    addRun(a, 600);
    addRun(a, 300, Mode::Break, 60);
    addRun(b, 600);
    // The header buttons belong to no row, so the active task decides. B has the same 600 seconds,
    // and its value would change if the wrong task were picked.
    manager->activate(a);
    list->rebuild();
    showWindow();

    click(list->headerPlus);
    EXPECT_EQ(lastWorkRunDuration(*a), 660);
    click(list->headerMinus);
    click(list->headerMinus);
    EXPECT_EQ(lastWorkRunDuration(*a), 540);
    EXPECT_EQ(lastWorkRunDuration(*b), 600);
}

TEST_F(TaskCommandsTest, TheRowMenuCompletesResetsWithoutAskingAndOpensTheLog)
{
    // No answer is scripted: the presenter is here so that an unexpected question would be
    // counted.
    ScriptedPresenter presenter;
    const auto task = makeTask(QStringLiteral("A"));
    addRun(task, 600);
    list->rebuild();
    // Any control of a row can stand for it: the commands find the task from the control they are
    // given.
    QObject* control = row(task).action;

    list->commands->handleTaskMenu(control, TaskCommands::toggleComplete);
    EXPECT_TRUE(task->complete());
    list->commands->handleTaskMenu(control, TaskCommands::toggleComplete);
    EXPECT_FALSE(task->complete());

    list->commands->handleTaskMenu(control, TaskCommands::sessionsLog);
    ASSERT_EQ(list->logsShown.size(), 1u);
    EXPECT_EQ(list->logsShown.front(), task);

    list->commands->handleTaskMenu(control, TaskCommands::reset);
    loop().drain();
    EXPECT_TRUE(task->runs().empty());
    EXPECT_TRUE(presenter.alerts().empty());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Reset Task"));

    // Unknown tags and controls outside every row change nothing.
    list->commands->handleTaskMenu(control, 9);
    // The plus button of the header lies in no row, so no task can be found for it and the
    // completed mark stays off.
    list->commands->handleTaskMenu(list->headerPlus, TaskCommands::toggleComplete);
    EXPECT_FALSE(task->complete());
    EXPECT_TRUE(presenter.alerts().empty());
}

} // namespace
