// Editing on the day dial: sessions added from the context menu into the free gap, resized
// with their handles or the embedded session editor, deleted from the menu or the keyboard,
// each one step of the Edit menu's undo; the tooltips of sessions that cannot be edited; the
// dial following the store and the manager, its own edits excepted; a log as delegate; and
// nothing left listening once its popover has closed.
#include "DialTestSupport.h"

#include "desktop/ActionRouter.h"
#include "desktop/CommandResponder.h"
#include "editors/TavrinRunEditor.h"
#include "kit/MenuItem.h"
#include "kit/Popover.h"
#include "kit/RangeSlider.h"
#include "kit/SliceEditorGeometry.h"
#include "platform/UndoManager.h"
#include "store/UndoableChange.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Handle = Slice::Handle;

class RunSliceEditingTest : public DialTest {
protected:
    void SetUp() override
    {
        DialTest::SetUp();
        Localization::setLanguage(QStringLiteral("en"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        storeObservers = observers(ObjectContext::objectsDidChangeNotification);
        managerObservers = observers(TavrinManager::notificationName());
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        DialTest::TearDown();
    }
    static int observers(const QString& name)
    {
        return NotificationCenter::defaultCenter().observerCount(name);
    }
    // The slice animations run their course (the clock moves 1.5 s on).
    void animate()
    {
        clock.loop.advanceInSteps(1.5, 0.005);
        QApplication::processEvents();
    }
    // The context menu's item titled `title` at `degrees` of the empty ring (or at a slice).
    MenuItem* menuItem(const std::unique_ptr<QMenu>& menu, const QString& title)
    {
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == title)
                return qobject_cast<MenuItem*>(action);
        return nullptr;
    }
    QStringList titles(const std::unique_ptr<QMenu>& menu)
    {
        QStringList out;
        if (menu)
            for (QAction* action : menu->actions())
                out << action->text()
                        + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return out;
    }
    // Chooses "Add <kind> Session" at `degrees` and lets the slice grow.
    std::shared_ptr<TavrinRun> addFromMenu(double degrees, Mode mode = Mode::Work)
    {
        const auto menu = dial->sliceContextMenu(nullptr, QPointF(), degrees);
        MenuItem* item = menuItem(menu, DayDialTexts::addSessionItemTitle(mode));
        EXPECT_TRUE(item && item->isEnabled());
        if (!item)
            return nullptr;
        item->trigger();
        animate();
        return dial->selectedRun();
    }
    // Drags a handle of `slice` by (dx, dy) pixels with the mouse, in `steps` moves.
    void dragHandle(const SlicePtr& slice, Handle handle, QPointF by, int steps = 4)
    {
        SliceEditor& e = dial->sliceEditor();
        // The ring of the last drawing is the area the pointer hits.
        dial->sliceEditorView()->repaint();
        const auto outline = slice->bezier(e.dialRect(), e.thickness());
        const QPointF body = e.toWidget(outline->body.boundingRect().center());
        // Inside the handle's circle, a little towards the middle of the dial.
        const QPointF centre = outline->handles.path(handle).boundingRect().center();
        const QPointF inward = e.dialCentre() - centre;
        const QPointF at = e.toWidget(centre + inward / std::hypot(inward.x(), inward.y()) * 3);
        e.mouseMoved({ body });
        e.mouseMoved({ at });
        ASSERT_EQ(e.focusedHandle(), handle);
        e.mouseDown({ at });
        for (int i = 1; i <= steps; ++i)
            e.mouseDragged({ at + by * i / steps });
        e.mouseUp({ at + by });
    }
    // A change somebody else made reaches the dial (the end of the turn announces it).
    void announce() { context().processPendingChanges(); }

    int storeObservers = 0;
    int managerObservers = 0;
};

// ---- Adding ---------------------------------------------------------------------------------

TEST_F(RunSliceEditingTest, AWorkSessionAddedOnAnEmptyPastDayEndsAtMidnightAsOneUndoStep)
{
    setNow(at(9, 0, 1));
    RunSliceEditor& d = open(groupsOf(task, at(0)));
    ASSERT_EQ(d.selectedGroup()->date(), at(0));
    ASSERT_TRUE(d.sliceEditor().slices().empty());
    const int rebuilds = d.storeRebuildCount();
    const auto added = addFromMenu(357.5);
    ASSERT_TRUE(added);
    EXPECT_NEAR(*added->startDate(), at(23, 25), 1e-3);
    EXPECT_NEAR(added->end(), at(0, 0, 1), 1e-3);
    EXPECT_EQ(added->kind(), QStringLiteral("work"));
    EXPECT_EQ(added->task(), task);
    EXPECT_EQ(added->runDescription(), QStringLiteral("General Activity"));
    // It joined the day, is selected and shown in the session editor.
    EXPECT_TRUE(d.selectedGroup()->contains(*added));
    EXPECT_TRUE(d.fatGroup()->contains(*added));
    ASSERT_TRUE(d.sliceEditor().selectedSlice());
    EXPECT_EQ(runOfSlice(*d.sliceEditor().selectedSlice()), added);
    EXPECT_EQ(d.sliceEditor().selectedSlice()->name(), QStringLiteral("Report"));
    EXPECT_EQ(d.tavrinRunEditor()->run(), added);
    EXPECT_TRUE(d.tavrinRunEditorContainer()->isVisible());
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 35m"));
    drain();
    EXPECT_EQ(d.storeRebuildCount(), rebuilds) << "its own add comes back as no rebuild";
    EXPECT_TRUE(d.isObservingStore());

    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo 1 Add Session(s)"));
    undo().undo();
    drain();
    EXPECT_TRUE(added->isDeleted());
    EXPECT_TRUE(d.sliceEditor().slices().empty()) << "the dial follows the undo";
    EXPECT_FALSE(d.selectedGroup()->contains(*added));
    EXPECT_EQ(undo().redoMenuItemTitle(), QStringLiteral("Redo 1 Add Session(s)"));
    undo().redo();
    drain();
    EXPECT_FALSE(added->isDeleted());
    EXPECT_EQ(slicedRuns(), RunList { added });
}

TEST_F(RunSliceEditingTest, ANewSessionFillsTheGapBetweenTheNeighboursOfAnyTask)
{
    setNow(at(18));
    work(task, at(9), at(10));
    work(other, at(10, 20), at(10, 40));
    RunSliceEditor& d = open(groupsOf(task));
    const auto added = addFromMenu(d.angles().degrees(at(10, 10)));
    ASSERT_TRUE(added);
    EXPECT_NEAR(*added->startDate(), at(10) + 0.5, 1e-3);
    EXPECT_NEAR(added->end(), at(10, 20) - 0.5, 1e-3);
    // A break takes the break length (600 s), centred.
    const auto rest = addFromMenu(d.angles().degrees(at(15)), Mode::Break);
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->kind(), QStringLiteral("break"));
    EXPECT_NEAR(*rest->startDate(), at(14, 55), 1e-3);
    EXPECT_NEAR(rest->end(), at(15, 5), 1e-3);
    EXPECT_TRUE(d.breakLegendaStackView()->isVisible()) << "the legend follows the add";
}

