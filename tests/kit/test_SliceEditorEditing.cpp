// Mouse and keyboard editing of the slice editor, driven through its event entry points.
#include "kit/SliceEditor.h"

#include "SliceTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace slicetest;

namespace {
// One reported click. The slice is stored by name, with "none" standing for a click that hit no
// slice, so a test can compare it without holding the pointer.
struct Click {
    std::string slice;
    double degrees;
};

// Stands in for the button that hosts the editor. Tests set the three flags to choose its state
// and read the two counters to see what the editor asked of it. By default it is on and attached
// but not running, so a single click has nothing to pause.
class FakeHost : public SliceEditorHost {
public:
    bool on = true;
    bool running = false;
    bool attached = true;
    int starts = 0;
    int pauses = 0;
    void startOrResume() override { ++starts; }
    bool isOn() const override { return on; }
    bool isRunning() const override { return running; }
    bool hasViewController() const override { return attached; }
    void requestPause() override { ++pauses; }
};
} // namespace

// Two slices, A from 0 to 30 and B from 60 to 90, leave 30 to 60 empty for presses on the bare
// crown. The helpers act as the pointer: press and dragBy keep its position in `current`, and
// release uses it, so a gesture continues where the last step ended. The callbacks and the
// delegate record what the editor reports.
class SliceEditorEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = slice(0, 30, QStringLiteral("A"));
        b = slice(60, 90, QStringLiteral("B"));
        editor = makeEditor({ a, b });
        editor->setDelegate(&delegate);
        editor->clickedSliceAtDegreesWithEvent
            = [this](const SlicePtr& s, double degrees, const SliceMouseEvent&) {
                  clicks.push_back({ name(s), degrees });
              };
        editor->controlClickedSliceInPointAtDegrees
            = [this](const SlicePtr& s, const QPointF& p, double degrees) {
                  controlClicks.push_back({ name(s), degrees });
                  controlPoint = p;
              };
        editor->sliceChanged = [this](const SlicePtr&) { ++changes; };
    }

    QPointF at(double degrees, double radius = -1) const
    {
        // A negative radius stands for the middle of the ring, which depends on the editor and so
        // cannot be written as the default argument.
        return widgetPoint(*editor, degrees, radius < 0 ? midRing(*editor) : radius);
    }
    void move(const QPointF& p) { editor->mouseMoved(mouseAt(p)); }
    void press(const QPointF& p, int count = 1)
    {
        // Stores the position before sending the event, so that a following dragBy or release
        // starts from this press.
        current = p, editor->mouseDown(mouseAt(p, count));
    }
    void release(int count = 1) { editor->mouseUp(mouseAt(current, count)); }
    void dragBy(double dx, double dy, int steps = 1)
    {
        // Sends one event for each step and moves `current` along, so 40 steps of (10, 10) add up
        // to (400, 400). The steps are in widget coordinates, where a positive dy means down.
        for (int i = 0; i < steps; ++i) {
            current += QPointF(dx, dy);
            editor->mouseDragged(mouseAt(current));
        }
    }
    void click(const QPointF& p)
    {
        // Moves there first, because the press acts on what the pointer already hovers.
        move(p);
        press(p);
        release();
    }
    // Selects `s` and grabs one of its handles (the pointer hovers it first, as a user's would).
    void grab(const SlicePtr& s, Slice::Handle handle)
    {
        click(at((s->start() + s->end()) / 2));
        // ASSERT macros can only be used in functions that return void, so this helper returns
        // nothing.
        ASSERT_EQ(editor->selectedSlice(), s);
        // Aims 1.2 degrees inside the chosen edge and close to the outer rim, where the handle is.
        // For A's end at 30 that is 28.8 degrees.
        const double angle = handle == Slice::Handle::start ? s->start() + 1.2 : s->end() - 1.2;
        const QPointF p = at(angle, 87);
        move(p);
        ASSERT_EQ(editor->focusedHandle(), handle);
        press(p);
        // Drops what the selection and the press have reported, so that the test sees only the
        // drag. Recorded clicks are not cleared.
        delegate.take();
        changes = 0;
    }

    SlicePtr a, b;
    std::shared_ptr<SliceEditor> editor;
    RecordingDelegate delegate;
    std::vector<Click> clicks;
    std::vector<Click> controlClicks;
    QPointF controlPoint;
    QPointF current;
    int changes = 0;
};

