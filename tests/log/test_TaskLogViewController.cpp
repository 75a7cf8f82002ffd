// The activity log of one task: its header and the manager events it follows, the table of day
// groups (rows, heights, tool tips, selection), deletion by keys, command and row action, the
// day dial and the session editor it opens, the sessions the dial adds, and its closing.
#include "LogTestSupport.h"

#include "app/TaskDescriptionComboBox.h"
#include "editors/DayDialTexts.h"
#include "editors/TavrinRunEditor.h"
#include "kit/Popover.h"
#include "kit/WindowFrameAutosave.h"
#include "log/DoubleClickableText.h"
#include "log/RunGroupRow.h"
#include "platform/UserDefaults.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Drives an open activity log through its controller, its table and the popovers it opens, and
// compares the result with the sessions, the undo stack and the recorded events. A typical test
// creates sessions, opens the log, acts, and calls settle() so that queued events and reloads
// finish before rows are read. Most row numbers rest on twoDays(): row 0 is a day, 1 and 2 its
// sessions first and second, row 3 the next day, row 4 its session third. What happens before a
// reload has to be checked ahead of settle(), and events are counted from the last clearEvents().
class TaskLogTest : public LogTest {
protected:
    QList<int> selected() { return log().selectedRows(); }
    QString undoName() { return undo().undoActionName(); }
    // Returns copies in the order recorded, so a caller can check the task an event carries as
    // well as the count. Building a std::string makes the comparison one of text, not of pointer
    // addresses.
    std::vector<TaskEvent> eventsOf(const char* name) const
    {
        std::vector<TaskEvent> found;
        for (const TaskEvent& e : taskEvents())
            if (std::string(e.name()) == name)
                found.push_back(e);
        return found;
    }
};

// ---- Header ----

TEST_F(TaskLogTest, TheHeaderShowsTheTaskAndTheWindowIsTitledByIt)
{
    // Completed before the log opens, so the ticked box must come from the header's first fill and
    // not from a later event.
    task->setComplete(true);
    openLog();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Sessions"));
    EXPECT_EQ(log().taskNameLabel()->text(), QStringLiteral("Report"));
    EXPECT_EQ(log().completedCheckBox()->checkState(), Qt::Checked);
    EXPECT_TRUE(log().completedCheckBox()->isVisible());
    EXPECT_FALSE(log().runningLabel()->isVisible());
    EXPECT_TRUE(log().isObservingManager());
}

// Runs the start and stop cycle once per mode in the same window, so the second pass also shows
// that the stop of the first left the header ready for another start.
TEST_F(TaskLogTest, TheRunningLabelTakesTheColourOfTheRecordedKind)
{
    openLog();
    for (const Mode mode : { Mode::Work, Mode::Break }) {
        SCOPED_TRACE(int(mode));
        set->session->mode = mode;
        auto run = makeRun(task, now() - 60, now() - 60);
        run->setIsRunning(true);
        // The started event carries the task and a number but no mode, so the session's mode and
        // current run have to be in place before it is posted. The stop below likewise clears the
        // run first.
        set->session->currentRun = run;
        manager->postEvent(Event::sessionModified(SessionEvent::started(task, 1500)));
        EXPECT_FALSE(log().completedCheckBox()->isVisible());
        EXPECT_TRUE(log().runningLabel()->isVisible());
        EXPECT_EQ(log().runningLabel()->palette().color(QPalette::WindowText),
            TaskLogViewController::runningLabelColor(mode));
        set->session->currentRun.reset();
        manager->postEvent(Event::sessionModified(SessionEvent::stopped(nullptr, task)));
        EXPECT_TRUE(log().completedCheckBox()->isVisible());
        EXPECT_FALSE(log().runningLabel()->isVisible());
    }
    // The loop compares the label with runningLabelColor() itself and would accept whatever colour
    // that returns. These literals pin the two colours.
    EXPECT_EQ(TaskLogViewController::runningLabelColor(Mode::Work),
        QColor::fromRgbF(0.137f, 0.47f, 0.745f));
    EXPECT_EQ(TaskLogViewController::runningLabelColor(Mode::Break),
        QColor::fromRgbF(0.749f, 0.352f, 0.949f));
}

TEST_F(TaskLogTest, ASessionOfAnotherTaskChangesNothing)
{
    openLog();
    auto run = makeRun(other, now() - 60, now() - 60);
    run->setIsRunning(true);
    set->session->currentRun = run;
    manager->postEvent(Event::sessionModified(SessionEvent::started(other, 1500)));
    EXPECT_FALSE(log().runningLabel()->isVisible());
    // Asked without a settle() in between, because settling would let a pending reload run and
    // hide that one had been requested.
    EXPECT_FALSE(log().isReloadPending()) << "no refresh for another task";
    set->session->currentRun.reset();
}

