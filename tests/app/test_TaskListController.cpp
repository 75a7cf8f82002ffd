/*
 * Drives the task list through the fixture's manager and checks what the table, its cells, the
 * header and the total under the list show afterwards. A typical test makes tasks, opens the list,
 * changes something by a manager call, a click or a row action, and calls settle() so that
 * deferred events arrive before it reads the widgets; events sent with postEvent() are checked at
 * once. The model's counters of resets and row reloads tell a full reload from the rebuild of one
 * row. A parameterised suite runs seven different changes against the same starting total.
 */
#include "app/ViewController.h"

#include "../store/test_ImporterSupport.h"
#include "TaskListTestSupport.h"

#include "ScriptedPresenter.h"
#include "app/TaskCommands.h"
#include "app/TaskDescriptionComboBox.h"
#include "store/Settings.h"
#include "store/TaskFilter.h"
#include "store/TasksController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TaskListControllerTest : public TaskListTest {
protected:
    // Both keys are written on each call, so a call with a tag alone also clears the search text
    // of an earlier call. applyFilter() comes last, so that it runs with both values in place.
    void setFilter(const QVariant& tag, const QString& text = {})
    {
        UserDefaults::standard().set(TaskFilter::filterTagKey, tag);
        UserDefaults::standard().setString(QStringLiteral("filterString"), text);
        manager->applyFilter();
    }
    // The state a cell shows: button title, or "badge"; and whether the box shows.
    static std::pair<QString, bool> shownState(TaskTableCellView* cell)
    {
        // "both" matches no expected value, so a cell that shows its badge and its button together
        // fails the comparison. Without a badge the title and the checked state are joined: an
        // unchecked button titled Start gives "Start/off".
        const QString action = cell->isShowingDoneBadge()
            ? (cell->isShowingActionButton() ? QStringLiteral("both") : QStringLiteral("badge"))
            : cell->actionButton()->text()
                + QLatin1String(cell->actionButton()->isChecked() ? "/on" : "/off");
        // isHidden() reports the widget's own hidden flag, so the answer does not depend on
        // whether the window around it is on screen.
        return { action, !cell->box()->isHidden() };
    }
    static QStringList titles(const std::vector<TaskRowAction>& actions)
    {
        QStringList out;
        for (const auto& a : actions)
            out << a.title;
        return out;
    }
};

TEST_F(TaskListControllerTest, TheWelcomeViewShowsWhileTheStoreHoldsNoTask)
{
    open();
    EXPECT_FALSE(controller->welcomeMessageView()->isHidden());
    EXPECT_EQ(table().numberOfRows(), 0);

    // The new task has to take the welcome view away, fill one row and, since the header names the
    // active task, become the active one.
    manager->newTask();
    settle();
    EXPECT_TRUE(controller->welcomeMessageView()->isHidden());
    EXPECT_EQ(table().numberOfRows(), 1);
    EXPECT_EQ(controller->taskNameLabel()->text(), QStringLiteral("Task 1"));
}

TEST_F(TaskListControllerTest, TheWelcomeViewHidesAlsoWhenTheFilterHidesTheNewTask)
{
    // A new task is not complete, so this filter keeps it out of the table. The welcome view has
    // to follow what the store holds and not the number of rows, which stays 0 here.
    setFilter(TaskFilter::Completed);
    open();
    EXPECT_FALSE(controller->welcomeMessageView()->isHidden());
    manager->newTask();
    settle();
    EXPECT_EQ(table().numberOfRows(), 0);
    EXPECT_TRUE(controller->welcomeMessageView()->isHidden());
}

TEST_F(TaskListControllerTest, CellsShowTheStateOfTheirTask)
{
    // The second argument is the task's index, and the list runs from the highest index down: 4,
    // 3, 2, 1 puts Idle in row 0 and Running in row 3.
    auto idle = makeTask(QStringLiteral("Idle"), 4);
    auto active = makeTask(QStringLiteral("Active"), 3);
    auto done = makeTask(QStringLiteral("Done"), 2);
    done->setComplete(true);
    auto running = makeTask(QStringLiteral("Running"), 1);
    manager->activate(active);
    // The run has no length yet; what makes it the running one is the flag together with its place
    // as the session's current run, both set by hand because no timer is started here.
    auto run = makeRun(running, now() - 60, now() - 60);
    run->setIsRunning(true);
    set->session->currentRun = run;
    open();

    EXPECT_EQ(shownState(cell(0)), std::make_pair(QStringLiteral("Start/off"), false));
    // Being active shows the box but leaves the button at Start; only the running task gets Stop.
    EXPECT_EQ(shownState(cell(1)), std::make_pair(QStringLiteral("Start/off"), true));
    EXPECT_EQ(shownState(cell(2)), std::make_pair(QStringLiteral("badge"), false));
    EXPECT_EQ(cell(2)->actionButton()->text(), QString());
    // The running task shows its box although another task is the active one, so the box stands
    // for active or running.
    EXPECT_EQ(shownState(cell(3)), std::make_pair(QStringLiteral("Stop/on"), true));
    set->session->currentRun.reset();
}