TEST_F(SliceEditorEditing, ClickSelectsAndReportsAtPressAndRelease)
{
    click(at(15));
    EXPECT_EQ(editor->selectedSlice(), a);
    // Two reports for one click: one from the press and one from the release.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].slice, "A");
    EXPECT_NEAR(clicks[0].degrees, 15, 1e-9);
    EXPECT_EQ(clicks[1].slice, "A");
    EXPECT_FALSE(editor->mouseDownPoint()) << "the gesture ends at the release";
}

TEST_F(SliceEditorEditing, PressInsideTheInnerEdgeDoesNothing)
{
    editor->setSelectedSlice(a);
    // Selecting through the setter is itself reported, so that entry is dropped before the part
    // under test.
    delegate.take();
    // A radius of 20 lies in the hole of the dial. The press starts no gesture there, so the
    // selection stays.
    click(at(15, 20));
    EXPECT_EQ(editor->selectedSlice(), a);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(editor->mouseDownPoint());
    EXPECT_TRUE(delegate.take().empty());
}

TEST_F(SliceEditorEditing, PressOnTheEmptyCrownDeselectsAndReportsNoSlice)
{
    editor->setSelectedSlice(a);
    delegate.take();
    move(at(45));
    press(at(45));
    EXPECT_EQ(editor->selectedSlice(), nullptr);
    const Log log = delegate.take();
    // Searches the log instead of comparing it whole, since other entries may stand beside this
    // one.
    EXPECT_NE(std::find(log.begin(), log.end(), "selectedChanged none"), log.end());
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].slice, "none");
    EXPECT_NEAR(clicks[0].degrees, 45, 1e-9);
    release();
    EXPECT_EQ(clicks.size(), 1u) << "the release over the empty crown reports nothing";
}

TEST_F(SliceEditorEditing, PressOnARefusedSliceClearsTheSelectionAndStillReports)
{
    editor->setSelectedSlice(a);
    // Refuses only B. The press therefore drops A without selecting a replacement, yet the click
    // is still reported with B's name.
    delegate.allow = [this](const SlicePtr& s) { return s != b; };
    move(at(75));
    press(at(75));
    EXPECT_EQ(editor->selectedSlice(), nullptr);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].slice, "B");
}

TEST_F(SliceEditorEditing, RightAndControlPressesReportTheWidgetPoint)
{
    const QPointF p = at(75);
    editor->rightMouseDown(mouseAt(p, 1, Qt::RightButton));
    ASSERT_EQ(controlClicks.size(), 1u);
    EXPECT_EQ(controlClicks[0].slice, "B");
    EXPECT_EQ(controlPoint, p) << "points go back to widget coordinates";
    EXPECT_EQ(editor->selectedSlice(), nullptr) << "a right press selects nothing";
    EXPECT_FALSE(editor->mouseDownPoint());

    // With Control held, the left press does both jobs: it reports a control click and also
    // selects the slice like an ordinary press.
    editor->mouseDown(mouseAt(at(15), 1, Qt::LeftButton, Qt::ControlModifier));
    ASSERT_EQ(controlClicks.size(), 2u);
    EXPECT_EQ(controlClicks[1].slice, "A");
    EXPECT_EQ(editor->selectedSlice(), a) << "a Control-press is also a press";
}

TEST_F(SliceEditorEditing, DraggingTheEndHandleStopsAtTheNextSliceAndAtTheMinimum)
{
    grab(a, Slice::Handle::end);
    dragBy(10, 10, 40); // right and down: clockwise in the upper and right quadrants
    // B starts at 60 and neighbours keep 0.01 degrees apart, so the end stops at 59.99.
    EXPECT_DOUBLE_EQ(a->end(), 59.99);
    // The log was emptied after the press, so the beginning is announced by the first drag event
    // and not by the press itself.
    EXPECT_EQ(delegate.log, (Log { "dragBegan A" }));
    EXPECT_EQ(changes, 40) << "every step, also those the clamp left unchanged";
    dragBy(-10, -10, 60);
    // A slice may not shrink to nothing: its end stays 0.01 degrees past its start at 0.
    EXPECT_DOUBLE_EQ(a->end(), 0.01);
    release();
    // Beginning and end are each announced once, although a hundred drag events lie between them.
    EXPECT_EQ(delegate.take(), (Log { "dragBegan A", "dragEnded A" }));
    EXPECT_FALSE(editor->draggingHandle());
}

