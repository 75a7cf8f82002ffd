/*
 * Exercises the task table's row cells through simulated clicks, keys and pointer moves, then
 * checks the task, the shared recent descriptions and the table layout. The table tests create
 * their tasks first, call open(), and reach the widgets through cell(row), where a higher second
 * argument to makeTask puts the task nearer the top. Edits are checked after settle() or drain()
 * where their effect may arrive late. Other tests configure a bare cell without a table, which
 * shows what a cell does on its own. The last test needs no window: it asks a small combo source
 * that holds its own list.
 */
#include "app/TaskTableCellView.h"

#include "TaskListTestSupport.h"

#include "app/DescriptionComboSource.h"
#include "app/TaskDescriptionComboBox.h"
#include "platform/Localization.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TaskCellsTest : public TaskListTest {
protected:
    // Stores the list under the key that RecentTaskDescriptions reads, then drops the shared
    // instance so that descriptions it already holds cannot hide the new ones. Tests call it
    // before open().
    void setRecent(const QStringList& list)
    {
        UserDefaults::standard().set(RecentTaskDescriptions::userDefaultsKey, list);
        RecentTaskDescriptions::dropShared();
    }
    // Moves the pointer over `widget` at `position`, as the window system reports it.
    static void hover(QWidget* widget, QPoint position) { QTest::mouseMove(widget, position); }
};

TEST_F(TaskCellsTest, ADoneTaskShowsTheBadgeAndNoButton)
{
    auto task = makeTask(QStringLiteral("A"), 1);
    TaskTableCellView cell;
    cell.configureCell(task);
    EXPECT_TRUE(cell.isShowingActionButton());
    EXPECT_FALSE(cell.isShowingDoneBadge());
    EXPECT_EQ(cell.actionButton()->text(), QStringLiteral("Start"));

    // The expected look for one state: the button's text and checked mark, then whether the button
    // or the badge is shown. In each case exactly one of the two is shown.
    struct Case {
        TavrinTaskState state;
        const char* title;
        bool on, button, badge;
    };
    for (const Case& c : std::vector<Case> { { TavrinTaskState::Idle, "Start", false, true, false },
             { TavrinTaskState::Active, "Start", false, true, false },
             { TavrinTaskState::Running, "Stop", true, true, false },
             { TavrinTaskState::Done, "", false, false, true } }) {
        SCOPED_TRACE(c.title);
        // The state is pushed through the binder on one and the same cell, so each case also has
        // to undo what the case before it left behind.
        cell.stateBinder().update(c.state);
        EXPECT_EQ(cell.actionButton()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(cell.actionButton()->isChecked(), c.on);
        // The button stays enabled in all four states. In the Done state it is hidden, not
        // disabled.
        EXPECT_TRUE(cell.actionButton()->isEnabled());
        EXPECT_EQ(cell.isShowingActionButton(), c.button);
        EXPECT_EQ(cell.isShowingDoneBadge(), c.badge);
    }
    // Without a task the state is idle.
    TaskTableCellView empty;
    EXPECT_EQ(empty.stateBinder().get(), TavrinTaskState::Idle);
}

TEST_F(TaskCellsTest, RenamingInPlace)
{
    auto task = makeTask(QStringLiteral("Old"), 1);
    open();
    QLineEdit* name = cell(0)->textField();
    QTest::mouseClick(name, Qt::LeftButton, {}, middle(name));
    ASSERT_TRUE(name->hasFocus());
    // Without the selection the typed text would be added to "Old" instead of replacing it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("New name"));
    QTest::keyClick(name, Qt::Key_Return);
    settle();
    EXPECT_EQ(task->name(), QStringLiteral("New name"));
    // The whole log is compared, so a second rename event or an event of another kind fails the
    // test too.
    EXPECT_EQ(log, (std::vector<std::string> { "nameChanged" }));
    // One rename may cost one row reload. A higher count would mean that the edit and the change
    // it causes both reload the row.
    EXPECT_EQ(model().rowReloadCount(), 1);
}

TEST_F(TaskCellsTest, ACellOutsideATableChangesNothing)
{
    auto task = makeTask(QStringLiteral("Old"), 1);
    TaskTableCellView cell;
    cell.configureCell(task);
    cell.textField()->setText(QStringLiteral("New"));
    // The end of the edit is reported by a direct call, as no table is there to do it. The text in
    // the field differs from the task's name, yet nothing may be written.
    cell.controlTextDidEndEditing(cell.textField());
    drain();
    EXPECT_EQ(task->name(), QStringLiteral("Old"));
    // A cell that no table holds answers -1 as its row.
    EXPECT_EQ(cell.row(), -1);
}

TEST_F(TaskCellsTest, TypingTheStartOfARecentDescriptionCompletesIt)
{
    // Both "Écriture" and "écrire" begin with "ecr" once case and accents are ignored. The checks
    // below expect the first one in list order.
    setRecent({ QStringLiteral("Écriture"), QStringLiteral("Email"), QStringLiteral("écrire") });
    auto task = makeTask(QStringLiteral("A"), 1);
    open();
    TaskDescriptionComboBox* combo = cell(0)->descriptionTextField();
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, middle(combo->lineEdit()));
    ASSERT_TRUE(combo->hasFocus());
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, QStringLiteral("ecr"));
    EXPECT_EQ(combo->text(), QStringLiteral("Écriture"));
    // Three letters are typed and the other five of the eight are selected, so the next key
    // replaces them.
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("iture"));
    // Typing on replaces the completed part and completes again.
    QTest::keyClicks(combo, QStringLiteral("i"));
    EXPECT_EQ(combo->text(), QStringLiteral("Écriture"));
    // The "i" replaces the selected "iture", which leaves "Écri". Completing that again selects
    // the remaining four letters.
    EXPECT_EQ(combo->lineEdit()->selectedText(), QStringLiteral("ture"));
    // Deleting the completed part does not complete again.
    QTest::keyClick(combo, Qt::Key_Backspace);
    // Backspace removes the selected "ture". If the field completed again here, a user could not
    // enter a text shorter than a recent description.
    EXPECT_EQ(combo->text(), QStringLiteral("Écri"));
    QTest::keyClick(combo, Qt::Key_Return);
    settle();
    EXPECT_EQ(task->taskDescription(), QStringLiteral("Écri"));
    // Committing puts the new text at the head of the shared list, ahead of the three stored
    // before.
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().first(), QStringLiteral("Écri"));
}