TEST_F(TaskListControllerTest, ActivationMovesTheBoxAndTheHeader)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    manager->activate(a);
    open();
    ASSERT_FALSE(cell(0)->box()->isHidden());
    manager->activate(b);
    QApplication::processEvents();
    EXPECT_TRUE(cell(0)->box()->isHidden());
    EXPECT_FALSE(cell(1)->box()->isHidden());
    EXPECT_EQ(controller->taskNameLabel()->text(), QStringLiteral("B"));
    EXPECT_FALSE(controller->taskWorkedTimeStackView()->isHidden());

    // No events are processed between this call and the checks, so clearing the active task has to
    // reach the cell and the header before activate() returns.
    manager->activate(nullptr);
    EXPECT_TRUE(cell(1)->box()->isHidden());
    EXPECT_EQ(controller->taskNameLabel()->text(), QString());
    EXPECT_TRUE(controller->taskWorkedTimeStackView()->isHidden());
}

TEST_F(TaskListControllerTest, AnEventWithAnIndexRebuildsOnlyThatRow)
{
    auto a = makeTask(QStringLiteral("A"), 3);
    auto b = makeTask(QStringLiteral("B"), 2);
    auto c = makeTask(QStringLiteral("C"), 1);
    open();
    // The counters are read after open(), because filling the table for the first time already
    // moves them.
    const int resets = model().resetCount();
    const int requests = table().viewRequests();

    // This form of renameTask() takes the row, so the event it posts carries an index and one cell
    // is enough: the view requests grow by 1 and the resets stay as they were.
    manager->renameTask(1, QStringLiteral("Bee"));
    settle();
    EXPECT_EQ(model().resetCount(), resets);
    EXPECT_EQ(model().rowReloadCount(), 1);
    EXPECT_EQ(table().viewRequests(), requests + 1);
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("Bee"));

    // Without an index the whole table reloads.
    manager->postEvent(TavrinManager::Event::taskModified(TaskEvent::nameChanged(b)));
    EXPECT_EQ(model().resetCount(), resets + 1);
    // One request came from the rename and three from the reload, one for each row of the table.
    EXPECT_EQ(table().viewRequests(), requests + 1 + 3);
}

TEST_F(TaskListControllerTest, ADeferredEventWhoseRowHoldsAnotherTaskReloads)
{
    auto a = makeTask(QStringLiteral("A"), 3);
    auto b = makeTask(QStringLiteral("B"), 2);
    auto c = makeTask(QStringLiteral("C"), 1);
    open();
    // The rename of B is posted for row 1; before it arrives, C moves to the top.
    manager->renameTask(b, QStringLiteral("Bee"));
    // Index 9 is now the highest, so the order becomes C, A, B. Row 1 holds A, and rebuilding just
    // that row for B's event would leave the new name off the screen.
    c->setIndex(9);
    controller->setObjects(controller->objects());
    // Counted after setObjects(), so that a reload caused by the new order is not mistaken for the
    // one the late event has to cause.
    const int resets = model().resetCount();
    settle();
    EXPECT_EQ(model().resetCount(), resets + 1);
    EXPECT_EQ(model().rowReloadCount(), 0);
    EXPECT_EQ(cell(0)->textField()->text(), QStringLiteral("C"));
    EXPECT_EQ(cell(2)->textField()->text(), QStringLiteral("Bee"));
}