TEST_F(RunSliceEditingTest, OnTodaysDialANewSessionNeverReachesIntoTheFuture)
{
    setNow(at(10));
    RunSliceEditor& d = open(groupsOf(task));
    const auto added = addFromMenu(d.angles().degrees(at(9, 50)));
    ASSERT_TRUE(added);
    EXPECT_NEAR(*added->startDate(), at(9, 25), 1e-3);
    EXPECT_NEAR(added->end(), at(10), 1e-3) << "cut at now, not at 10:15";
}

TEST_F(RunSliceEditingTest, TheContextMenuAddsOnlyBeforeNowAndDeletesOnlyEditableSessions)
{
    setNow(at(12));
    const auto own = work(task, at(8), at(9));
    const auto foreign = work(other, at(9, 30), at(10));
    const auto live = running(task, at(11));
    RunSliceEditor& d = open(groupsOf(task));
    // A future moment of today: no menu, also through the dial's right click.
    EXPECT_FALSE(d.sliceContextMenu(nullptr, QPointF(), d.angles().degrees(at(15))));
    d.sliceEditor().controlClickedSliceInPointAtDegrees(nullptr, QPointF(10, 10), 225);
    EXPECT_FALSE(d.contextMenu());
    EXPECT_EQ(titles(d.sliceContextMenu(nullptr, QPointF(), 30)),
        (QStringList { QStringLiteral("Add Work Session"), QStringLiteral("Add Break Session") }));
    // Sessions: only the edited task's stopped ones offer "Delete Session".
    EXPECT_EQ(titles(d.sliceContextMenu(d.sliceOfRun(*own), QPointF(), 130)),
        QStringList { QStringLiteral("Delete Session") });
    EXPECT_FALSE(d.sliceContextMenu(d.sliceOfRun(*foreign), QPointF(), 145));
    EXPECT_FALSE(d.sliceContextMenu(d.sliceOfRun(*live), QPointF(), 170));
    // The dial pops its menu up at the pointer.
    d.sliceEditor().controlClickedSliceInPointAtDegrees(nullptr, QPointF(20, 20), 30);
    ASSERT_TRUE(d.contextMenu());
    EXPECT_TRUE(d.contextMenu()->isVisible());
    d.contextMenu()->close();

    // A day of break sessions only: both items, the break one alone enabled.
    const Date today = d.selectedGroup()->date();
    dial.reset();
    window.reset();
    open(RunGroupList { std::make_shared<RunGroup>(today, RunList {}, task, Mode::Break) });
    EXPECT_EQ(titles(dial->sliceContextMenu(nullptr, QPointF(), 30)),
        (QStringList {
            QStringLiteral("Add Work Session (off)"), QStringLiteral("Add Break Session") }));
}