// Renames another task first, then this one, to show that the log filters rename events by task.
// The label follows the event, while the window title keeps the text it had until the header is
// updated as a whole.
TEST_F(TaskLogTest, ARenameFromElsewhereUpdatesTheNameButNotTheTitle)
{
    openLog();
    manager->renameTask(other, QStringLiteral("Mail"));
    settle();
    EXPECT_EQ(log().taskNameLabel()->text(), QStringLiteral("Report"));
    manager->renameTask(task, QStringLiteral("Budget"));
    settle();
    EXPECT_EQ(log().taskNameLabel()->text(), QStringLiteral("Budget"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Report Sessions"));
    // A full header update is what rewrites the title: after the rename it still read "Report
    // Sessions", and this call makes it "Budget Sessions".
    log().updateTaskHeader();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Budget Sessions"));
}

TEST_F(TaskLogTest, TheNameFieldRenamesOnlyWithAnotherName)
{
    openLog();
    clearEvents();
    // Committing the unchanged name must post no nameChanged event. The second half then shows
    // that the same path does post exactly one when the text differs.
    log().taskNameLabel()->setText(QStringLiteral("Report"));
    log().taskNameAction();
    settle();
    EXPECT_EQ(eventsNamed("nameChanged"), 0);
    log().taskNameLabel()->setText(QStringLiteral("Annual report"));
    log().taskNameAction();
    settle();
    EXPECT_EQ(task->name(), QStringLiteral("Annual report"));
    EXPECT_EQ(eventsNamed("nameChanged"), 1);
}

TEST_F(TaskLogTest, TheCompletedBoxCountsAMixedStateAsCompleted)
{
    openLog();
    struct Case {
        Qt::CheckState state;
        bool complete;
    };
    // The expected values alternate true, false, true, so from the second case on none can pass on
    // the state its predecessor left behind.
    for (const Case k : { Case { Qt::PartiallyChecked, true }, Case { Qt::Unchecked, false },
             Case { Qt::Checked, true } }) {
        log().completedCheckBox()->setTristate(true);
        log().completedCheckBox()->setCheckState(k.state);
        log().completedCheckBoxAction();
        settle();
        EXPECT_EQ(task->complete(), k.complete) << int(k.state);
        // The partly checked case ends as Checked: the action completes the task, and the event
        // that follows replaces the mixed state with the task's own.
        EXPECT_EQ(log().completedCheckBox()->checkState(), k.complete ? Qt::Checked : Qt::Unchecked)
            << "the event puts the box in step";
    }
}

// ---- Rows ----

TEST_F(TaskLogTest, DayGroupsOfTwoAndOneGiveFiveRowsWithTheirHeights)
{
    twoDays();
    openLog();
    // Two days with two sessions and one give (1 + 2) + (1 + 1) = 5 rows, with the day rows at 0
    // and 3.
    ASSERT_EQ(log().numberOfRows(), 5);
    EXPECT_EQ(table().model()->rowCount(), 5);
    EXPECT_EQ(log().groupRowIndexes(), (std::vector<int> { 0, 3 }));
    // A path is the group's index, then the session's index within it, and -1 in second place
    // stands for the day row itself. Row 5 is one past the end and gives no path instead of a
    // wrong one.
    EXPECT_EQ(log().indexPath(3), (RunIndexPath { 1, -1 }));
    EXPECT_EQ(log().indexPath(4), (RunIndexPath { 1, 0 }));
    EXPECT_EQ(log().indexPath(5), std::nullopt);
    for (int row : { 0, 1, 2 })
        EXPECT_EQ(log().sectionIndex(row), 0) << row;
    for (int row : { 3, 4 })
        EXPECT_EQ(log().sectionIndex(row), 1) << row;
    EXPECT_EQ(log().runForRow(1), first);
    EXPECT_EQ(log().runForRow(4), third);
    for (int row : { 0, 3 }) {
        EXPECT_EQ(log().heightOfRow(row), 28);
        EXPECT_EQ(table().rowHeight(row), 28);
        // A day row is a single cell across the whole width, so its span must equal the column
        // count. Adding a column without widening the span breaks this.
        EXPECT_EQ(table().columnSpan(row, 0), TaskLogTableModel::ColumnCount);
    }
    EXPECT_EQ(table().rowHeight(1), log().heightOfRow(1));
    // Session rows have no height of their own: they follow the table's default section size,
    // whereas day rows are fixed at 28.
    EXPECT_EQ(log().heightOfRow(1), table().verticalHeader()->defaultSectionSize());
}

TEST_F(TaskLogTest, CellsShowTheGroupTheKindAndTheSession)
{
    twoDays();
    openLog();
    // Without a column the value is the whole group of that day row. A std::any_cast by value
    // throws when the stored type differs, so these casts check the type handed out as well as its
    // content.
    const auto group = std::any_cast<std::shared_ptr<RunGroup>>(log().objectValue(std::nullopt, 0));
    EXPECT_EQ(group->date(), at(0, 0, -1));
    const auto kind = std::any_cast<QVariantMap>(log().objectValue(QStringLiteral("kind"), 2));
    EXPECT_EQ(kind.value(QStringLiteral("image")).toString(), QStringLiteral("Break Dot"));
    EXPECT_EQ(kind.value(QStringLiteral("kind")).toString(), second->localizedKind());
    // A session without a kind must still get a dot. Row 4 then falls back to the work one.
    third->setKind(std::nullopt);
    const auto missing = std::any_cast<QVariantMap>(log().objectValue(QStringLiteral("kind"), 4));
    EXPECT_EQ(missing.value(QStringLiteral("image")).toString(), QStringLiteral("Work Dot"));
    EXPECT_EQ(std::any_cast<std::shared_ptr<TavrinRun>>(
                  log().objectValue(QStringLiteral("description"), 1)),
        first);
    EXPECT_FALSE(log().objectValue(QStringLiteral("kind"), 0).has_value()) << "a day row";
    // Row 7 lies past the five rows, and the answer is an empty std::any. On a day row the same
    // holds once a column is named, as the line above checks.
    EXPECT_FALSE(log().objectValue(std::nullopt, 7).has_value());

    RunGroupRow* row = log().rowView(3);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->group()->date(), at(0));
    EXPECT_EQ(row->groupDurationField()->text(), QStringLiteral("1h"));
    // Day rows have a view of their own. A session row returns null, so callers have to test the
    // pointer.
    EXPECT_EQ(log().rowView(1), nullptr);
}

TEST_F(TaskLogTest, ToolTipsTellTheRunningSessionFromTheOthers)
{
    twoDays();
    auto running = work(at(17), at(17));
    running->setIsRunning(true);
    openLog();
    // The row is looked up and not written as a number, because it depends on where the list
    // places this session among those of its day.
    const int runningRow = *log().row(*running);
    EXPECT_EQ(log().rowToolTip(runningRow), QStringLiteral("Now running…"));
    EXPECT_EQ(log().rowToolTip(1), QStringLiteral("Double click to edit the session"));
    // Asks through the model as well, since that is the way the table obtains a tip. A day row has
    // none and yields an empty string.
    EXPECT_EQ(table().model()->index(1, 3).data(Qt::ToolTipRole).toString(),
        QStringLiteral("Double click to edit the session"));
    EXPECT_EQ(log().rowToolTip(0), QString());
}

// One session from 22:00 to 02:00 gives the rows day, late, day, late, early. Row and session are
// therefore not one to one: runForRow() maps both 1 and 3 to the same session, while row() can
// name just one of them.
TEST_F(TaskLogTest, ASessionAcrossMidnightIsListedUnderBothDays)
{
    auto late = work(at(22, 0, -1), at(2));
    auto early = work(at(3), at(4));
    openLog();
    ASSERT_EQ(log().groups().size(), 2u);
    EXPECT_EQ(log().runForRow(1), late);
    EXPECT_EQ(log().runForRow(3), late);
    EXPECT_EQ(log().runForRow(4), early);
    // Selecting its second listing and reloading selects its first.
    log().selectRows({ 3 });
    log().reloadRuns();
    settle();
    // The selection is carried over a reload as sessions, not as row numbers. Row 3 becomes
    // "late", and looking "late" up again finds its first listing, row 1.
    EXPECT_EQ(selected(), (QList<int> { 1 }));
}

TEST_F(TaskLogTest, AClickOnADayRowSelectsNothingAndAShiftSelectionSkipsIt)
{
    twoDays();
    openLog();
    click(0);
    EXPECT_TRUE(selected().isEmpty());
    click(2);
    EXPECT_EQ(selected(), (QList<int> { 2 }));
    // The range from row 2 to row 4 includes the day row 3, which has to drop out and leave 2 and
    // 4.
    click(4, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QList<int> { 2, 4 }));
    // Of the proposed rows, 0 and 3 are days and 9 does not exist, so 1 and 4 remain. Out-of-range
    // rows are dropped without failing.
    EXPECT_EQ(log().allowedSelection({ 0, 1, 3, 4, 9 }), (QList<int> { 1, 4 }));
}