TEST_F(TaskListControllerTest, ACompletedTaskLeavingTheFilteredListIsNotReplacedByItsNeighbour)
{
    makeTask(QStringLiteral("A"), 3);
    auto b = makeTask(QStringLiteral("B"), 2);
    makeTask(QStringLiteral("C"), 1);
    setFilter(TaskFilter::InProgress);
    open();
    // The event carries row 1; by the time it arrives, row 1 of the list holds C.
    manager->setTask(b, true);
    // The list shrinks from A, B, C to A, C when B is completed. B's row has to leave the table;
    // rebuilding row 1 in place would not bring the table down to two rows.
    settle();
    ASSERT_EQ(table().numberOfRows(), 2);
    EXPECT_EQ(cell(0)->textField()->text(), QStringLiteral("A"));
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("C"));
}

TEST_F(TaskListControllerTest, AnEventForAHiddenActiveTaskStillRefreshesTheHeader)
{
    auto open1 = makeTask(QStringLiteral("Open"), 2);
    auto done = makeTask(QStringLiteral("Done"), 1);
    done->setComplete(true);
    // The active task is completed and therefore filtered out, so it has no row to rebuild, yet
    // the header still shows its name and must follow the rename.
    manager->activate(done);
    setFilter(TaskFilter::InProgress);
    open();
    ASSERT_EQ(table().numberOfRows(), 1);
    const int resets = model().resetCount();
    manager->renameTask(done, QStringLiteral("Finished"));
    settle();
    EXPECT_EQ(model().resetCount(), resets + 1); // no index: a reload
    EXPECT_EQ(controller->taskNameLabel()->text(), QStringLiteral("Finished"));
}

TEST_F(TaskListControllerTest, ADescriptionSentFromACellSkipsTheNextReloadOnly)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    open();
    // The flag says that the change comes from a cell that already shows it. The next event uses
    // it up: the first description reloads nothing and clears the flag, the second rebuilds the
    // row as usual.
    controller->setTaskEditing(true);
    const int resets = model().resetCount();
    manager->setTaskDescription(0, QStringLiteral("Writing"));
    settle();
    EXPECT_FALSE(controller->taskEditing());
    EXPECT_EQ(model().rowReloadCount(), 0);
    EXPECT_EQ(model().resetCount(), resets);
    manager->setTaskDescription(0, QStringLiteral("Reading"));
    settle();
    EXPECT_EQ(model().rowReloadCount(), 1);
}

TEST_F(TaskListControllerTest, RowActions)
{
    auto open1 = makeTask(QStringLiteral("Open"), 3);
    auto done = makeTask(QStringLiteral("Done"), 2);
    done->setComplete(true);
    auto running = makeTask(QStringLiteral("Running"), 1);
    auto run = makeRun(running, now() - 60, now() - 60);
    run->setIsRunning(true);
    set->session->currentRun = run;
    open();
    // Rows follow the indexes 3, 2, 1: row 0 is the open task, row 1 the completed one and row 2
    // the running one.
    auto leading
        = [&](int row) { return controller->rowActions(table(), row, RowActionEdge::Leading); };
    auto trailing
        = [&](int row) { return controller->rowActions(table(), row, RowActionEdge::Trailing); };

    EXPECT_EQ(titles(leading(0)), QStringList { QStringLiteral("Completed") });
    EXPECT_EQ(leading(0)[0].backgroundColor, QColor(52, 199, 89));
    EXPECT_EQ(leading(0)[0].imageName, QStringLiteral("TavrinLongBreak"));
    EXPECT_EQ(
        titles(trailing(0)), (QStringList { QStringLiteral("Reset"), QStringLiteral("Delete") }));
    // QColor keeps 16 bits for a channel, and a half lies between 127 and 128 of 255, so a colour
    // built from whole numbers up to 255 would not compare equal.
    EXPECT_EQ(trailing(0)[0].backgroundColor, QColor::fromRgbF(1, 0.5, 0, 1));
    EXPECT_EQ(trailing(0)[0].imageName, QStringLiteral("BackCircleArrow"));
    EXPECT_EQ(trailing(0)[1].imageName, QStringLiteral("Trash"));
    EXPECT_EQ(trailing(0)[1].style, TaskRowAction::Style::Destructive);

    EXPECT_EQ(titles(leading(1)), QStringList { QStringLiteral("In Progress") });
    EXPECT_EQ(leading(1)[0].backgroundColor, QColor(0, 122, 255));
    EXPECT_EQ(leading(1)[0].imageName, QStringLiteral("TavrinWork"));

    // A running task can be neither completed, reset nor deleted from its row, so both edges stay
    // empty.
    EXPECT_TRUE(leading(2).empty());
    EXPECT_TRUE(trailing(2).empty());
    set->session->currentRun.reset();
}