TEST_F(SliceEditorEditing, EndHandleRespectsTheSliceLimits)
{
    a->setMinimumValue(12);
    grab(a, Slice::Handle::end);
    dragBy(-10, -10, 40);
    // The limit is a length counted from the start, so a minimum of 12 with the start at 0 holds
    // the end at 12.
    EXPECT_DOUBLE_EQ(a->end(), 12);
    release();

    a->setMaximumValue(20);
    // A is only 12 degrees long by now, so grab clicks its middle at 6 and takes the handle at
    // 10.8.
    grab(a, Slice::Handle::end);
    dragBy(10, 10, 40);
    EXPECT_DOUBLE_EQ(a->end(), 20);
    release();
}

TEST_F(SliceEditorEditing, EndHandleWithoutANextSliceStopsAtTheDelegatesLimit)
{
    // B is the last slice and has no neighbour to stop it, so the delegate's value sets the bound.
    delegate.limit = 100;
    grab(b, Slice::Handle::end);
    dragBy(-10, 10, 30); // down and left: clockwise on the right and at the bottom
    EXPECT_DOUBLE_EQ(b->end(), 100);
    release();

    delegate.limit.reset(); // none: 360
    b->setRange(300, 330);
    grab(b, Slice::Handle::end);
    dragBy(10, -10, 30); // up and right: clockwise on the left and at the top
    EXPECT_DOUBLE_EQ(b->end(), 360);
    release();
}

TEST_F(SliceEditorEditing, StartHandleStopsAtThePreviousSliceAndAtZero)
{
    grab(b, Slice::Handle::start);
    dragBy(-10, -10, 40); // up and left: counter-clockwise on the right and at the top
    // The mirror of the end handle: A ends at 30, so B's start stops 0.01 after it. Dragged the
    // other way it stops 0.01 before B's own end at 90.
    EXPECT_DOUBLE_EQ(b->start(), 30.01);
    dragBy(10, 10, 60);
    EXPECT_DOUBLE_EQ(b->start(), 89.99);
    release();

    grab(a, Slice::Handle::start);
    // The start is already at 0 and the drag pushes it further back; it must stay there and not
    // wrap round to 360.
    dragBy(-10, 0, 20);
    EXPECT_DOUBLE_EQ(a->start(), 0);
    release();
}

TEST_F(SliceEditorEditing, StartHandleRespectsTheMaximumLength)
{
    b->setMaximumValue(40);
    grab(b, Slice::Handle::start);
    dragBy(-10, -10, 40);
    // The end stays at 90, so a maximum length of 40 allows a start no earlier than 50, reached
    // well before the neighbour's bound of 30.01.
    EXPECT_DOUBLE_EQ(b->start(), 50);
    release();
}

TEST_F(SliceEditorEditing, MinimumWinsOverANeighbourCloserThanIt)
{
    b->setRange(40, 90);
    a->setMinimumValue(50);
    grab(a, Slice::Handle::end);
    // One small step is enough to apply the limits. The neighbour would hold the end at 39.99, the
    // minimum asks for 50, and the end jumps from 30 to 50.
    dragBy(1, 1);
    EXPECT_DOUBLE_EQ(a->end(), 50) << "overlapping the next slice rather than shorter than allowed";
    release();
}

TEST_F(SliceEditorEditing, OnePointRightInTheUpperQuadrantMovesAboutADegree)
{
    grab(a, Slice::Handle::end);
    dragBy(1, 0);
    // One point to the right adds 180 / 189.5, about 0.95 degrees, so the end lands near 30.95.
    EXPECT_NEAR(a->end(), 30 + 180 / 189.5, 1e-9);
    release();
}

TEST_F(SliceEditorEditing, DraggingTheBodyOfTheSelectedSliceChangesNothing)
{
    click(at(15));
    press(at(15));
    // Counted after the press, so that only redraws caused by the drag would show.
    const int redraws = editor->displayRequests();
    dragBy(10, 10, 5);
    EXPECT_EQ(a->start(), 0);
    EXPECT_EQ(a->end(), 30);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(editor->displayRequests(), redraws);
    EXPECT_EQ(*editor->mouseDownPoint(), editor->toUnflipped(current))
        << "the anchor follows the pointer";
}