TEST_F(TaskCellsTest, ChoosingARecentDescriptionStoresItAndEndsTheEdit)
{
    setRecent({ QStringLiteral("Écriture"), QStringLiteral("Email"), QStringLiteral("Meeting") });
    auto task = makeTask(QStringLiteral("A"), 1);
    open();
    TaskDescriptionComboBox* combo = cell(0)->descriptionTextField();
    // A click on the arrow opens the list.
    const QPoint arrow(combo->width() - 6, combo->height() / 2);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow);
    QApplication::processEvents();
    ASSERT_EQ(combo->count(), 3);
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_TRUE(combo->menuOpenedByClick());
    // The user picks "Meeting" in the list.
    QAbstractItemView* list = combo->view();
    // Rows follow the stored order from zero, so index 2 is "Meeting".
    list->setCurrentIndex(combo->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(combo->text(), QStringLiteral("Meeting"));
    // The task and the recent list are checked before settle(), so picking an entry has to store
    // it without waiting for the field to lose focus.
    EXPECT_EQ(task->taskDescription(), QStringLiteral("Meeting"));
    // "Meeting" was last of the three and moves to the front when it is chosen.
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().first(), QStringLiteral("Meeting"));
    settle();
    EXPECT_FALSE(combo->hasFocus());
    // The flag set by the click on the arrow has to be cleared with the end of the edit, or the
    // next edit would start with it still on.
    EXPECT_FALSE(combo->menuOpenedByClick());
}

TEST_F(TaskCellsTest, AClickOutsideTheDescriptionEndsTheEditAndCommitsIt)
{
    auto task = makeTask(QStringLiteral("A"), 1);
    open();
    TaskDescriptionComboBox* combo = cell(0)->descriptionTextField();
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, middle(combo->lineEdit()));
    ASSERT_TRUE(combo->hasFocus());
    // The monitor exists while the description is being edited. It is what the field has for
    // noticing clicks elsewhere, and it has to be gone once the edit ends.
    EXPECT_TRUE(combo->hasMouseMonitor());
    // The task was made without setting a description, and the last check expects "General
    // Activity!", so the mark must land behind the text already shown.
    QTest::keyClicks(combo, QStringLiteral("!"));
    // A click inside keeps the edit.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(combo->hasFocus());
    // One on the header outside ends it.
    QTest::mouseClick(controller->taskDescriptionLabel(), Qt::LeftButton, {}, QPoint(2, 2));
    // Focus and monitor are gone directly after the click; the stored description is checked after
    // settle().
    EXPECT_FALSE(combo->hasFocus());
    EXPECT_FALSE(combo->hasMouseMonitor());
    settle();
    EXPECT_EQ(task->taskDescription(), QStringLiteral("General Activity!"));
}

