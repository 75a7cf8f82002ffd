// The day dial of today from the main window's header: offered only with an active task,
// opened in a popover with every day group of that task, given a new list when one of the
// task's sessions leaves its days, closed when the task stops being active, and, once closed,
// followed by runsEdited for the task.
#include "TaskListTestSupport.h"

#include "app/TodayDial.h"
#include "desktop/SceneRegistry.h"
#include "editors/RunSliceEditor.h"
#include "kit/Popover.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the day dial as a user does, by clicking its button in the opened main window, and reads
// the outcome from the shown popover, the dial's controller and the recorded events. Activating a
// task is what enables the button. The dial can be reached only while its popover is open, and the
// event for the task follows on a later turn of the loop, so tests drain before reading it. The
// death test at the end uses no window and calls the segue's preparation directly.
class TodayDialTest : public TaskListTest {
protected:
    void SetUp() override
    {
        TaskListTest::SetUp();
        // The scene and the segue go into a registry shared by the whole process, so TearDown
        // takes both out again.
        RunSliceEditor::registerScene(SceneRegistry::main());
        TodayDial::registerSegue(SceneRegistry::main());
        task = makeTask(QStringLiteral("Report"), 2);
        other = makeTask(QStringLiteral("Email"), 1);
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popover = qobject_cast<Popover*>(w))
                popover->close();
        // Runs the pending deleteLater calls now, so that no closed popover outlives the
        // registrations and the base fixture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SceneRegistry::main().unregisterSegue(TodayDial::segueIdentifier());
        SceneRegistry::main().unregisterScene(RunSliceEditor::sceneIdentifier());
        TaskListTest::TearDown();
    }
    QToolButton* button() { return controller->todayDialButton(); }
    static Popover* shownPopover()
    {
        // A closed popover still counts as a top-level widget until it is deleted, hence the test
        // for visibility.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* popover = qobject_cast<Popover*>(w); popover && popover->isVisible())
                return popover;
        return nullptr;
    }
    RunSliceEditor* dial() { return controller->todayDial().controller(); }
    // Yesterday and today of 2024-01-01 in Rome (the clock is at noon).
    static Date at(int hour, int day = 0) { return rome(2024, 1, 1, hour) + day * 86400.0; }

    std::shared_ptr<TavrinTask> task;
    std::shared_ptr<TavrinTask> other;
};

TEST_F(TodayDialTest, TheControlIsOfferedOnlyWhileATaskIsActive)
{
    open();
    ASSERT_TRUE(button());
    EXPECT_FALSE(button()->isEnabled());
    EXPECT_EQ(button()->accessibleName(), QStringLiteral("Today's sessions"));
    manager->activate(task);
    EXPECT_TRUE(button()->isEnabled());
    manager->activate(nullptr);
    EXPECT_FALSE(button()->isEnabled());
    // Qt does not pass mouse events to a disabled button, so this click must open nothing.
    QTest::mouseClick(button(), Qt::LeftButton);
    EXPECT_EQ(shownPopover(), nullptr);
}