TEST_F(SliceEditorEditing, RubberBandFocusesTheFirstSliceItMeetsAndSelectsItAtRelease)
{
    // Moves B away so that the crown is empty from 30 to 100 and the band can start between the
    // two.
    b->setRange(100, 130);
    move(at(45));
    press(at(45)); // the empty crown, nothing selected; just right of A's box
    ASSERT_TRUE(editor->mouseDownPoint());
    dragBy(-2, 70); // down: the band meets A's box and B's, A's lies higher
    ASSERT_TRUE(editor->selectionRect());
    EXPECT_EQ(editor->focusedSlice(), a);
    EXPECT_EQ(*editor->mouseDownPoint(), editor->toUnflipped(at(45))) << "the anchor stays";
    EXPECT_TRUE(editor->sortedboundedSlices());
    // Brings the pointer back to 0 across and 1 down from the anchor, hence the band without
    // width.
    dragBy(2, -69); // a band of no width meets nothing: the focus stays
    EXPECT_EQ(editor->focusedSlice(), a);
    release();
    // The release turns the focus left by the band into the selection and removes the band.
    EXPECT_EQ(editor->selectedSlice(), a);
    EXPECT_FALSE(editor->selectionRect());
}

TEST_F(SliceEditorEditing, RubberBandOutsideTheViewIsNotUpdatedButRedrawn)
{
    move(at(45));
    press(at(45));
    dragBy(0, 10);
    const QRectF band = *editor->selectionRect();
    const int redraws = editor->displayRequests();
    // Sets the position directly, because the point has to lie outside the view wherever the last
    // drag ended.
    current = QPointF(-50, -50);
    editor->mouseDragged(mouseAt(current));
    EXPECT_EQ(*editor->selectionRect(), band);
    EXPECT_GT(editor->displayRequests(), redraws);
}

TEST_F(SliceEditorEditing, RubberBandAnchoredOffTheCrownClearsTheFocus)
{
    // A press on A's end handle just outside the ring, with A refused: no selection, and the
    // anchor lies off the crown.
    move(at(15));
    move(at(28.5, 87));
    move(at(29.5, 91.5));
    ASSERT_EQ(editor->focusedHandle(), Slice::Handle::end);
    // Installed only after the hovering, so that the refusal affects the press and not the way to
    // the handle.
    delegate.allow = [this](const SlicePtr& s) { return s != a; };
    press(at(29.5, 91.5));
    ASSERT_EQ(editor->selectedSlice(), nullptr);
    ASSERT_TRUE(editor->mouseDownPoint());
    delegate.take();
    dragBy(-3, 3);
    EXPECT_EQ(editor->focusedSlice(), nullptr);
    EXPECT_FALSE(editor->frameFocusDegrees());
}

TEST_F(SliceEditorEditing, RubberBandOrderFollowsTheDragDirection)
{
    // Anchor in the lower half, dragging left and up: vertical key first, ascending min y.
    auto low = slice(170, 190, QStringLiteral("Low"));
    auto side = slice(250, 260, QStringLiteral("Side"));
    // Handed over in the opposite order to the expected one, so the check on order[0] proves that
    // the editor sorted the slices.
    editor->setSlices({ side, low });
    editor->updateRubberBand(QRectF(0, 0, 1, 1)); // no anchor: clears
    move(at(200));
    // 200 degrees lies in the gap between Low, which ends at 190, and Side, which starts at 250,
    // so the press finds an empty crown and a band can begin.
    press(at(200));
    dragBy(-1, -1);
    ASSERT_TRUE(editor->sortedboundedSlices());
    const auto& order = *editor->sortedboundedSlices();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].slice, low) << "the lowest box first when going up";
    EXPECT_EQ(editor->cachedDragDirection().quadrant, SliceEditorGeometry::Quadrant::lowerHalf);
}

TEST_F(SliceEditorEditing, KeysMoveTheSelectionAndDeleteRemoves)
{
    // Supplies virtual time, so the removal animations advance only when the test moves the clock.
    ScopedVirtualLoop loop;
    auto c = slice(120, 150, QStringLiteral("C"));
    editor->setSlices({ a, b, c });
    // One row: the key, the selection before it, the selection expected after it, and whether the
    // editor reports the key as handled.
    struct Case {
        int key;
        SlicePtr from;
        SlicePtr expected;
        bool handled;
    };
    for (const Case& k :
        { Case { Qt::Key_Up, nullptr, a, true }, Case { Qt::Key_Left, nullptr, a, true },
            Case { Qt::Key_Down, nullptr, c, true }, Case { Qt::Key_Right, nullptr, c, true },
            Case { Qt::Key_Right, c, c, false }, Case { Qt::Key_Left, b, a, true },
            Case { Qt::Key_Right, b, c, true }, Case { Qt::Key_Left, a, a, false },
            Case { Qt::Key_A, b, b, false }, Case { Qt::Key_Delete, nullptr, nullptr, false } }) {
        // Sets the selection anew for each row, so the rows do not depend on one another. With
        // nothing selected, Up and Left take the first slice, Down and Right the last; at either
        // end the key goes unhandled and the selection does not wrap.
        editor->setSelectedSlice(k.from);
        EXPECT_EQ(editor->keyDown(k.key), k.handled) << k.key;
        EXPECT_EQ(editor->selectedSlice(), k.expected) << k.key;
    }
    editor->setSelectedSlice(b);
    EXPECT_TRUE(editor->keyDown(Qt::Key_Delete));
    EXPECT_TRUE(editor->containsSlice(b)) << "removed with animation";
    // The slice stays in the editor until its removal animation has run, so the clock must move
    // before it is gone.
    loop.loop.advanceInSteps(0.2, 0.01);
    EXPECT_FALSE(editor->containsSlice(b));
    editor->setSelectedSlice(c);
    EXPECT_TRUE(editor->keyDown(Qt::Key_Backspace));
    loop.loop.advanceInSteps(0.3, 0.01);
    EXPECT_FALSE(editor->containsSlice(c));
    EXPECT_EQ(delegate.removed, 2);
    // The virtual loop ends with this test while the editor lives on in the fixture, so no
    // animation may be left running.
    editor->finishAnimations();
}