TEST_F(TaskCellsTest, TheDisclosureButtonSwitchesAndStoresTheLook)
{
    auto task = makeTask(QStringLiteral("A"), 2);
    auto other = makeTask(QStringLiteral("B"), 1);
    // The look is set before open(), so the row has to be built from the stored raw value.
    task->setSidebarViewStyle(rawValue(SidebarStyle::Compact));
    open();
    ExpandedTaskTableCellView* row = cell(0);
    EXPECT_FALSE(row->disclosureButton()->isChecked());
    EXPECT_TRUE(row->secondaryTaskStackView()->isHidden());
    EXPECT_EQ(table().rectOfRow(0).height(), TaskTableModel::defaultCompactRowHeight);
    // Row 1 begins where row 0 ends, so its top equals the height of one compact row.
    EXPECT_EQ(table().rectOfRow(1).top(), TaskTableModel::defaultCompactRowHeight);

    QTest::mouseClick(row->disclosureButton(), Qt::LeftButton, {}, middle(row->disclosureButton()));
    EXPECT_EQ(task->sidebarViewStyle(), rawValue(SidebarStyle::Large));
    EXPECT_FALSE(row->secondaryTaskStackView()->isHidden());
    EXPECT_EQ(row->styleBinder().get(), SidebarStyle::Large);
    EXPECT_EQ(table().rectOfRow(0).height(), TaskTableModel::defaultLargeRowHeight);
    // The row below has to move down with the new height. Checking the cell's own geometry shows
    // that the widget moved, not just the table's row rectangle.
    EXPECT_EQ(cell(1)->geometry().top(), TaskTableModel::defaultLargeRowHeight);
    // Written straight on the task: no event, no undo.
    drain();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(undo().canUndo());

    QTest::mouseClick(row->disclosureButton(), Qt::LeftButton, {}, middle(row->disclosureButton()));
    EXPECT_EQ(task->sidebarViewStyle(), rawValue(SidebarStyle::Compact));
    // A reused cell shows the look of its new task.
    row->configureCell(other);
    // The click before left the button unchecked, so a checked button shows that configureCell
    // reads the look from the new task. No style was set on that task, so it has the expanded look
    // from the start.
    EXPECT_TRUE(row->disclosureButton()->isChecked());
}

TEST_F(TaskCellsTest, WorkedTimeAndNeverRunYet)
{
    auto fresh = makeTask(QStringLiteral("Fresh"), 2);
    auto worked = makeTask(QStringLiteral("Worked"), 1);
    // 3900 seconds of work, which is 65 minutes.
    makeRun(worked, now() - 4000, now() - 100);
    makeRun(worked, now() - 90, now() - 30, QStringLiteral("break"));
    open();
    EXPECT_EQ(cell(0)->totalWorkedTimeStackView()->text(), QStringLiteral("Never run yet"));
    // The break of 60 seconds is left out: counting it would give 3960 seconds, or "1h 6m".
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("1h 5m"));
    // Sets the shown time directly, without a run. Below one minute the text is in seconds.
    cell(1)->showWorkedTime(42);
    EXPECT_EQ(cell(1)->totalWorkedTimeStackView()->text(), QStringLiteral("42s"));
    // The plain cell has no worked time to show.
    TaskTableCellView plain;
    // There is nothing to check afterwards: the call has to return without needing the stack view
    // that this cell lacks.
    plain.showWorkedTime(42);
}