TEST_F(TaskListControllerTest, RowActionHandlers)
{
    ScriptedPresenter presenter;
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    // Gives A a session, without which the check after the reset would hold even if the reset did
    // nothing.
    makeRun(a, now() - 900, now() - 600);
    open();

    // With no filter set the completed task keeps its place, so the calls below can still reach A
    // as row 0 and B as row 1.
    controller->rowActions(table(), 0, RowActionEdge::Leading)[0].handler();
    settle();
    EXPECT_TRUE(a->complete());

    // Reset asks nothing.
    controller->rowActions(table(), 0, RowActionEdge::Trailing)[0].handler();
    settle();
    EXPECT_TRUE(a->sessions().empty());
    EXPECT_TRUE(presenter.alerts().empty());

    // Delete asks first; "Annulla" keeps the task.
    presenter.answerAlert(QStringLiteral("cancel"));
    controller->rowActions(table(), 1, RowActionEdge::Trailing)[1].handler();
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_EQ(presenter.alerts()[0].request.informativeText,
        TaskCommands::deleteConfirmation(*b).informativeText)
        << "the one confirmation of the task commands";
    EXPECT_FALSE(b->isDeleted());
    presenter.answerAlert(QStringLiteral("delete"));
    controller->rowActions(table(), 1, RowActionEdge::Trailing)[1].handler();
    settle();
    // The test's own pointer keeps the object alive after the deletion, so its state can still be
    // asked.
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(table().numberOfRows(), 1);
}

TEST_F(TaskListControllerTest, ARightClickOffersTheRowActions)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    open();
    QWidget* viewport = table().viewport();
    // The point is in viewport coordinates, four pixels inside the row's corner, and the event
    // goes straight to the viewport, where a scroll area gets its mouse input.
    const QPoint onRow = table().rectOfRow(0).topLeft() + QPoint(4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
    QApplication::sendEvent(viewport, &event);
    ASSERT_TRUE(table().rowActionsVisible());
    QStringList shown;
    // Separators are left out, so the list compares the actions alone: those of the leading edge
    // first, then those of the trailing edge.
    for (QAction* action : table().rowActionMenu()->actions())
        if (!action->isSeparator())
            shown << action->text();
    EXPECT_EQ(shown,
        (QStringList {
            QStringLiteral("Completed"), QStringLiteral("Reset"), QStringLiteral("Delete") }));
    table().rowActionMenu()->actions().first()->trigger();
    // The menu has to close with the choice itself, before the change of the task has been
    // delivered by settle().
    EXPECT_FALSE(table().rowActionsVisible());
    settle();
    EXPECT_TRUE(a->complete());
    EXPECT_TRUE(cell(0)->isShowingDoneBadge());
}

TEST_F(TaskListControllerTest, ASessionEventWithoutASessionRefreshesEverything)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    open();
    const int resets = model().resetCount();
    // With no session event inside there is nothing to tell which row changed, so the whole table
    // has to reload.
    manager->postEvent(TavrinManager::Event::sessionModified());
    EXPECT_EQ(model().resetCount(), resets + 1);
}

TEST_F(TaskListControllerTest, SessionEventsShowTheCellState)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    manager->activate(a);
    open();
    auto run = makeRun(a, now(), now());
    run->setIsRunning(true);
    set->session->currentRun = run;
    // No timer runs in this test. The run and the session are changed by hand first, and the event
    // then makes the cell read them, so the order of these steps matters.
    manager->postEvent(
        TavrinManager::Event::sessionModified(TavrinManager::SessionEvent::started(a, 3000)));
    EXPECT_EQ(cell(0)->actionButton()->text(), QStringLiteral("Stop"));
    set->session->currentRun.reset();
    run->setIsRunning(false);
    manager->postEvent(
        TavrinManager::Event::sessionModified(TavrinManager::SessionEvent::paused(a)));
    EXPECT_EQ(cell(0)->actionButton()->text(), QStringLiteral("Start"));
    // A pause does not end the activation: the button goes back to Start and the box stays.
    EXPECT_FALSE(cell(0)->box()->isHidden());
}