// ---- Deleting -------------------------------------------------------------------------------

TEST_F(RunSliceEditingTest, DeletingFromTheMenuOrTheKeyIsOneUndoStepAndTheDayFollowsAtOnce)
{
    setNow(at(12));
    const auto first = work(task, at(8), at(9));
    const auto rest = pause(task, at(9, 10), at(9, 20));
    RunSliceEditor& d = open(groupsOf(task));
    const int rebuilds = d.storeRebuildCount();
    EXPECT_TRUE(d.breakLegendaStackView()->isVisible());
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h 10m"));

    const auto menu = d.sliceContextMenu(d.sliceOfRun(*rest), QPointF(), 138);
    menuItem(menu, QStringLiteral("Delete Session"))->trigger();
    animate();
    EXPECT_TRUE(rest->isDeleted());
    EXPECT_EQ(slicedRuns(), RunList { first });
    // The dial's own delete: the day, the legend and the totals follow without a rebuild.
    EXPECT_FALSE(d.selectedGroup()->contains(*rest));
    EXPECT_FALSE(d.fatGroup()->contains(*rest));
    EXPECT_FALSE(d.breakLegendaStackView()->isVisible());
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h"));
    d.totalsMenuNeedsUpdate();
    EXPECT_EQ(d.totalsPopup()->itemText(2), QStringLiteral("Breaks on this task: none"));
    drain();
    EXPECT_EQ(d.storeRebuildCount(), rebuilds);
    EXPECT_TRUE(d.isObservingStore());
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo 1 Delete Session(s)"));

    // The Delete key on the selected session.
    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*first));
    ASSERT_EQ(d.selectedRun(), first);
    QTest::keyClick(d.sliceEditorView(), Qt::Key_Delete);
    animate();
    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(d.selectedRun(), nullptr);
    EXPECT_TRUE(d.tavrinRunEditorMessageView()->isVisible());
    EXPECT_TRUE(d.sliceEditor().slices().empty());

    // Each delete is undone on its own; the dial follows.
    undo().undo();
    drain();
    EXPECT_FALSE(first->isDeleted());
    EXPECT_EQ(slicedRuns(), RunList { first });
    undo().undo();
    drain();
    EXPECT_FALSE(rest->isDeleted());
    EXPECT_EQ(slicedRuns().size(), 2u);
}

// The Edit menu's "Delete" answered elsewhere, as by another window's text field that holds a
// selection while the dial is up.
class DeleteElsewhere : public CommandResponder {
public:
    bool handlesCommand(const QString& command) const override
    {
        return command == QStringLiteral("delete:");
    }
    void performCommand(const QString&, QObject*) override { ++performed; }
    int performed = 0;
};

TEST_F(RunSliceEditingTest, TheDeleteKeyOnTheDialIsTheDialsWhileASessionIsSelected)
{
    setNow(at(12));
    const auto own = work(task, at(8), at(9));
    RunSliceEditor& d = open(groupsOf(task));
    DeleteElsewhere elsewhere;
    ActionRouter router;
    router.setApplicationResponders({ &elsewhere });
    window->addAction(router.addCommand({ QStringLiteral("delete:"), QStringLiteral("Delete"), 0,
        QKeySequence(QKeySequence::Delete) }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    d.sliceEditorView()->setFocus();

    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*own));
    QTest::keyClick(d.sliceEditorView(), Qt::Key_Delete);
    animate();
    EXPECT_TRUE(own->isDeleted()) << "the dial's own key";
    EXPECT_EQ(elsewhere.performed, 0);
    // With nothing selected on the dial the key is the command's.
    QTest::keyClick(d.sliceEditorView(), Qt::Key_Delete);
    EXPECT_EQ(elsewhere.performed, 1);
}