TEST_F(TaskCellsTest, TheMinuteButtonsShowWhileThePointerIsNearTheTime)
{
    auto task = makeTask(QStringLiteral("A"), 1);
    // This run gives 3000 seconds and the next one 10, the base for the sum checked after the
    // click.
    makeRun(task, now() - 4000, now() - 1000);
    makeRun(task, now() - 50, now() - 40);
    open();
    ExpandedTaskTableCellView* row = cell(0);
    TotalWorkedTimeStackView* time = row->totalWorkedTimeStackView();
    ASSERT_FALSE(time->isHidden());
    EXPECT_TRUE(time->totalWorkedTimeButtons()->isHidden());
    // The position is converted to the row's coordinates because the pointer is moved over the
    // row, not over the time itself.
    const QPoint topLeft = time->mapTo(row, QPoint(0, 0));
    // Far from the time: hidden.
    hover(row, QPoint(30, topLeft.y()));
    EXPECT_TRUE(time->totalWorkedTimeButtons()->isHidden());
    // Within 10 points left of it: shown.
    hover(row, topLeft + QPoint(-8, 2));
    EXPECT_FALSE(time->totalWorkedTimeButtons()->isHidden());
    // Over the plus button, which then adds a minute to the row's task.
    QToolButton* plus = time->plusButton();
    hover(plus, middle(plus));
    EXPECT_FALSE(time->totalWorkedTimeButtons()->isHidden());
    QTest::mouseClick(plus, Qt::LeftButton, {}, middle(plus));
    settle();
    // 3070 seconds are 51 minutes and 10 seconds, and from an hour down to a minute the text drops
    // the seconds: "51m".
    EXPECT_EQ(task->workedTime(), 3000 + 10 + 60);
    // The cell is asked for again after settle() instead of using the earlier pointer, so the
    // check looks at the widget that the table shows now.
    EXPECT_EQ(cell(0)->totalWorkedTimeStackView()->text(), QStringLiteral("51m"));
    // Away again: hidden.
    hover(cell(0), QPoint(30, 4));
    EXPECT_TRUE(cell(0)->totalWorkedTimeStackView()->totalWorkedTimeButtons()->isHidden());
    // Without tracking they always show.
    cell(0)->totalWorkedTimeStackView()->setTrackMouse(false);
    EXPECT_FALSE(cell(0)->totalWorkedTimeStackView()->totalWorkedTimeButtons()->isHidden());
    hover(cell(0), QPoint(30, 4));
    EXPECT_FALSE(cell(0)->totalWorkedTimeStackView()->totalWorkedTimeButtons()->isHidden());
}

TEST_F(TaskCellsTest, TheRowMenuFollowsTheTask)
{
    auto open1 = makeTask(QStringLiteral("Open"), 3);
    auto done = makeTask(QStringLiteral("Done"), 2);
    done->setComplete(true);
    auto running = makeTask(QStringLiteral("Running"), 1);
    // Start and end are equal, so the run has no length of its own. Marking it as running and
    // making it the session's current run is what ties the session to this task.
    auto run = makeRun(running, now() - 60, now() - 60);
    run->setIsRunning(true);
    set->session->currentRun = run;
    open();
    // Refreshes the row's menu without opening it, then returns the title of the complete item and
    // each item's tag with its enabled state. Separators are skipped because they carry no
    // command.
    auto items = [](ExpandedTaskTableCellView* row) {
        row->menuNeedsUpdate();
        std::vector<std::pair<int, bool>> shown;
        QString title;
        for (QAction* item : row->menu()->actions()) {
            if (item->isSeparator())
                continue;
            shown.emplace_back(item->data().toInt(), item->isEnabled());
            if (item->data().toInt() == ExpandedTaskTableCellView::CompleteTag)
                title = item->text();
        }
        return std::make_pair(title, shown);
    };
    using Items = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(items(cell(0)).first, QStringLiteral("Mark as Completed"));
    EXPECT_EQ(items(cell(1)).first, QStringLiteral("Mark as In Progress"));
    // While the session records this task, all three commands are disabled on its row. The row of
    // the open task keeps them enabled.
    EXPECT_EQ(items(cell(2)).second, (Items { { 1, false }, { 2, false }, { 3, false } }));
    EXPECT_EQ(items(cell(0)).second, (Items { { 1, true }, { 2, true }, { 3, true } }));

    // Choosing "Mark as Completed" completes the row's task.
    set->session->currentRun.reset();
    // The first action is the complete item, filled in by the last items(cell(0)) call above.
    cell(0)->menu()->actions().first()->trigger();
    settle();
    EXPECT_TRUE(open1->complete());
    EXPECT_TRUE(cell(0)->isShowingDoneBadge());
}

TEST_F(TaskCellsTest, NoRowMenuShowsAnItemWithoutATitleInEitherLanguage)
{
    auto open1 = makeTask(QStringLiteral("Open"), 3);
    auto done = makeTask(QStringLiteral("Done"), 2);
    done->setComplete(true);
    auto running = makeTask(QStringLiteral("Running"), 1);
    auto run = makeRun(running, now() - 60, now() - 60);
    run->setIsRunning(true);
    set->session->currentRun = run;
    const std::vector<std::pair<QString, QStringList>> languages {
        { QStringLiteral("en"),
            { QStringLiteral("Mark as Completed"), QStringLiteral("Mark as In Progress") } },
        { QStringLiteral("it"),
            { QStringLiteral("Segna come completata"), QStringLiteral("Segna come in corso") } },
    };
    for (const auto& [language, titles] : languages) {
        SCOPED_TRACE(language.toStdString());
        // The language is switched before open(), so whatever open() builds is built under the
        // language being checked.
        Localization::setLanguage(language);
        open();
        // The running row first: its menu opens before any other.
        for (int row : { 2, 0, 1 }) {
            cell(row)->menuNeedsUpdate();
            for (QAction* item : cell(row)->menu()->actions())
                EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty()) << "row " << row;
        }
        EXPECT_EQ(cell(2)->menu()->actions().first()->text(), titles[0]) << "disabled, titled";
        EXPECT_EQ(cell(0)->menu()->actions().first()->text(), titles[0]);
        EXPECT_EQ(cell(1)->menu()->actions().first()->text(), titles[1]);
    }
    // The language is a setting shared by the whole process, so leaving it on Italian would change
    // the texts that later tests see.
    Localization::setLanguage({});
}