TEST_F(TaskListControllerTest, AnEditorChangingAWorkRunRebuildsItsRowAndTheHeader)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    manager->activate(b);
    // From 3600 to 1800 seconds ago is 30 minutes. Moving the start back to 7200 seconds ago makes
    // it 5400 seconds, or 1h 30m.
    auto work = makeRun(b, now() - 3600, now() - 1800);
    auto pause = makeRun(b, now() - 1700, now() - 1600, QStringLiteral("break"));
    open();
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("30m"));
    work->setStartDate(now() - 7200);
    // The work run has already changed when the break is reported, so the row is out of date at
    // this moment; still, an event for a break must not rebuild it, as breaks do not count as
    // worked time.
    manager->postEvent(TavrinManager::Event::runModified(pause));
    EXPECT_EQ(model().rowReloadCount(), 0);
    manager->postEvent(TavrinManager::Event::runModified(work));
    EXPECT_EQ(model().rowReloadCount(), 1);
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("1h 30m"));
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("1h 30m"));
}

TEST_F(TaskListControllerTest, AddedAndDeletedSessionsAndTheirUndoReachTheRowsWorkedTime)
{
    // A has no runs and is here to push B to row 1, so that a rebuild of the wrong row would show.
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    manager->activate(b);
    makeRun(b, now() - 7200, now() - 5400);
    open();
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("30m"));
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("30m"));
    // As a dial or a log adds a session.
    std::shared_ptr<TavrinRun> added;
    // The new run lasts 3600 - 2400 = 1200 seconds, so the 30 minutes of B become 50. The callback
    // hands over the run, which the test needs later to delete it.
    manager->createRun(Mode::Work, now() - 3600, now() - 2400, b, {},
        [&](const std::shared_ptr<TavrinRun>& run) { added = run; });
    settle();
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("50m"));
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("50m"));
    // Undone after the dial closed.
    undo().undo();
    settle();
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("30m"));
    undo().redo();
    settle();
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("50m"));
    // The pointer from the creation still has to work here, after the run was undone and redone.
    manager->deleteRuns({ added });
    settle();
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("30m"));
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("30m"));
    // This undoes the deletion and not the creation, so the 20 minutes come back.
    undo().undo();
    settle();
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("50m"));
    (void)a;
}

TEST_F(TaskListControllerTest, ASearchReloadsTheTable)
{
    makeTask(QStringLiteral("Alpha"), 2);
    makeTask(QStringLiteral("Beta"), 1);
    open();
    // The filter changes while the list is open and nothing settles in between, so the table has
    // to follow at once. "bet" finds "Beta": upper and lower case do not matter.
    setFilter(TaskFilter::All, QStringLiteral("bet"));
    EXPECT_EQ(table().numberOfRows(), 1);
    EXPECT_EQ(cell(0)->textField()->text(), QStringLiteral("Beta"));
}

TEST_F(TaskListControllerTest, CommitEditingEndsAnEditInTheList)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    open();
    QLineEdit* name = cell(0)->textField();
    QTest::mouseClick(name, Qt::LeftButton, {}, middle(name));
    ASSERT_TRUE(name->hasFocus());
    QTest::keyClicks(name, QStringLiteral("x"));
    // Set by hand, so that the check below shows commitEditing() clearing it and not merely that
    // it was never set.
    controller->setTaskEditing(true);
    EXPECT_TRUE(controller->commitEditing());
    EXPECT_FALSE(name->hasFocus());
    EXPECT_FALSE(controller->taskEditing());
    settle();
    // The typed letter reaches the task when the edit ends; the name is read after settle() to
    // leave room for a deferred write.
    EXPECT_EQ(a->name(), QStringLiteral("Ax"));
}

TEST_F(TaskListControllerTest, NotificationsWithoutAnEventAreIgnored)
{
    makeTask(QStringLiteral("A"), 1);
    open();
    const int resets = model().resetCount();
    // The notification has the right name and sender but carries no event, so the controller must
    // return without touching the table.
    NotificationCenter::defaultCenter().post(TavrinManager::notificationName(), manager.get());
    EXPECT_EQ(model().resetCount(), resets);
}