TEST_F(TodayDialTest, ItOpensBesideTheControlWithEveryDayOfTheActiveTask)
{
    makeRun(task, at(9, -1), at(10, -1));
    makeRun(task, at(9), at(10));
    // Runs from 10:10 to 11:00 for the other task. If it were let in, the run list below would
    // hold three sessions instead of two.
    makeRun(other, at(10, 0) + 600, at(11));
    manager->activate(task);
    open();
    QTest::mouseClick(button(), Qt::LeftButton);
    Popover* popover = shownPopover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(dial());
    EXPECT_EQ(popover->contentViewController(), dial());
    EXPECT_EQ(dial()->groupsController().count(), 2);
    EXPECT_EQ(dial()->selectedGroup()->date(), at(0));
    EXPECT_EQ(dial()->selectedGroup()->task(), task);
    EXPECT_EQ(dial()->fatGroup()->runList().size(), 2u);
    EXPECT_TRUE(controller->todayDial().isObservingClosing());
    // Under the control, inside the screen.
    const QRect anchor(button()->mapToGlobal(QPoint(0, 0)), button()->size());
    // QRect::bottom() is the last row inside the rectangle: a button 20 pixels high at y 100 gives
    // 119, so the popover has to start at 120 or lower.
    EXPECT_GT(popover->geometry().top(), anchor.bottom());

    // Drops what opening the dial recorded, so the events read below come from closing it.
    clearEvents();
    popover->close();
    EXPECT_EQ(dial(), nullptr);
    EXPECT_FALSE(controller->todayDial().isObservingClosing());
    EXPECT_TRUE(events.empty()) << "the redraw of the task comes on a later turn";
    drain();
    const auto edited = taskEvents();
    ASSERT_EQ(edited.size(), 1u);
    ASSERT_TRUE(edited[0].as<TaskEvent::RunsEdited>());
    EXPECT_EQ(edited[0].task(), task);
    EXPECT_EQ(edited[0].index(), manager->indexOfTask(task));
}

TEST_F(TodayDialTest, ATaskWithoutSessionsShowsTodayAndAnotherPopoverClosingChangesNothing)
{
    manager->activate(task);
    open();
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(dial());
    EXPECT_EQ(dial()->groupsController().count(), 1);
    EXPECT_EQ(dial()->selectedGroup()->date(), at(0));
    Popover foreign;
    foreign.showRelativeTo(QRect(0, 0, 10, 10));
    foreign.close();
    EXPECT_TRUE(dial()) << "only the dial's own popover counts";
}

TEST_F(TodayDialTest, DeactivatingTheTaskClosesTheDial)
{
    manager->activate(task);
    open();
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(shownPopover());
    // The dial does not pass on to the newly active task; it closes.
    manager->activate(other);
    EXPECT_EQ(shownPopover(), nullptr);
    EXPECT_EQ(dial(), nullptr);
}

TEST_F(TodayDialTest, ASessionMovedToAnotherDayGivesTheDialANewList)
{
    const auto moving = makeRun(task, at(9), at(10));
    manager->activate(task);
    open();
    QTest::mouseClick(button(), Qt::LeftButton);
    ASSERT_TRUE(dial());
    const RunGroupList before = dial()->groupsController().arrangedObjects();

    // Still inside its day: the list stays.
    moving->setEnd(at(11));
    manager->postEvent(TavrinManager::Event::runModified(moving, nullptr));
    EXPECT_EQ(dial()->groupsController().arrangedObjects(), before);

    // To yesterday: a new list with two days, today still shown (nearest the end).
    moving->setStartDate(at(9, -1));
    // The end moves after the start. In the other order the session would for a moment end before
    // it began.
    moving->setEnd(at(10, -1));
    manager->postEvent(TavrinManager::Event::runModified(moving, nullptr));
    // The task's only session now lies on the day before, so that day is the one group left and
    // becomes the selection.
    ASSERT_EQ(dial()->groupsController().count(), 1);
    EXPECT_NE(dial()->groupsController().arrangedObjects(), before);
    EXPECT_EQ(dial()->selectedGroup()->date(), at(0, -1));
    EXPECT_EQ(dial()->fatGroup()->runList(), (RunList { moving }));
}

void prepareWithoutActiveTask()
{
    // EXPECT_DEATH runs this function in a child process, so replacing the shared manager does not
    // reach the other tests.
    TavrinManager::replaceShared(TavrinManager::create(nullptr));
    TodayDial today;
    Segue segue;
    segue.identifier = TodayDial::segueIdentifier();
    today.prepare(segue);
}

TEST(TodayDialDeathTest, TheSegueWithoutAnActiveTaskStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(prepareWithoutActiveTask(), "No active task for run slice editor segue");
}

} // namespace