TEST_F(TaskCellsTest, CompletionsOfAPartialWord)
{
    auto task = makeTask(QStringLiteral("A"), 1);
    // The words to complete come from the descriptions of the task's runs, so each text gets a
    // run.
    for (const char* text : { "Écriture", "écrire", "Email", "🙂 smile" })
        makeRun(task, now() - 100, now() - 50)->setRunDescription(QString::fromUtf8(text));
    TaskTableCellView cell;
    const QStringList proposed { QStringLiteral("proposed") };
    EXPECT_EQ(cell.completions(QStringLiteral("ecr"), 0, 3, proposed), proposed); // no task
    cell.configureCell(task);
    QStringList words = cell.completions(QStringLiteral("ecr"), 0, 3, proposed);
    // Sorting makes the check independent of the order in which the words are found. By character
    // code "É" comes before "é".
    words.sort();
    EXPECT_EQ(words, (QStringList { QStringLiteral("Écriture"), QStringLiteral("écrire") }));
    // A range past the text, or one that splits a character, leaves the proposal.
    EXPECT_EQ(cell.completions(QStringLiteral("ecr"), 2, 3, proposed), proposed);
    // The emoji takes positions 0 and 1, so a range starting at 1 would cut it in half.
    EXPECT_EQ(cell.completions(QString::fromUtf8("🙂 s"), 1, 2, proposed), proposed);
    // UTF-16 positions after an emoji (two code units, one character).
    EXPECT_EQ(cell.completions(QString::fromUtf8("🙂 s"), 3, 1, proposed),
        QStringList { QStringLiteral("smile") });
}

TEST(DescriptionComboSourceAnswers, RecentDescriptions)
{
    // Answers from its own list by reference, so a list assigned later takes effect on the next
    // question.
    class Source : public DescriptionComboSource {
    public:
        const QStringList& recentDescriptions() const override { return list; }
        QStringList list;
    };
    Source source;
    EXPECT_EQ(source.numberOfItems(), 0);
    EXPECT_EQ(source.indexOfItem(QStringLiteral("x")), DescriptionComboSource::notFound);
    source.list = { QStringLiteral("Écriture"), QStringLiteral("Email"), QStringLiteral("écrire") };
    EXPECT_EQ(source.numberOfItems(), 3);
    EXPECT_EQ(source.objectValueOfItem(1), QStringLiteral("Email"));
    // Index 3 is one past the last of three items and gives an empty text instead of failing.
    EXPECT_EQ(source.objectValueOfItem(3), QString());
    // Canonically equivalent (É decomposed) is equal; another case is not.
    EXPECT_EQ(source.indexOfItem(QString::fromUtf8("E\u0301criture")), 0);
    EXPECT_EQ(source.indexOfItem(QStringLiteral("email")), DescriptionComboSource::notFound);
    EXPECT_EQ(source.completedString(QStringLiteral("ecr")), QStringLiteral("Écriture"));
    // The stored spelling is returned, not the letters as typed. Completion ignores case, unlike
    // indexOfItem above.
    EXPECT_EQ(source.completedString(QStringLiteral("EM")), QStringLiteral("Email"));
    EXPECT_EQ(source.completedString(QStringLiteral("x")), std::nullopt);
    // Where the typed part ends in the completion, whatever the forms' lengths.
    EXPECT_EQ(DescriptionComboSource::typedPrefixLength(
                  QStringLiteral("Écriture"), QStringLiteral("ecr")),
        3);
    // The decomposed "É" is two code units, so "E", the accent, "c" and "r" make four for three
    // typed letters. A fixed count of three would put the selection one unit too early.
    EXPECT_EQ(DescriptionComboSource::typedPrefixLength(
                  QString::fromUtf8("E\u0301criture"), QStringLiteral("ecr")),
        4);
}

} // namespace