TEST_F(TaskListControllerTest, TheMinuteButtonsOfTheHeaderWorkOnTheActiveTask)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    // The two runs last 1800 and 300 seconds, 2100 in all. Plus adds one minute, 2160 seconds or
    // 36m, and minus takes it off again.
    makeRun(a, now() - 3600, now() - 1800);
    makeRun(a, now() - 600, now() - 300);
    manager->activate(a);
    open();
    controller->taskWorkedTimeStackView()->setTrackMouse(false);
    QToolButton* plus = controller->taskWorkedTimeStackView()->plusButton();
    QTest::mouseClick(plus, Qt::LeftButton, {}, middle(plus));
    settle();
    EXPECT_EQ(a->workedTime(), 2160);
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("36m"));
    QToolButton* minus = controller->taskWorkedTimeStackView()->minusButton();
    QTest::mouseClick(minus, Qt::LeftButton, {}, middle(minus));
    settle();
    EXPECT_EQ(a->workedTime(), 2100);
}

} // namespace

namespace {

TEST_F(TaskListControllerTest, StartAndStopFromACell)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    open();
    QPushButton* start = cell(1)->actionButton();
    QTest::mouseClick(start, Qt::LeftButton, {}, middle(start));
    clock.loop.advance(1.0);
    QApplication::processEvents();
    // Nothing activated B beforehand: starting work from a cell also makes its task the active
    // one.
    EXPECT_EQ(manager->activeTask(), b);
    EXPECT_EQ(cell(1)->actionButton()->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(cell(1)->actionButton()->isChecked());
    EXPECT_FALSE(cell(1)->box()->isHidden());
    // The running task offers no row actions.
    EXPECT_TRUE(controller->rowActions(table(), 1, RowActionEdge::Trailing).empty());

    // Stop pauses at the next tick.
    QPushButton* stop = cell(1)->actionButton();
    QTest::mouseClick(stop, Qt::LeftButton, {}, middle(stop));
    clock.loop.advance(1.5);
    QApplication::processEvents();
    EXPECT_EQ(manager->state(), TavrinWork::State::paused);
    EXPECT_EQ(cell(1)->actionButton()->text(), QStringLiteral("Start"));
    EXPECT_FALSE(cell(1)->actionButton()->isChecked());
    // A paused session is still a session. It is ended and its remaining events are drained before
    // the fixture goes away.
    manager->tavrinWork()->stop();
    drain();
}

} // namespace

// --- The total under the list follows every change of a listed task's worked time -----------

namespace {

// Holds a list whose total starts at 5400 seconds, 3600 from A and 1800 from B, and the ways to
// change it. The changes are public because the table of cases takes pointers to them from outside
// the class. They leave settling to total().
class TaskListTotalTest : public TaskListTest {
public:
    // The changes, each a different way a listed task's worked time moves.
    void reset() { manager->resetTask(a); }
    void pause()
    {
        manager->startWork(a);
        // Half a second past a whole one keeps the request clear of a tick. The pause takes effect
        // at the next tick, which the extra second below provides; stop() needs no such step.
        clock.loop.advanceInSteps(120.5);
        manager->requestPause();
        clock.loop.advanceInSteps(1);
    }
    void stop()
    {
        manager->startWork(a);
        clock.loop.advanceInSteps(120.5);
        manager->tavrinWork()->stop();
    }
    // Adds 1000 - 400 = 600 seconds to B, which makes the total 6000.
    void addRun() { manager->createRun(Mode::Work, now() - 1000, now() - 400, b); }
    void deleteRun() { manager->deleteRuns({ aRun }); }
    void editRuns()
    {
        // A's run grows from 3600 to 9000 - 3600 = 5400 seconds, so the total rises to 7200. The
        // date is set directly on the run, and the event after it tells the list.
        aRun->setStartDate(now() - 9000);
        manager->postTaskEventAsync(TavrinManager::TaskEvent::runsEdited(a));
    }
    void import()
    {
        const QString path = dir.filePath(QStringLiteral("in.xml"));
        QFile file(path);
        // A failed assertion leaves this method only; the test goes on and then fails on the
        // unchanged total.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml::document(xml::task("C", xml::run(now() - 900, now() - 300))));
        // Closing writes out what the file still buffers, so it has to come before the import
        // reads the path. The run in it adds 900 - 300 = 600 seconds under a new task.
        file.close();
        manager->importFile(path);
    }

protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since makeTask(), makeRun() and open() belong
        // to it.
        TaskListTest::SetUp();
        a = makeTask(QStringLiteral("A"), 2);
        b = makeTask(QStringLiteral("B"), 1);
        aRun = makeRun(a, now() - 7200, now() - 3600);
        makeRun(b, now() - 3000, now() - 1200);
        ASSERT_TRUE(context().save().ok);
        open();
    }
    // Settles before reading, so callers need no settle() of their own. It returns the value
    // behind the view, in seconds, and not its text, which would hide small differences.
    double total()
    {
        settle();
        return controller->totalAndSearchBackgroundView()
            ->totalWorkedTimeStackView()
            ->objectValue()
            .toDouble();
    }