TEST_F(TaskLogTest, AReloadKeepsTheSelectedSessionsWhereTheyMoved)
{
    twoDays();
    openLog();
    log().selectRows({ 4 });
    // A session of an earlier day moves the selected one down a row.
    work(at(9, 0, -2), at(10, 0, -2));
    manager->postTaskEventAsync(TaskEvent::runAdded(task));
    settle();
    // The earlier day sorts to the top and brings two rows, its day row and its session, so the
    // selected session goes from row 4 to row 6.
    EXPECT_EQ(selected(), (QList<int> { 6 }));
    EXPECT_EQ(log().runForRow(6), third);
}

// ---- Deleting ----

TEST_F(TaskLogTest, BackspaceDeletesTheSelectionInOneUndoStep)
{
    twoDays();
    openLog();
    log().selectRows({ 1, 2 });
    table().setFocus();
    // Clears what opening the log recorded, so that the count of runsEdited below belongs to the
    // key press alone.
    clearEvents();
    QTest::keyClick(&table(), Qt::Key_Backspace);
    // The selection and the sessions change at once, within the key press. The rows follow after
    // settle().
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(first->isDeleted());
    EXPECT_TRUE(second->isDeleted());
    EXPECT_FALSE(third->isDeleted());
    EXPECT_EQ(undoName(), QStringLiteral("2 Delete Session(s)"));
    settle();
    // The first day loses both its sessions and its day row goes with them: 5 - 3 = 2 rows. The
    // single undo further down brings back all five.
    EXPECT_EQ(log().numberOfRows(), 2);
    EXPECT_TRUE(selected().isEmpty());
    // The keys tell the other windows as the row action does.
    ASSERT_EQ(eventsOf("runsEdited").size(), 1u);
    EXPECT_EQ(eventsOf("runsEdited").front().task(), task);

    undo().undo();
    settle();
    EXPECT_FALSE(first->isDeleted());
    EXPECT_EQ(log().numberOfRows(), 5);
}