TEST_F(SliceEditorEditing, NonEditableEditorIgnoresPressesAndHover)
{
    editor->setEditable(false);
    EXPECT_FALSE(editor->acceptsFirstResponder());
    move(at(15));
    EXPECT_EQ(editor->focusedSlice(), nullptr);
    press(at(15));
    EXPECT_EQ(editor->selectedSlice(), nullptr);
    EXPECT_FALSE(editor->mouseDownPoint());
    // The right button still works.
    editor->rightMouseDown(mouseAt(at(15), 1, Qt::RightButton));
    EXPECT_EQ(controlClicks.size(), 1u);
}

TEST_F(SliceEditorEditing, HostingButtonStartsOnDoubleClickAndPausesOnSingleClick)
{
    FakeHost host;
    editor->setEditable(false);
    editor->setTavrinButton(&host);
    // press, release, double-click press, release
    press(at(15));
    release(1);
    press(at(15), 2);
    release(2);
    EXPECT_EQ(host.starts, 1);
    EXPECT_EQ(host.pauses, 0) << "not running";

    host.running = true;
    press(at(15));
    release(1);
    EXPECT_EQ(host.pauses, 1);
    // One pass with the host off but attached, one with it on but detached. Either is enough to
    // block the pause, so the count stays at 1.
    for (auto [on, attached] : { std::pair { false, true }, std::pair { true, false } }) {
        host.on = on, host.attached = attached;
        press(at(15));
        release(1);
    }
    EXPECT_EQ(host.pauses, 1) << "only when on and attached";
}

TEST_F(SliceEditorEditing, HostIsHeldWeakly)
{
    {
        FakeHost host;
        editor->setTavrinButton(&host);
        EXPECT_EQ(editor->tavrinButton(), &host);
    }
    // The host is gone at the end of the inner scope, and the editor must notice this by itself,
    // since nobody cleared the button.
    EXPECT_EQ(editor->tavrinButton(), nullptr);
    press(at(15), 2);
    release(2); // nothing to call
}

// A drag that ends in the release of a double click still ends: the edit is announced, the
// anchor goes, and only then does the host act.
TEST_F(SliceEditorEditing, DoubleClickReleaseStillEndsAHandleDrag)
{
    FakeHost host;
    editor->setTavrinButton(&host);
    // This grab sends single clicks of its own, but the host is not running and so is not asked to
    // pause.
    grab(a, Slice::Handle::end);
    dragBy(5, 5, 3);
    ASSERT_TRUE(editor->draggingHandle());
    release(2);
    EXPECT_FALSE(editor->draggingHandle());
    EXPECT_FALSE(editor->mouseDownPoint());
    EXPECT_EQ(delegate.take(), (Log { "dragBegan A", "dragEnded A" }));
    EXPECT_EQ(host.starts, 1);
    // A later drag without a new press on the crown moves nothing.
    const double end = a->end();
    dragBy(5, 5, 3);
    EXPECT_EQ(a->end(), end);
}

TEST_F(SliceEditorEditing, DoubleClickReleaseClearsARubberBand)
{
    move(at(45));
    press(at(45));
    dragBy(0, 20);
    ASSERT_TRUE(editor->selectionRect());
    // No host is set here, so clearing the band on a double-click release does not depend on one.
    release(2);
    EXPECT_FALSE(editor->selectionRect());
    EXPECT_FALSE(editor->mouseDownPoint());
}