    std::shared_ptr<TavrinTask> a;
    std::shared_ptr<TavrinTask> b;
    std::shared_ptr<TavrinRun> aRun;
};

struct TotalCase {
    std::string name;
    // A pointer to a member, so that each case can run its change on the fixture of its own test.
    void (TaskListTotalTest::*change)();
    // The total after the change; before it, 1 h + 30 min.
    double after;
    // False ends the test after the first check, with no undo or redo tried.
    bool undoable;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TotalCase.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const TotalCase& c, std::ostream* os)
{
    *os << c.name;
}

class TotalAfterEachEvent : public TaskListTotalTest,
                            public ::testing::WithParamInterface<TotalCase> { };

} // namespace

TEST_P(TotalAfterEachEvent, IsShownAtOnceAndAfterItsUndoAndRedo)
{
    const double before = 5400;
    ASSERT_EQ(total(), before);
    (this->*GetParam().change)();
    // A session's run lasts to the tick of its pause or its stop, give or take a second.
    EXPECT_NEAR(total(), GetParam().after, 1);
    if (!GetParam().undoable)
        return;
    undo().undo();
    EXPECT_EQ(total(), before) << "after the undo";
    undo().redo();
    // Exact, unlike the first check: the undoable cases (Reset, RunAdded, RunDeleted) involve no
    // session timed by the clock.
    EXPECT_EQ(total(), GetParam().after) << "after the redo";
}

// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores. Reset takes away A's 3600 seconds and leaves 1800; the two sessions add about 120
// and give 5520.
INSTANTIATE_TEST_SUITE_P(Each, TotalAfterEachEvent,
    ::testing::Values(TotalCase { "Reset", &TaskListTotalTest::reset, 1800, true },
        TotalCase { "Pause", &TaskListTotalTest::pause, 5520, false },
        TotalCase { "Stop", &TaskListTotalTest::stop, 5520, false },
        TotalCase { "RunAdded", &TaskListTotalTest::addRun, 6000, true },
        TotalCase { "RunDeleted", &TaskListTotalTest::deleteRun, 1800, true },
        TotalCase { "RunsEdited", &TaskListTotalTest::editRuns, 7200, false },
        TotalCase { "Import", &TaskListTotalTest::import, 6000, false }),
    [](const auto& info) { return info.param.name; });

TEST_F(TaskListControllerTest, AShortRunDroppedAtAPauseOrAStopLeavesWhatTheStoreHolds)
{
    // Both stretches of work below, 31.5 and 20.5 seconds, stay under this minimum, so neither may
    // leave a session behind.
    Settings::setMinimumRunTime(60);
    auto a = makeTask(QStringLiteral("A"), 1);
    manager->activate(a);
    open();
    const QString never = QStringLiteral("Never run yet");
    manager->startWork(a);
    clock.loop.advanceInSteps(31.5);
    settle();
    // Shows that the running time did reach the header and the row. Otherwise the later checks
    // would also pass on a list that never changed.
    ASSERT_EQ(controller->taskWorkedTimeStackView()->text(), QStringLiteral("30s"));
    ASSERT_EQ(cell(0)->totalWorkedTimeStackView()->text(), QStringLiteral("30s"));

    manager->requestPause();
    clock.loop.advanceInSteps(1);
    settle();
    ASSERT_TRUE(a->sessions().empty()) << "shorter than the minimum: dropped";
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), never);
    EXPECT_EQ(cell(0)->totalWorkedTimeStackView()->text(), never);

    // The second round ends by a stop and not a pause, so the run is dropped by the other way out,
    // with the same text expected.
    manager->resumeSession(a);
    clock.loop.advanceInSteps(20.5);
    manager->tavrinWork()->stop();
    settle();
    ASSERT_TRUE(a->sessions().empty());
    EXPECT_EQ(controller->taskWorkedTimeStackView()->text(), never);
    EXPECT_EQ(cell(0)->totalWorkedTimeStackView()->text(), never);
}