// Backspace with nothing selected must not register an empty undo step, and other keys must not
// delete although a session is selected. canUndo() covers both, whichever row the Down key leaves
// selected.
TEST_F(TaskLogTest, OtherKeysAndAnEmptySelectionDeleteNothing)
{
    twoDays();
    openLog();
    table().setFocus();
    QTest::keyClick(&table(), Qt::Key_Backspace);
    EXPECT_FALSE(undo().canUndo());
    log().selectRows({ 1 });
    for (const Qt::Key key : { Qt::Key_A, Qt::Key_Space, Qt::Key_Down })
        QTest::keyClick(&table(), key);
    EXPECT_FALSE(first->isDeleted());
    EXPECT_FALSE(second->isDeleted());
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(TaskLogTest, BothListingsOfAMidnightSessionDeleteItOnce)
{
    auto late = work(at(22, 0, -1), at(2));
    work(at(3), at(4));
    openLog();
    // Rows 1 and 3 are the two listings of one session. selectedSessions() folds them into one
    // entry, so the undo name counts 1 and the session is not deleted twice.
    log().selectRows({ 1, 3 });
    EXPECT_EQ(log().selectedSessions(), (RunList { late }));
    log().deleteSelectedRuns(nullptr);
    EXPECT_TRUE(late->isDeleted());
    EXPECT_EQ(undoName(), QStringLiteral("1 Delete Session(s)"));
}

TEST_F(TaskLogTest, TheRowActionDeletesItsSessionAndADayRowHasNone)
{
    twoDays();
    openLog();
    EXPECT_TRUE(log().rowActions(0).empty());
    EXPECT_TRUE(log().rowActions(9).empty());
    // Selects a different row from the one acted on: the action must delete the session of row 2
    // and leave the selected one alone, yet still clear the selection.
    log().selectRows({ 4 });
    const auto actions = log().rowActions(2);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions.front().title, QStringLiteral("Delete"));
    EXPECT_TRUE(actions.front().destructive);
    clearEvents();
    actions.front().handler();
    EXPECT_TRUE(second->isDeleted());
    EXPECT_FALSE(first->isDeleted());
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(undoName(), QStringLiteral("1 Delete Session(s)"));
    settle();
    // The row action reports runsEdited once, like the Backspace key, so other windows learn of
    // the deletion whichever way it was made.
    EXPECT_EQ(eventsOf("runsEdited").size(), 1u);
    undo().undo();
    EXPECT_FALSE(second->isDeleted());
}

// The command is enabled by the selection alone. It is off with none, on with row 4, and off again
// after deleting, because deleting clears the selection.
TEST_F(TaskLogTest, TheDeleteCommandFollowsTheSelection)
{
    twoDays();
    openLog();
    EXPECT_FALSE(table().validateDelete()) << "nothing selected";
    log().selectRows({ 4 });
    EXPECT_TRUE(table().validateDelete());
    EXPECT_EQ(log().validateCommand(QStringLiteral("delete:"), nullptr), true);
    table().performCommand(QStringLiteral("delete:"), nullptr);
    EXPECT_TRUE(third->isDeleted());
    EXPECT_EQ(log().validateCommand(QStringLiteral("delete:"), nullptr), false);
}

// ---- The dial and the session editor ----

TEST_F(TaskLogTest, DoubleClickingADayRowOpensItsDialWithTheLogAsDelegate)
{
    twoDays();
    openLog();
    // Starts with a selected session, otherwise the check that a double click on a day row clears
    // the selection would pass without proving anything.
    log().selectRows({ 4 });
    doubleClick(0);
    settle();
    RunSliceEditor* dial = log().dayEditor();
    ASSERT_NE(dial, nullptr);
    // The log has several base classes, so the cast names the base whose address the dial holds.
    // The same goes for the other casts of &log() in these tests.
    EXPECT_EQ(dial->delegate(), static_cast<RunGroupEditorDelegate*>(&log()));
    EXPECT_EQ(dial->selectedGroup()->date(), at(0, 0, -1));
    EXPECT_EQ(log().popoverRow(), 0);
    EXPECT_TRUE(selected().isEmpty()) << "a day row clears the selection";
    ASSERT_NE(log().runSliceEditorPopover(), nullptr);
    EXPECT_TRUE(log().runSliceEditorPopover()->isShown());

    // Closing the dial must drop both the editor and its row, and post exactly one runsEdited for
    // the task. The events are cleared first so that opening it does not count.
    clearEvents();
    log().runSliceEditorPopover()->close();
    settle();
    EXPECT_EQ(log().dayEditor(), nullptr);
    EXPECT_EQ(log().popoverRow(), std::nullopt);
    EXPECT_EQ(eventsOf("runsEdited").size(), 1u);
    EXPECT_EQ(eventsOf("runsEdited").front().task(), task);
}

