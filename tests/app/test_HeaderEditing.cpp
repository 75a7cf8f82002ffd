// The header of the task list: editing the active task's name and description in place, and
// the button of recent descriptions.
#include "TaskListTestSupport.h"

#include "app/HeaderEditing.h"
#include "app/MainDescriptionButton.h"
#include "app/TaskDescriptionComboBox.h"
#include "store/TaskFilter.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QTest>

namespace {

// Every test first opens the list with openWide() or open(), because the accessors here go through
// the controller without a null check. Tasks and the filter are set up before that, so the header
// starts out showing them.
class HeaderEditingTest : public TaskListTest {
protected:
    void openWide() { open(QSize(900, 640)); }
    HeaderEditing& header() { return *controller->headerEditing(); }
    QLabel* nameLabel() { return controller->taskNameLabel(); }
    QLabel* descriptionLabel() { return controller->taskDescriptionLabel(); }
    // An opacity of 0 hides the label without taking it out of the layout, so its geometry can
    // still be compared with the field laid over it. A label with no opacity effect counts as not
    // transparent, which is what the check after an edit relies on.
    static bool isTransparent(QLabel* label)
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(label->graphicsEffect());
        return effect && effect->opacity() == 0;
    }
    void clickName() { QTest::mouseClick(nameLabel(), Qt::LeftButton, {}, middle(nameLabel())); }
    void typeOver(QLineEdit* field, const QString& text)
    {
        // Selecting everything first makes the typed text replace the old name; without it
        // "Report" would be added to "Alpha".
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
    void setFilter(TaskFilter filter)
    {
        // applyFilter() takes no argument, so the choice has to be in the user defaults before it
        // is called.
        UserDefaults::standard().setInteger(TaskFilter::filterTagKey, filter.tag());
        manager->applyFilter();
    }
};

TEST_F(HeaderEditingTest, ClickingTheNameOpensAFieldAndReturnRenamesTheActiveTask)
{
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    manager->activate(task);
    openWide();
    ASSERT_EQ(nameLabel()->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(nameLabel()->toolTip(), QStringLiteral("Task name"));
    clickName();
    QLineEdit* field = header().taskNameTempField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->width(), HeaderEditing::tempFieldWidth);
    // Both geometries are relative to the parent, so the comparison is about one coordinate system
    // only as long as field and label share a parent.
    EXPECT_EQ(field->geometry().center().x(), nameLabel()->geometry().center().x());
    EXPECT_EQ(field->text(), QStringLiteral("Alpha"));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(isTransparent(nameLabel()));
    // The monitor belongs to the open edit: it is present here and must be gone once Return has
    // ended the edit.
    EXPECT_TRUE(header().hasClickMonitor());

    typeOver(field, QStringLiteral("Report"));
    QTest::keyClick(field, Qt::Key_Return);
    // Return is followed by settle() so that pending work is done before the checks. The old field
    // pointer is not used after this, since the header no longer holds a field.
    settle();
    EXPECT_EQ(task->name(), QStringLiteral("Report"));
    EXPECT_EQ(nameLabel()->text(), QStringLiteral("Report"));
    EXPECT_EQ(header().taskNameTempField(), nullptr);
    EXPECT_FALSE(header().hasClickMonitor());
    EXPECT_FALSE(isTransparent(nameLabel()));
}

TEST_F(HeaderEditingTest, AClickOutsideOrAnotherWindowEndsTheNameEdit)
{
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    manager->activate(task);
    openWide();

    clickName();
    QLineEdit* field = header().taskNameTempField();
    ASSERT_NE(field, nullptr);
    typeOver(field, QStringLiteral("Inside"));
    // A click inside the field leaves the edit alone.
    QTest::mouseClick(field, Qt::LeftButton, {}, middle(field));
    EXPECT_EQ(header().taskNameTempField(), field);
    // The table lies outside the field, so this click both ends the edit and keeps the text: the
    // task becomes "Inside" without Return being pressed.
    QTest::mouseClick(&table(), Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_EQ(task->name(), QStringLiteral("Inside"));
    EXPECT_EQ(header().taskNameTempField(), nullptr);

    clickName();
    // The second edit opens a field of its own, so the pointer is fetched again; the one from the
    // first edit must not be reused.
    field = header().taskNameTempField();
    ASSERT_NE(field, nullptr);
    typeOver(field, QStringLiteral("Elsewhere"));
    QWidget other;
    other.show();
    other.activateWindow();
    // Window activation arrives asynchronously. Without the wait the test could look at the name
    // before the main window has lost its active state.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    settle();
    EXPECT_EQ(task->name(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(header().taskNameTempField(), nullptr);
}

TEST_F(HeaderEditingTest, RenamingToTheSameNameChangesNothing)
{
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    manager->activate(task);
    // Saving first clears the changes left by making and activating the task, so that hasChanges()
    // below speaks only of the edit.
    ASSERT_TRUE(context().save());
    openWide();
    settle();
    // The log is emptied only after settle(), otherwise late announcements from opening the list
    // would land in it and look like a result of the rename.
    clearEvents();
    clickName();
    QTest::keyClick(header().taskNameTempField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(log.empty());
    // An undo step here would mean the unchanged name had been written to the task all the same.
    EXPECT_FALSE(undo().canUndo());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(nameLabel()->text(), QStringLiteral("Alpha"));
}

// No task is activated, so the typed text has nowhere to go: the label shows "Typed" while the
// task in the list stays "Alpha".
TEST_F(HeaderEditingTest, EndingAnEditWithoutAnActiveTaskOnlyShowsTheText)
{
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    openWide();
    clickName();
    typeOver(header().taskNameTempField(), QStringLiteral("Typed"));
    QTest::keyClick(header().taskNameTempField(), Qt::Key_Return);
    settle();
    EXPECT_EQ(task->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(nameLabel()->text(), QStringLiteral("Typed"));
}

TEST_F(HeaderEditingTest, TheDescriptionFieldDescribesTheActiveTask)
{
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    manager->activate(task);
    openWide();
    QTest::mouseClick(descriptionLabel(), Qt::LeftButton, {}, middle(descriptionLabel()));
    QLineEdit* field = header().taskDescriptionTempField();
    ASSERT_NE(field, nullptr);
    // The field starts with the description a new task has, although the test never set one.
    EXPECT_EQ(field->text(), QStringLiteral("General Activity"));
    typeOver(field, QStringLiteral("Writing"));
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(task->taskDescription(), QStringLiteral("Writing"));
    EXPECT_EQ(descriptionLabel()->text(), QStringLiteral("Writing"));
    // A description that has just been used moves to the front of the recent ones, which is the
    // order the button's menu shows.
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().first(), QStringLiteral("Writing"));
}

// The active task hidden by the filter has no row; its description still reaches it.
TEST_F(HeaderEditingTest, TheDescriptionOfAHiddenActiveTaskIsStillSet)
{
    auto open1 = makeTask(QStringLiteral("Open"), 2);
    auto done = makeTask(QStringLiteral("Done"), 1);
    done->setComplete(true);
    manager->activate(done);
    setFilter(TaskFilter::InProgress);
    openWide();
    // This is the precondition of the whole test: if the active task had a row, the description
    // could reach it by index and the case would prove nothing.
    ASSERT_EQ(manager->indexOfTask(done), std::nullopt);

    QTest::mouseClick(descriptionLabel(), Qt::LeftButton, {}, middle(descriptionLabel()));
    QLineEdit* field = header().taskDescriptionTempField();
    ASSERT_NE(field, nullptr);
    typeOver(field, QStringLiteral("Wrapping up"));
    // Clearing right before Return leaves only the announcements of this edit, so exactly one is
    // expected below.
    clearEvents();
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(done->taskDescription(), QStringLiteral("Wrapping up"));
    // The visible task must stay as it was; a change here would mean the text went to a row and
    // not to the active task.
    EXPECT_EQ(open1->taskDescription(), QStringLiteral("General Activity"));
    const auto changes = taskEvents();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_STREQ(changes[0].name(), "descriptionChanged");
    EXPECT_EQ(changes[0].task(), done);
    // The change is still announced, but with no index, so whoever receives it has to cope with a
    // task that has no row.
    EXPECT_EQ(changes[0].index(), std::nullopt);

    // The same through the recent descriptions.
    const QString chosen = RecentTaskDescriptions::shared().descriptions().at(2);
    // The menu is built by hand right after the list was read, so entry 2 of the menu and entry 2
    // of the list are the same description.
    header().buildRecentDescriptionsMenu(header().descriptionButton());
    header().mainDescriptionMenu()->actions().at(2)->trigger();
    settle();
    EXPECT_EQ(done->taskDescription(), chosen);
}

TEST_F(HeaderEditingTest, ARecentDescriptionChosenFromTheButtonDescribesTheActiveTask)
{
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    manager->activate(task);
    openWide();
    MainDescriptionButton* button = header().descriptionButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(controller->mainDescriptionButton(), button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->size(), QSize(25, 25));
    EXPECT_EQ(button->objectName(), QStringLiteral("recentDescriptionsPopupButton"));
    // This is a copy taken before the choice. Choosing an entry reorders the shared list, so the
    // later checks need the old order to know what was picked.
    const QStringList recent = RecentTaskDescriptions::shared().descriptions();
    ASSERT_GE(recent.size(), 3);

    // The click returns while the menu is still open, so the menu must be shown without blocking;
    // a blocking one would stop the test here.
    QTest::mouseClick(button, Qt::LeftButton, {}, middle(button));
    QMenu* menu = header().mainDescriptionMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), recent.size());
    EXPECT_EQ(menu->actions().first()->text(), recent.first());
    menu->actions().at(2)->trigger();
    // Triggering an action from code does not close the menu as a click by the user would, so it
    // is hidden by hand.
    menu->hide();

    EXPECT_EQ(task->taskDescription(), recent.at(2));
    EXPECT_EQ(descriptionLabel()->text(), recent.at(2));
    // The menu is rebuilt after a delay, on the test's own clock. Once that has passed, the
    // description chosen at index 2 stands at index 0.
    clock.loop.advance(HeaderEditing::menuRebuildDelay);
    drain();
    ASSERT_NE(header().mainDescriptionMenu(), nullptr);
    EXPECT_EQ(header().mainDescriptionMenu()->actions().first()->text(), recent.at(2));
    EXPECT_EQ(button->menu(), header().mainDescriptionMenu());
}

TEST_F(HeaderEditingTest, WithNoRecentDescriptionsTheButtonOpensAnEmptyMenu)
{
    UserDefaults::standard().set(RecentTaskDescriptions::userDefaultsKey, QVariantList {});
    // The shared object may already hold a list in memory. Dropping it makes the next use start
    // from the empty list just stored, so this has to come before the window opens.
    RecentTaskDescriptions::dropShared();
    auto task = makeTask(QStringLiteral("Alpha"), 1);
    manager->activate(task);
    openWide();
    MainDescriptionButton* button = header().descriptionButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, middle(button));
    ASSERT_NE(header().mainDescriptionMenu(), nullptr);
    EXPECT_TRUE(header().mainDescriptionMenu()->actions().isEmpty());
    header().mainDescriptionMenu()->hide();
}

// Confirming an unchanged description leaves no mark behind that would swallow the next
// change of another task.
TEST_F(HeaderEditingTest, AnUnchangedCellDescriptionLeavesNoEditingMark)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    open();
    TaskDescriptionComboBox* description = cell(0)->descriptionTextField();
    description->setFocus();
    QTest::keyClick(description->lineEdit(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(controller->taskEditing());

    // Both counters are taken as a baseline, because an update may come as a row reload or as a
    // model reset. With 2 reloads and 1 reset before, the sum has to be 4 afterwards, whichever
    // way was taken.
    const int rows = model().rowReloadCount();
    const int resets = model().resetCount();
    manager->renameTask(b, QStringLiteral("Bee"));
    settle();
    EXPECT_EQ(model().rowReloadCount() + model().resetCount(), rows + resets + 1);
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("Bee"));
}

TEST_F(HeaderEditingTest, TheEditingMarkSkipsOnlyItsOwnTasksChange)
{
    // The higher number puts A in row 0 and B in row 1; the cell numbers and the index 0 used
    // below depend on it.
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    open();
    TaskDescriptionComboBox* description = cell(0)->descriptionTextField();
    description->setFocus();
    QTest::keyClick(description->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(description->lineEdit(), QStringLiteral("Drafting"));
    QTest::keyClick(description->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(a->taskDescription(), QStringLiteral("Drafting"));
    // Before settle() the new description is already stored, but its announcement is still on the
    // way, so the mark has to be set at this moment.
    EXPECT_EQ(controller->taskEditingTask(), a);
    int rows = model().rowReloadCount();
    int resets = model().resetCount();
    settle();
    // A's own announcement did not rebuild the cell being edited.
    EXPECT_EQ(model().rowReloadCount() + model().resetCount(), rows + resets);
    EXPECT_FALSE(controller->taskEditing());

    // A change of B while A is marked reloads B and keeps A's mark for A's change.
    controller->setTaskEditing(a);
    manager->renameTask(b, QStringLiteral("Bee"));
    settle();
    EXPECT_EQ(cell(1)->textField()->text(), QStringLiteral("Bee"));
    EXPECT_TRUE(controller->taskEditing());
    rows = model().rowReloadCount();
    resets = model().resetCount();
    // Row 0 is A, so this is the change the mark was waiting for: it causes no reload and uses the
    // mark up.
    manager->setTaskDescription(0, QStringLiteral("Reading"));
    settle();
    EXPECT_EQ(model().rowReloadCount() + model().resetCount(), rows + resets);
    EXPECT_FALSE(controller->taskEditing());
}

} // namespace