TEST_F(RunSliceEditingTest, ASelectedSessionDeletedElsewhereLeavesTheSelectionTheDayAndTheTotals)
{
    setNow(at(12));
    const auto first = work(task, at(8), at(9));
    const auto second = work(task, at(10), at(10, 30));
    work(task, at(9, 0, -1), at(10, 0, -1));
    RunSliceEditor& d = open(groupsOf(task));
    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*second));
    ASSERT_TRUE(d.tavrinRunEditorContainer()->isVisible());
    // Another window deletes it.
    manager->deleteRuns({ second });
    EXPECT_EQ(d.selectedRun(), nullptr);
    EXPECT_TRUE(d.tavrinRunEditorMessageView()->isVisible());
    EXPECT_FALSE(d.tavrinRunEditorContainer()->isVisible());
    EXPECT_FALSE(d.selectedGroup()->contains(*second));
    EXPECT_FALSE(d.fatGroup()->contains(*second));
    EXPECT_EQ(slicedRuns(), RunList { first });
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h"));
    // The navigator counts today without it.
    d.groupsController().setSelectionIndex(0);
    QMenu* forward = d.navigationMenu(NavigationDirection::forward);
    emit forward->aboutToShow();
    ASSERT_EQ(forward->actions().size(), 1);
    EXPECT_EQ(forward->actions().front()->text(), QStringLiteral("2 Jan 2024 (1h)"));
}

// ---- Moving and resizing --------------------------------------------------------------------

TEST_F(RunSliceEditingTest, EachHandleDragIsOneModifySessionStepThatUndoRestoresExactly)
{
    setNow(at(18));
    const auto own = work(task, at(9) + 0.25, at(10) + 0.75);
    RunSliceEditor& d = open(groupsOf(task));
    const DateInterval original = own->dateInterval();
    const int rebuilds = d.storeRebuildCount();
    clearEvents();

    // The end (in the lower half of the dial) goes on when the pointer moves left.
    dragHandle(d.sliceOfRun(*own), Handle::end, QPointF(-12, 0));
    ASSERT_EQ(d.selectedRun(), own);
    const DateInterval dragged = own->dateInterval();
    EXPECT_EQ(dragged.start, original.start) << "the start handle did not move";
    EXPECT_GT(dragged.end, original.end + 600);
    EXPECT_EQ(d.tavrinRunEditor()->range(), dragged) << "the session editor follows";
    ASSERT_EQ(events.size(), 1u);
    const auto* modified = events.front().as<TavrinManager::Event::RunModified>();
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->run, own);
    EXPECT_EQ(modified->sender.data(), &d);
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo Modify Session"));

    // A second drag, of the start: its own step.
    dragHandle(d.sliceOfRun(*own), Handle::start, QPointF(12, -12));
    const DateInterval second = own->dateInterval();
    EXPECT_LT(second.start, original.start - 600);
    EXPECT_EQ(second.end, dragged.end);
    drain();
    EXPECT_EQ(d.storeRebuildCount(), rebuilds) << "the drags come back as no rebuild";

    clearEvents();
    undo().undo();
    EXPECT_EQ(own->dateInterval(), dragged);
    undo().undo();
    EXPECT_EQ(own->dateInterval(), original) << "to the millisecond and below";
    EXPECT_NEAR(d.sliceOfRun(*own)->end(), d.angles().degrees(original.end), 1e-9);
    // The undo announces the change without a sender: the totals are counted again.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().as<TavrinManager::Event::RunModified>()->sender.data(), nullptr);
    EXPECT_EQ(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h"));
    EXPECT_FALSE(undo().canUndo());
    undo().redo();
    EXPECT_EQ(own->dateInterval(), dragged);
    undo().redo();
    EXPECT_EQ(own->dateInterval(), second);
    EXPECT_NE(d.totalsPopup()->currentText(), QStringLiteral("Day activity on this task: 1h"))
        << "the redo announces itself too";
}