TEST_F(TaskLogTest, DoubleClickingASessionRowOpensTheSessionEditor)
{
    twoDays();
    openLog();
    doubleClick(2);
    settle();
    Popover* popover = log().runEditorPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isShown());
    auto* editor = popover->findChild<TavrinRunEditor*>();
    ASSERT_NE(editor, nullptr);
    // Row 2 lists second, and the editor must hold that very session. Opening it must not also
    // open a day dial.
    EXPECT_EQ(editor->run(), second);
    EXPECT_EQ(editor->presentingLog(), static_cast<TaskLogView*>(&log()));
    EXPECT_EQ(log().dayEditor(), nullptr);
    popover->close();
    settle();
}

// Follows the selection in both directions. The dial reports through setSelectedRun(), which moves
// the table's selection and the popover's row. The table reports through its selection model,
// which moves the dial. Each step starts from the state the one before it left, so their order
// matters.
TEST_F(TaskLogTest, TheDialAndTheTableKeepTheirSelectionsInStep)
{
    twoDays();
    openLog();
    log().openDayEditor(0);
    settle();
    RunSliceEditor* dial = log().dayEditor();
    ASSERT_NE(dial, nullptr);
    // The dial chose a session: the table follows.
    log().setSelectedRun(second);
    EXPECT_EQ(selected(), (QList<int> { 2 }));
    EXPECT_EQ(log().popoverRow(), 2);
    EXPECT_EQ(log().selectedRun(), second);
    // The dial chose nothing: the day's row would be selected, which leaves no session.
    log().setSelectedRun(nullptr);
    EXPECT_TRUE(selected().isEmpty());
    // With no session chosen the popover points back at the day row, 0, instead of losing its
    // place.
    EXPECT_EQ(log().popoverRow(), 0);

    // A session of the dial's day selected in the table: the dial selects it.
    table().selectionModel()->select(table().model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Goes through the selection model directly, as a user's selection would, so the log has to
    // notice the change by itself and pass it on to the dial.
    EXPECT_EQ(dial->selectedRun(), first);
    EXPECT_EQ(log().popoverRow(), 1);
    // Two rows: the dial is left alone.
    table().selectionModel()->select(
        table().model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(dial->selectedRun(), first);
    // Selecting rows 1 and 2 together must neither change the dial's session nor close it. Closing
    // is reserved for a session of another day, tested next.
    ASSERT_NE(log().dayEditor(), nullptr);
    // A session of another day: the dial closes.
    table().selectionModel()->select(table().model()->index(4, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    EXPECT_EQ(log().dayEditor(), nullptr);
}

TEST_F(TaskLogTest, AResetOfTheTaskClosesItsDial)
{
    twoDays();
    openLog();
    // Row 3 is the second day's row. The reset leaves no sessions and so no day rows, and an open
    // dial would be left pointing at a day that is gone.
    log().openDayEditor(3);
    settle();
    ASSERT_NE(log().dayEditor(), nullptr);
    manager->resetTask(task);
    settle();
    EXPECT_EQ(log().dayEditor(), nullptr);
    EXPECT_EQ(log().numberOfRows(), 0);
}

TEST_F(TaskLogTest, ASessionAddedFromTheDialIsSelectedAndOneUndoRemovesIt)
{
    twoDays();
    task->setTaskDescription(QStringLiteral("Budget"));
    openLog();
    std::shared_ptr<TavrinRun> handed;
    // Starts at -1, which no row count can be, so a completion that did not run cannot be mistaken
    // for one that saw an empty table.
    int rowsWhenHanded = -1;
    log().addSessions(
        false, at(11), at(12), task, nullptr, [&](const std::shared_ptr<TavrinRun>& run) {
            handed = run;
            rowsWhenHanded = log().numberOfRows();
        });
    EXPECT_EQ(undoName(), QStringLiteral("1 Add Session(s)"));
    // The insertion and its undo step are made at once, but the completion waits for the reload. A
    // caller that needs the new row must use the completion and not the return of addSessions().
    EXPECT_EQ(handed, nullptr) << "after the reload";
    settle();
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->runDescription(), QStringLiteral("Budget"));
    EXPECT_EQ(handed->task(), task);
    // The session falls on a day that is already listed, so it adds one row without a new day row:
    // 5 + 1 = 6.
    EXPECT_EQ(rowsWhenHanded, 6) << "the table was reloaded before";
    EXPECT_EQ(selected(), (QList<int> { *log().row(*handed) }));
    EXPECT_FALSE(log().hasReloadDataCompletion());

    undo().undo();
    settle();
    EXPECT_TRUE(handed->isDeleted());
    EXPECT_EQ(log().numberOfRows(), 5);
}

// The filter keeps work sessions, so the break added here gets no row. The completion must run
// even so. If it waited for a row to appear, the dial would not receive its session and the
// completion would stay stored for some later reload.
TEST_F(TaskLogTest, ASessionTheFilterHidesStillReachesTheDial)
{
    twoDays();
    openLog();
    log().setRunFilter([](const TavrinRun& run) { return run.mode() == Mode::Work; });
    log().reloadRuns();
    settle();
    // The break of the first day is filtered out: two day rows and two work sessions make 4, and
    // the count stays 4 after adding another break.
    ASSERT_EQ(log().numberOfRows(), 4);
    std::shared_ptr<TavrinRun> handed;
    int rowsWhenHanded = -1;
    log().addSessions(
        true, at(11), at(12), task, nullptr, [&](const std::shared_ptr<TavrinRun>& run) {
            handed = run;
            rowsWhenHanded = log().numberOfRows();
        });
    settle();
    ASSERT_NE(handed, nullptr) << "the completion runs although the row is not listed";
    EXPECT_EQ(log().row(*handed), std::nullopt);
    EXPECT_EQ(rowsWhenHanded, 4);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(log().hasReloadDataCompletion());
}

TEST_F(TaskLogTest, TheDialInTheLogAddsAndDeletesThroughItEachInOneUndoStep)
{
    twoDays();
    task->setTaskDescription(QStringLiteral("Budget"));
    openLog();
    log().openDayEditor(3);
    settle();
    RunSliceEditor* dial = log().dayEditor();
    ASSERT_NE(dial, nullptr);
    // Moves the test clock on by 1.5 in steps of 0.005, so the dial's animations run through their
    // intermediate states to the end, and then settles the events they caused.
    const auto animate = [&] {
        clock.loop.advanceInSteps(1.5, 0.005);
        settle();
    };

    // The dial's menu adds a work session at noon: the log inserts it and selects its row.
    const auto menu = dial->sliceContextMenu(nullptr, QPointF(), dial->angles().degrees(at(12)));
    ASSERT_NE(menu, nullptr);
    QAction* add = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == DayDialTexts::addSessionItemTitle(Mode::Work))
            add = action;
    ASSERT_NE(add, nullptr);
    add->trigger();
    animate();
    // Three sessions from twoDays() and the new one. The table goes from 5 rows to 6, as the day
    // is already listed.
    ASSERT_EQ(task->sessions().size(), 4u);
    const auto added = dial->selectedRun();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->runDescription(), QStringLiteral("Budget"));
    EXPECT_EQ(log().numberOfRows(), 6);
    EXPECT_EQ(selected(), (QList<int> { *log().row(*added) }));
    EXPECT_EQ(undoName(), QStringLiteral("1 Add Session(s)"));

    // Backspace on the dial deletes the selected session through the log.
    QTest::keyClick(dial->sliceEditorView(), Qt::Key_Backspace);
    animate();
    EXPECT_TRUE(added->isDeleted());
    EXPECT_EQ(log().numberOfRows(), 5);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(undoName(), QStringLiteral("1 Delete Session(s)"));

    // Each step undoes on its own, and the log follows.
    undo().undo();
    settle();
    EXPECT_FALSE(added->isDeleted());
    EXPECT_EQ(log().numberOfRows(), 6);
    // The first undo takes back the deletion and the second the insertion, so the session ends up
    // deleted again. The two must not merge into one step.
    undo().undo();
    settle();
    EXPECT_TRUE(added->isDeleted());
    EXPECT_EQ(log().numberOfRows(), 5);

    clearEvents();
    log().runSliceEditorPopover()->close();
    settle();
    // Closing still reports once, however many sessions were added, deleted and restored while the
    // dial was open.
    EXPECT_EQ(eventsOf("runsEdited").size(), 1u);
}

TEST_F(TaskLogTest, DeletingFromTheDialClearsTheSelection)
{
    twoDays();
    openLog();
    log().selectRows({ 1 });
    bool done = false;
    log().deleteRuns({ first }, nullptr, [&] { done = true; });
    // Checked without settle(): deleteRuns() calls its completion before it returns, unlike
    // addSessions(), which waits for the reload.
    EXPECT_TRUE(done);
    EXPECT_TRUE(first->isDeleted());
    EXPECT_TRUE(selected().isEmpty());
    // The dial's step and the log's step undo one after the other.
    log().selectRows({ 2 });
    // No settle() has run since the first deletion, so row 2 still lists second. After a reload
    // the rows would be day, second, day, third, and row 2 would be a day row with nothing to
    // delete.
    log().deleteSelectedRuns(nullptr);
    EXPECT_TRUE(second->isDeleted());
    undo().undo();
    EXPECT_FALSE(second->isDeleted());
    EXPECT_TRUE(first->isDeleted());
    undo().undo();
    EXPECT_FALSE(first->isDeleted());
}

// ---- Following edits ----

TEST_F(TaskLogTest, AnEditWithinItsDayRefreshesOnlyTheTable)
{
    twoDays();
    openLog();
    const RunGroupList before = log().groups();
    third->setEnd(at(9, 30));
    manager->postEvent(Event::runModified(third));
    EXPECT_FALSE(log().isReloadPending());
    // The groups are held by pointer, so equality means the very same groups were kept and not
    // equal ones rebuilt. The new end time shows without a settle() because the cell reads it from
    // the session.
    EXPECT_EQ(log().groups(), before);
    EXPECT_EQ(table().model()->index(4, TaskLogTableModel::EndColumn).data().toString(),
        QStringLiteral("09:30"));
}

TEST_F(TaskLogTest, AnEditToAnotherDayOrOfAnotherTaskRebuildsTheGroups)
{
    twoDays();
    auto foreign = work(at(14), at(15), other);
    openLog();
    // A modified session of another task does schedule a reload, in contrast to a started event of
    // another task, which is ignored.
    manager->postEvent(Event::runModified(foreign));
    EXPECT_TRUE(log().isReloadPending());
    settle();
    // The start moves before the end, so the session does not run backwards in between. Setting
    // the end first would put it two days before the start.
    third->setStartDate(at(8, 0, -2));
    third->setEnd(at(9, 0, -2));
    manager->postEvent(Event::runModified(third));
    EXPECT_TRUE(log().isReloadPending());
    settle();
    // The session takes its old day with it and opens an earlier one, so there are still two
    // groups. The new one is first, with the session in row 1.
    ASSERT_EQ(log().groups().size(), 2u);
    EXPECT_EQ(log().groups().front()->date(), at(0, 0, -2));
    EXPECT_EQ(log().runForRow(1), third);
}

TEST_F(TaskLogTest, WithADurationRangeOnlyCrossingItsBoundsRefreshes)
{
    twoDays();
    openLog();
    log().setRunFilter(
        [](const TavrinRun& run) { return run.duration() >= 1800 && run.duration() <= 7200; });
    // The filter is a predicate whose limits cannot be read from outside. The bounds give the log
    // the same limits as numbers, here 30 minutes to 2 hours in seconds, so the two have to be
    // changed together.
    log().setDurationBounds(TaskLogViewController::DurationBounds { 1800, 7200 });
    log().reloadRuns();
    settle();
    ASSERT_EQ(log().row(*second), std::nullopt) << "ten minutes";

    // Listed and still in range: nothing.
    first->setEnd(at(10, 30, -1));
    manager->postEvent(Event::runModified(first));
    // The four cases are listed or not, in range or not. A reload is due when the two disagree,
    // that is, when the edit carried the session over a bound.
    EXPECT_FALSE(log().isReloadPending());
    // Unlisted and still out of range: nothing.
    second->setEnd(at(10, 20, -1));
    manager->postEvent(Event::runModified(second));
    EXPECT_FALSE(log().isReloadPending());
    // Listed and out of range: it goes.
    first->setEnd(at(9, 5, -1));
    manager->postEvent(Event::runModified(first));
    EXPECT_TRUE(log().isReloadPending());
    settle();
    EXPECT_EQ(log().row(*first), std::nullopt);
    // Unlisted and into the range: it comes, selected.
    second->setEnd(at(11, 0, -1));
    manager->postEvent(Event::runModified(second));
    EXPECT_TRUE(log().isReloadPending());
    settle();
    ASSERT_TRUE(log().row(*second).has_value());
    // A session that enters the range is selected as well as listed, so the one just edited is
    // easy to find again.
    EXPECT_EQ(selected(), (QList<int> { *log().row(*second) }));
}

TEST_F(TaskLogTest, TheDescriptionCellOffersTheRecentDescriptionsAndAnOpenDialRedraws)
{
    twoDays();
    second->setRunDescription(QStringLiteral("Design review"));
    for (const char* text : { "Budget", "Mail" })
        RecentTaskDescriptions::shared().add(QString::fromLatin1(text));
    openLog();
    log().openDayEditor(0);
    settle();
    RunSliceEditor* dial = log().dayEditor();
    ASSERT_NE(dial, nullptr);
    // Moves the dial's popover to row 1, which decides the redraw checks below: an edit in row 2
    // must leave the dial alone and one in row 1 must rebuild it once.
    log().setSelectedRun(first);
    ASSERT_EQ(log().popoverRow(), 1);

    // Row 2's cell: the dial points at row 1, so it does not redraw.
    const auto editRow = [&](int row, const QString& text) {
        // Edits the cell as a user would: open its editor, type, press Return. A failed ASSERT
        // inside the lambda leaves the lambda, not the test, which then goes on to the next check.
        const QModelIndex cell = table().model()->index(row, TaskLogTableModel::DescriptionColumn);
        table().edit(cell);
        auto* box = qobject_cast<TaskDescriptionComboBox*>(table().indexWidget(cell));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->source(), static_cast<DescriptionComboSource*>(&log()));
        EXPECT_EQ(box->count(), RecentTaskDescriptions::shared().descriptions().size());
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
    };
    const int rebuilds = dial->rebuildCount();
    editRow(2, QStringLiteral("Coffee"));
    EXPECT_EQ(second->runDescription(), QStringLiteral("Coffee"));
    EXPECT_EQ(dial->rebuildCount(), rebuilds);
    editRow(1, QStringLiteral("Figures"));
    EXPECT_EQ(first->runDescription(), QStringLiteral("Figures"));
    EXPECT_EQ(table().model()->index(1, TaskLogTableModel::DescriptionColumn).data().toString(),
        QStringLiteral("Figures"));
    EXPECT_EQ(dial->rebuildCount(), rebuilds + 1) << "the dial's row was edited";

    // Completions come from the task's own descriptions; a range outside the text gives none.
    EXPECT_EQ(
        log().completions(QStringLiteral("Fig"), 0, 3), QStringList { QStringLiteral("Figures") });
    // The range given by 2 and 5 reaches past the three characters of "Fig". The answer is an
    // empty list, without an attempt to cut the text.
    EXPECT_EQ(log().completions(QStringLiteral("Fig"), 2, 5), QStringList {});
}