TEST_F(RunSliceEditingTest, SessionsOverMidnightDragOnlyTheirHandleOfTheShownDayAndTodayStopsAtNow)
{
    setNow(at(10));
    const auto overnight = work(task, at(23, 0, -1), at(1));
    const auto own = work(task, at(8), at(8, 30));
    RunSliceEditor& d = open(groupsOf(task));
    ASSERT_EQ(d.selectedGroup()->date(), at(0));
    EXPECT_EQ(d.editableHandles(d.sliceOfRun(*overnight)), Slice::HandleSet { Handle::end });
    EXPECT_EQ(d.editableHandles(d.sliceOfRun(*own)), Slice::HandleSet::all());
    EXPECT_TRUE(d.editableHandles(nullptr).isEmpty());
    // The dial of the day before: only the start.
    d.groupsController().setSelectionIndex(0);
    ASSERT_EQ(d.selectedGroup()->date(), at(0, 0, -1));
    EXPECT_EQ(d.editableHandles(d.sliceOfRun(*overnight)), Slice::HandleSet { Handle::start });
    EXPECT_FALSE(d.nowAngle()) << "no limit on another day";
    EXPECT_DOUBLE_EQ(d.sliceEditor().maximumEnd(d.sliceOfRun(*overnight)), 360);

    // Today: the session from yesterday moves its end, never its start.
    d.groupsController().setSelectionIndex(1);
    const SlicePtr slice = d.sliceOfRun(*overnight);
    d.sliceEditor().setSelectedSlice(slice);
    ASSERT_EQ(d.selectedRun(), overnight);
    const Date start = *overnight->startDate();
    d.sliceDragBegan(d.sliceEditor(), slice);
    slice->setStart(5);
    slice->setEnd(20);
    d.sliceEditor().sliceChanged(slice);
    d.sliceDragEnded(d.sliceEditor(), slice);
    EXPECT_EQ(*overnight->startDate(), start);
    EXPECT_NEAR(overnight->end(), at(1, 20), 1e-6);
    // The last session of today ends at now at the latest.
    EXPECT_DOUBLE_EQ(*d.nowAngle(), 150);
    EXPECT_DOUBLE_EQ(d.sliceEditor().maximumEnd(d.sliceOfRun(*own)), 150);
}

TEST_F(RunSliceEditingTest, TheEmbeddedSessionEditorMovesTheSessionAsOneUndoStep)
{
    setNow(at(18));
    const auto own = work(task, at(11), at(11, 10));
    work(other, at(9), at(10));
    RunSliceEditor& d = open(groupsOf(task));
    TavrinRunEditor* editor = d.tavrinRunEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->delegate(), &d);
    EXPECT_TRUE(editor->omitDateDisplay());
    EXPECT_EQ(editor->referenceDate(), at(0));
    EXPECT_EQ(editor->run(), nullptr);
    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*own));
    EXPECT_EQ(editor->run(), own);
    EXPECT_DOUBLE_EQ(editor->maxZoom(), 28800);
    // The other task's session bounds it: the dial answers with every session of the day.
    EXPECT_EQ(d.runs(), d.fatGroup()->runList());
    EXPECT_EQ(editor->availableRange().start, at(10) + 0.5);
    EXPECT_TRUE(editor->isRunEditable());

    const DateInterval original = own->dateInterval();
    const int rebuilds = d.storeRebuildCount();
    clearEvents();
    RangeSlider& slider = *editor->durationSlider();
    editor->rangeSliderDidBeginTracking(slider);
    EXPECT_FALSE(d.isObservingStore()) << "suspended while the knob moves";
    slider.setEnd(slider.end() + 5);
    editor->rangeSliderDidEndTracking(slider);
    EXPECT_TRUE(d.isObservingStore());
    EXPECT_EQ(own->dateInterval(), *editor->range());
    EXPECT_EQ(own->dateInterval().start, original.start);
    EXPECT_GT(own->end(), original.end);
    EXPECT_NEAR(d.sliceOfRun(*own)->end(), d.angles().degrees(own->end()), 1e-9)
        << "the slice follows";
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo Modify Session"));
    ASSERT_EQ(events.size(), 1u);
    drain();
    EXPECT_EQ(d.storeRebuildCount(), rebuilds);
    undo().undo();
    EXPECT_EQ(own->dateInterval(), original);

    // A committed description goes to the session: no undo step, no event.
    clearEvents();
    const bool couldUndo = undo().canUndo();
    d.descriptionChanged(*editor, QStringLiteral("Outline"));
    EXPECT_EQ(own->runDescription(), QStringLiteral("Outline"));
    EXPECT_EQ(undo().canUndo(), couldUndo);
    drain();
    EXPECT_TRUE(events.empty());
}

// ---- Observation ----------------------------------------------------------------------------

TEST_F(RunSliceEditingTest, TheDialFollowsSessionsAddedAndChangedElsewhereButOnlyOfItsDay)
{
    setNow(at(12));
    work(task, at(8), at(9));
    const auto foreign = work(other, at(9, 30), at(10));
    RunSliceEditor& d = open(groupsOf(task));
    int rebuilds = d.storeRebuildCount();

    // The timer adds a session of the shown day: the dial is drawn again and the group has it.
    const auto recorded = makeRun(task, at(11), at(11));
    recorded->setIsRunning(true);
    drain();
    EXPECT_EQ(d.storeRebuildCount(), ++rebuilds);
    EXPECT_TRUE(d.sliceOfRun(*recorded));
    EXPECT_TRUE(d.selectedGroup()->contains(*recorded));
    // Its end moving on redraws its slice alone.
    recorded->setEnd(at(11, 30));
    drain();
    EXPECT_EQ(d.storeRebuildCount(), rebuilds);
    // A session of another day, added or changed, changes nothing.
    const auto elsewhere = work(task, at(9, 0, -3), at(10, 0, -3));
    drain();
    elsewhere->setEnd(at(11, 0, -3));
    drain();
    EXPECT_EQ(d.storeRebuildCount(), rebuilds);
    EXPECT_FALSE(d.sliceOfRun(*elsewhere));
    // Another task's session moved to another day leaves the dial.
    foreign->setStartDate(at(9, 30, -2));
    foreign->setEnd(at(10, 0, -2));
    drain();
    EXPECT_EQ(d.storeRebuildCount(), ++rebuilds);
    EXPECT_FALSE(d.sliceOfRun(*foreign));
    EXPECT_FALSE(d.fatGroup()->contains(*foreign));
}

TEST_F(RunSliceEditingTest, ARunWithoutTaskStaysSelectedAcrossARebuild)
{
    setNow(at(12));
    const auto loose = work(nullptr, at(8), at(9));
    RunSliceEditor& d
        = open(RunGroupList { std::make_shared<RunGroup>(at(0), RunList { loose }, nullptr) });
    d.sliceEditor().setSelectedSlice(d.sliceOfRun(*loose));
    ASSERT_EQ(d.selectedRun(), loose);
    d.rebuildDayView();
    EXPECT_EQ(d.selectedRun(), loose) << "only a deleted session is dropped";
}

// ---- Tooltips -------------------------------------------------------------------------------

TEST_F(RunSliceEditingTest, AClickOnASessionThatCannotBeEditedSaysWhyFor15Seconds)
{
    setNow(at(12));
    const auto live = running(task, at(11));
    const auto unnamed = makeTask(QString(), 3);
    const auto nameless = work(unnamed, at(8), at(9));
    const auto own = work(task, at(6), at(7));
    RunSliceEditor& d = open(groupsOf(task));
    SliceEditor& e = d.sliceEditor();
    const QPoint point(150, 120);
    e.clickedSliceAtDegreesWithEvent(d.sliceOfRun(*own), 97, { QPointF(point) });
    e.clickedSliceAtDegreesWithEvent(nullptr, 300, { QPointF(point) });
    EXPECT_FALSE(d.tip()) << "an editable session and the empty ring explain nothing";
    e.clickedSliceAtDegreesWithEvent(d.sliceOfRun(*live), 170, { QPointF(point) });
    ASSERT_TRUE(d.tip());
    EXPECT_EQ(d.clickTipText(), QStringLiteral("This session is running and can't be edited"));
    const QPoint inView = d.sliceEditorView()->mapTo(d.view(), point);
    ASSERT_EQ(d.clickTipRects().size(), 1u);
    EXPECT_EQ(d.clickTipRects().front(), QRect(inView - QPoint(5, 5), QSize(10, 10)));
    // The tooltip shows there.
    QHelpEvent help(QEvent::ToolTip, point, d.sliceEditorView()->mapToGlobal(point));
    QApplication::sendEvent(d.sliceEditorView(), &help);
    EXPECT_EQ(QToolTip::text(), d.clickTipText());
    QToolTip::hideText();

    clock.loop.advance(14.9);
    EXPECT_TRUE(d.tip());
    clock.loop.advance(0.2);
    EXPECT_FALSE(d.tip()) << "gone after 15 s";
    EXPECT_TRUE(d.clickTipRects().empty());

    e.clickedSliceAtDegreesWithEvent(d.sliceOfRun(*nameless), 130, { QPointF(point) });
    EXPECT_TRUE(d.clickTipText().contains(QStringLiteral("\u201c<Untitled>\u201d")));
}