TEST_F(TaskLogTest, TheSessionEditorsEditMovesTheSessionInTheLog)
{
    twoDays();
    openLog();
    log().openSessionEditor(4);
    settle();
    auto* editor = log().runEditorPopover()->findChild<TavrinRunEditor*>();
    ASSERT_NE(editor, nullptr);
    // What a drag of the knobs leaves behind: a range the user set, on the day before.
    editor->runDescriptionField()->setText(QStringLiteral("Moved"));
    third->setStartDate(at(12, 0, -1));
    third->setEnd(at(13, 0, -1));
    editor->refresh(false, false);
    // Entered again after refresh(), so that the field holds "Moved" when the popover closes,
    // whatever the refresh put into it.
    editor->runDescriptionField()->setText(QStringLiteral("Moved"));
    log().runEditorPopover()->close();
    settle();
    EXPECT_EQ(third->runDescription(), QStringLiteral("Moved"));
    ASSERT_EQ(log().groups().size(), 1u) << "the session left its day";
    // The second day had no other session, so its row goes too. One day row and three sessions
    // remain, and the moved one comes last because it starts at noon.
    EXPECT_EQ(log().numberOfRows(), 4);
    EXPECT_EQ(log().runForRow(3), third);
}

// ---- Closing ----

TEST_F(TaskLogTest, ClosingTearsDownAndTheWindowReopensWithItsFrame)
{
    twoDays();
    openLog();
    const QRect frame(140, 120, 700, 500);
    window->setGeometry(frame);
    settle();
    // Reads the geometry back instead of using the requested frame, since the window system may
    // adjust it. The saved frame is filed under the task's URI.
    const QRect placed = window->geometry();
    EXPECT_EQ(WindowFrameAutosave::savedFrame(task->uri(), UserDefaults::standard()), placed);
    // Kept as a plain pointer because the checks after close() look at a controller whose window
    // is going away. They must stay ahead of the deferred deletion below.
    TaskLogViewController* closed = &log();
    const QPointer<TaskLogWindow> gone = window.data();
    log().openDayEditor(0);
    settle();
    ASSERT_NE(log().dayEditor(), nullptr);
    window->close();
    EXPECT_FALSE(closed->isObservingManager());
    // The label's callback has to be empty after closing, so a late double click cannot reach a
    // log that has been torn down.
    EXPECT_FALSE(closed->runningLabel()->doubleClickAction());
    EXPECT_EQ(closed->dayEditor(), nullptr) << "its popover closed with it";
    // Deferred deletions are not carried out by an ordinary pass over posted events, so they are
    // asked for by type. The QPointer then turns null if the window was really deleted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull()) << "the window goes when closed";
    // Clears the fixture's pointer to the closed log before openLog() sets up the second one,
    // whose window must appear at the saved frame.
    logController = nullptr;

    openLog();
    EXPECT_EQ(window->geometry(), placed);
}