TEST_F(RunSliceEditingTest, HoveringSaysWhatASliceHoldsAndWhatTheEmptyRingWouldAdd)
{
    setNow(at(12));
    const auto own = work(task, at(8), at(9));
    RunSliceEditor& d = open(groupsOf(task));
    SliceEditor& e = d.sliceEditor();
    d.focusedSliceChanged(e, d.sliceOfRun(*own));
    EXPECT_EQ(e.toolTip(), QStringLiteral("Report \u2018General Activity\u2019 Work\n(1h)"));
    EXPECT_EQ(d.sliceEditorView()->toolTip(), e.toolTip());
    d.frameFocusChanged(e, 30);
    EXPECT_EQ(e.toolTip(), QStringLiteral("Left click to add session at 2:00:00"));
    d.frameFocusChanged(e, 300);
    EXPECT_TRUE(e.toolTip().isEmpty()) << "nothing to add from now on";
}

// ---- The delegate ---------------------------------------------------------------------------

// A log as the dial's delegate: it inserts through the manager and hands the new session over
// on a later turn, as a log does once its table shows it; or never, when its filter hides it.
class TestLog : public RunGroupEditorDelegate {
public:
    std::shared_ptr<TavrinRun> selectedRun() const override { return selected; }
    void setSelectedRun(const std::shared_ptr<TavrinRun>& run) override { selected = run; }
    void addSessions(bool isBreak, Date start, Date end, const std::shared_ptr<TavrinTask>& task,
        EventSender sender,
        std::function<void(const std::shared_ptr<TavrinRun>&)> completion) override
    {
        ++adds;
        TavrinManager::shared().createRun(isBreak ? Mode::Break : Mode::Work, start, end, task,
            sender, [this](const std::shared_ptr<TavrinRun>& run) { added = run; });
        if (hidesNewSessions)
            return;
        RunLoop::main().post([this, completion] {
            if (completion)
                completion(added);
        });
    }
    void deleteRuns(RunList runs, EventSender sender, std::function<void()> completion) override
    {
        ++deletes;
        selected.reset();
        TavrinManager::shared().deleteRuns(std::move(runs), sender, std::move(completion));
    }
    std::shared_ptr<TavrinRun> selected;
    std::shared_ptr<TavrinRun> added;
    bool hidesNewSessions = false;
    int adds = 0;
    int deletes = 0;
};

TEST_F(RunSliceEditingTest, ALogAsDelegateInsertsAndDeletesAndTheStoreObserverAlwaysComesBack)
{
    setNow(at(18));
    const auto own = work(task, at(8), at(9));
    TestLog log;
    drain();
    dial = std::make_unique<RunSliceEditor>();
    dial->setDelegate(&log);
    dial->setRepresentedObject(RunGroupList { groupsOf(task).back() });
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(dial->view());
    window->show();
    const int registered = observers(ObjectContext::objectsDidChangeNotification);
    EXPECT_EQ(registered, storeObservers + 1);

    const auto added = addFromMenu(dial->angles().degrees(at(12)));
    EXPECT_EQ(log.adds, 1);
    ASSERT_TRUE(log.added);
    EXPECT_EQ(added, log.added) << "the log's session, handed over on a later turn";
    EXPECT_TRUE(dial->selectedGroup()->contains(*added));
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo 1 Add Session(s)"));
    EXPECT_EQ(observers(ObjectContext::objectsDidChangeNotification), registered);

    // A session the log's filter hides never comes back: the observer does all the same.
    log.hidesNewSessions = true;
    addFromMenu(dial->angles().degrees(at(15)));
    drain();
    EXPECT_EQ(log.adds, 2);
    EXPECT_TRUE(dial->isObservingStore());
    EXPECT_EQ(observers(ObjectContext::objectsDidChangeNotification), registered);
    // A group that refuses the session (it lies outside the day) leaves one registration too.
    const auto stray = work(task, at(9, 0, -5), at(10, 0, -5));
    dial->didAddRun(stray, makeRunSlice({ 0, 1 }, false, QString(), false));
    EXPECT_FALSE(dial->selectedGroup()->contains(*stray));
    EXPECT_EQ(observers(ObjectContext::objectsDidChangeNotification), registered);

    // Deleting goes through the log.
    dial->sliceEditor().setSelectedSlice(dial->sliceOfRun(*own));
    EXPECT_EQ(log.selected, own) << "the log follows the selection";
    QTest::keyClick(dial->sliceEditorView(), Qt::Key_Backspace);
    animate();
    EXPECT_EQ(log.deletes, 1);
    EXPECT_TRUE(own->isDeleted());
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo 1 Delete Session(s)"));
    EXPECT_EQ(observers(ObjectContext::objectsDidChangeNotification), registered);
}