TEST_F(TaskLogTest, TheStoreFindsTheOpenLogByItsTask)
{
    openLog();
    EXPECT_EQ(log().task(), task);
    // The responder attached to the window must be the log itself. The dynamic_cast yields null
    // for any other kind of responder, which fails the comparison.
    EXPECT_EQ(dynamic_cast<TaskLogView*>(CommandResponder::attached(window.data())),
        static_cast<TaskLogView*>(&log()));
}

using TaskLogDeathTest = TaskLogTest;

// Each EXPECT_DEATH runs its call in a child process, so the log here survives all three, and the
// text is matched against what the child writes to stderr. The first two swap the senders: a
// session for the dial, which takes a day group, and a group for the session editor. The third
// passes an identifier the log does not know.
TEST_F(TaskLogDeathTest, SeguesTakeOnlyTheirSenders)
{
    twoDays();
    openLog();
    EXPECT_DEATH(log().performSegue(TaskLogViewController::runSliceEditorSegue(), first),
        "Bad sender for RunSliceEditorSegue");
    EXPECT_DEATH(
        log().performSegue(TaskLogViewController::tavrinRunEditorSegue(), log().groups()[0]),
        "Bad sender for TavrinRunEditorSegue");
    EXPECT_DEATH(
        log().performSegue(QStringLiteral("DatePickerSegue"), first), "Unknown segue identifier");
}

} // namespace