TEST_F(RunSliceEditingTest, TheModelSelectsOnlyASessionTheDialMayEdit)
{
    setNow(at(12));
    const auto rest = pause(task, at(8), at(8, 10));
    const auto own = work(task, at(9), at(10));
    TestLog log;
    log.selected = rest;
    drain();
    dial = std::make_unique<RunSliceEditor>();
    dial->setDelegate(&log);
    const RunGroupList groups = groupsOf(task);
    dial->setRepresentedObject(RunGroupList { std::make_shared<RunGroup>(
        groups.back()->date(), groups.back()->runList(), task, Mode::Work) });
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(dial->view());
    window->show();
    // The log's break row in a work group: nothing is selected, and the log keeps its row.
    EXPECT_EQ(dial->selectedRun(), nullptr);
    EXPECT_EQ(dial->sliceEditor().selectedSlice(), nullptr);
    EXPECT_EQ(dial->tavrinRunEditor()->run(), nullptr);
    EXPECT_EQ(log.selected, rest);
    log.selected = own;
    dial->rebuildDayView();
    EXPECT_EQ(dial->selectedRun(), own);
    EXPECT_EQ(runOfSlice(*dial->sliceEditor().selectedSlice()), own);
}

// ---- Closing --------------------------------------------------------------------------------

TEST_F(RunSliceEditingTest, OnceThePopoverClosedNothingListensAndUndoStillWorks)
{
    setNow(at(18));
    const auto own = work(task, at(9), at(10));
    drain();
    auto made = std::make_unique<RunSliceEditor>();
    made->setRepresentedObject(groupsOf(task));
    QPointer<RunSliceEditor> d = made.get();
    QPointer<Popover> popover
        = RunSliceEditor::presentInPopover(std::move(made), QRect(100, 100, 20, 20));
    dial.reset();
    ASSERT_TRUE(popover && d);
    EXPECT_EQ(observers(ObjectContext::objectsDidChangeNotification), storeObservers + 1);
    EXPECT_EQ(observers(TavrinManager::notificationName()), managerObservers + 1);

    // An add still growing and a drag under way when the popover closes.
    const auto menu = d->sliceContextMenu(nullptr, QPointF(), d->angles().degrees(at(14)));
    menuItem(menu, QStringLiteral("Add Work Session"))->trigger();
    const SlicePtr slice = d->sliceOfRun(*own);
    d->sliceEditor().setSelectedSlice(slice);
    const DateInterval original = own->dateInterval();
    d->sliceDragBegan(d->sliceEditor(), slice);
    slice->setEnd(slice->end() + 5);
    d->sliceEditor().sliceChanged(slice);
    clearEvents();
    popover->close();
    EXPECT_TRUE(d->isTornDown());
    EXPECT_EQ(observers(ObjectContext::objectsDidChangeNotification), storeObservers);
    EXPECT_EQ(observers(TavrinManager::notificationName()), managerObservers);
    // The drag ended, announced and undoable; the add was made.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().as<TavrinManager::Event::RunModified>()->run, own);
    const DateInterval dragged = own->dateInterval();
    EXPECT_NE(dragged, original);
    EXPECT_EQ(task->sessions().size(), 2u);
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo 1 Add Session(s)"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
    EXPECT_FALSE(popover);

    // Events and store changes after the close reach no dial.
    manager->postEvent(TavrinManager::Event::timerFired(100, 100));
    manager->postEvent(TavrinManager::Event::runModified(own, nullptr));
    work(task, at(15), at(16));
    drain();
    ASSERT_EQ(task->sessions().size(), 3u);
    // Both steps are undone and redone without the dial.
    undo().undo();
    drain();
    EXPECT_EQ(task->sessions().size(), 2u);
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo Modify Session"));
    undo().undo();
    EXPECT_EQ(own->dateInterval(), original);
    undo().redo();
    EXPECT_EQ(own->dateInterval(), dragged);
    undo().redo();
    drain();
    EXPECT_EQ(task->sessions().size(), 3u);
    clock.loop.advance(20);
}

// A segue other than the embedding, or a destination that is no session editor.
void prepare(const QString& identifier)
{
    RunSliceEditor dial;
    Segue segue;
    segue.identifier = identifier;
    segue.source = &dial;
    segue.destination = std::make_unique<QObject>();
    dial.prepareForSegue(segue, {});
}

TEST(RunSliceEditingDeathTest, OnlyTheSessionEditorIsEmbedded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(prepare(QStringLiteral("OtherSegue")), "unknown segue identifier");
    EXPECT_DEATH(prepare(RunSliceEditor::tavrinRunSliceEditorSegue()), "invalid TavrinRunEditor");
}

} // namespace
