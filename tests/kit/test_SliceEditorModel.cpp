// The editor's geometry, selection, navigation and hover.
#include "kit/SliceEditor.h"

#include "SliceTestSupport.h"

#include <gtest/gtest.h>

using namespace slicetest;
namespace G = SliceEditorGeometry;

// The expected numbers follow from floor(S - 21) on a 200-point square: a side of 179 placed at
// 10.5 ends at 189.5, so its centre is 10.5 + 89.5 = 100. The outer radius is therefore 89.5, and
// with a thickness of 50 the ring reaches in to 39.5. The hover tests below pick their radii
// against these two limits. The last check shows the floor at work: 300.7 - 21 = 279.7 becomes
// 279.
TEST(SliceEditorGeometry, DialRectangleCentreAndThickness)
{
    auto editor = makeEditor();
    EXPECT_EQ(editor->dialRect(), QRectF(10.5, 10.5, 179, 179));
    EXPECT_EQ(editor->dialCentre(), QPointF(100, 100));
    EXPECT_EQ(editor->thickness(), 50);
    // A square of side S gives floor(S - 21) at (10.5, 10.5).
    EXPECT_EQ(G::dialRect(QRectF(0, 0, 300.7, 300.7)), QRectF(10.5, 10.5, 279, 279));
}

// Angles start at the top and grow clockwise, in coordinates where y grows upward: (100, 150) is
// above the centre and gives 0, while (150, 100) is to the right and gives 90.
TEST(SliceEditorGeometry, AnglesOfPointsNeverReach360)
{
    auto editor = makeEditor();
    struct Case {
        QPointF point;
        double angle;
    };
    // The last point lies a millionth to the left of the vertical, so its angle is just under a
    // full turn. It must stay below 360 and not be rounded up to it, because the range is half
    // open: 0 is included and 360 is not.
    for (const Case& c : { Case { { 100, 150 }, 0 }, Case { { 150, 100 }, 90 },
             Case { { 100, 50 }, 180 }, Case { { 50, 100 }, 270 }, Case { { 150, 150 }, 45 },
             Case { { 99.999999, 180 }, 359.99999 } }) {
        const double angle = editor->angleOfPoint(c.point);
        EXPECT_NEAR(angle, c.angle, 1e-4) << c.point.x() << "," << c.point.y();
        EXPECT_LT(angle, 360);
        EXPECT_GE(angle, 0);
    }
}

// Neighbouring ranges share their end points, so the order of the tests decides who owns a
// boundary: 45 and 315 go to the upper half, 135 to the right and 225 to the lower half. Both 0
// and 360 count as the top, and anything outside 0 to 360 has no quadrant.
TEST(SliceEditorGeometry, QuadrantsAreClosedRangesTestedInOrder)
{
    using Q = G::Quadrant;
    struct Case {
        double angle;
        std::optional<Q> quadrant;
    };
    for (const Case& c : { Case { 0, Q::upperHalf }, Case { 45, Q::upperHalf },
             Case { 46, Q::rightMiddle }, Case { 135, Q::rightMiddle }, Case { 180, Q::lowerHalf },
             Case { 225, Q::lowerHalf }, Case { 270, Q::leftMiddle }, Case { 315, Q::upperHalf },
             Case { 360, Q::upperHalf }, Case { -1, std::nullopt }, Case { 361, std::nullopt } })
        EXPECT_EQ(G::quadrant(c.angle), c.quadrant) << c.angle;
}

// The quadrant decides which pointer delta counts and with which sign, so that following the ring
// clockwise gives a positive change everywhere. Here a positive vertical delta means down, unlike
// the y-up coordinates of points.
TEST(SliceEditorGeometry, AngularChangeGrowsClockwiseInEveryQuadrant)
{
    const QRectF dial(10.5, 10.5, 179, 179);
    // The divisor is the dial's far edge, 10.5 + 179 = 189.5, so one point of movement is about
    // 0.95 degrees.
    const double k = 180 / 189.5;
    EXPECT_NEAR(G::angularChange(10, 1, 0, dial), k, 1e-12) << "one point right at the top";
    EXPECT_NEAR(G::angularChange(90, 0, 1, dial), k, 1e-12) << "down on the right";
    EXPECT_NEAR(G::angularChange(180, -1, 0, dial), k, 1e-12) << "left at the bottom";
    EXPECT_NEAR(G::angularChange(270, 0, -1, dial), k, 1e-12) << "up on the left";
    // 400 belongs to no quadrant, so the change is 0 whatever the deltas are.
    EXPECT_EQ(G::angularChange(400, 5, 5, dial), 0);
}

TEST(SliceEditorGeometry, DragDirectionDefaultAndMaking)
{
    auto editor = makeEditor();
    const G::DragDirection d = editor->cachedDragDirection();
    EXPECT_EQ(d.horizontal, G::Horizontal::right);
    EXPECT_EQ(d.vertical, G::Vertical::up);
    EXPECT_EQ(d.quadrant, G::Quadrant::upperHalf);
    // The point is exactly the rectangle's far corner, 10 + 5 = 15 on both axes, and the result is
    // the opposite of the default direction on both axes.
    const auto made
        = G::DragDirection::make(QRectF(10, 10, 5, 5), QPointF(15, 15), G::Quadrant::lowerHalf);
    EXPECT_EQ(made.horizontal, G::Horizontal::left);
    EXPECT_EQ(made.vertical, G::Vertical::down);
}

// Three slices with free crown between them: 30 to 60, 90 to 120, and 150 round to 360. Tests use
// the gaps to hover over empty ring and the names to read the delegate's log. The slices are
// shared pointers, so a test can check their state directly after acting on the editor.
class SliceEditorSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = slice(0, 30, QStringLiteral("A"));
        b = slice(60, 90, QStringLiteral("B"));
        c = slice(120, 150, QStringLiteral("C"));
        editor = makeEditor({ a, b, c });
        editor->setDelegate(&delegate);
    }
    SlicePtr a, b, c;
    std::shared_ptr<SliceEditor> editor;
    RecordingDelegate delegate;
};

// The old slice is fully released, with both its announcements made, before the new one is
// selected. The summary call selectedChanged comes last and once per write, so a delegate that
// reads the selection there finds the final state.
TEST_F(SliceEditorSelection, WritingTheSelectionTellsTheDelegateInOrder)
{
    editor->setSelectedSlice(a);
    EXPECT_EQ(delegate.take(), (Log { "selected A", "selectedChanged A" }));
    editor->setSelectedSlice(b);
    EXPECT_EQ(delegate.take(),
        (Log { "willDeselect A", "deselected A", "selected B", "selectedChanged B" }));
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(editor->selectedSlice(), b);
}

TEST_F(SliceEditorSelection, WritingTheSameSelectionOrNoneOverNoneDoesNothing)
{
    editor->setSelectedSlice(a);
    // Taking the log also empties it, so what is checked next comes only from the calls made after
    // this line.
    delegate.take();
    const int redraws = editor->displayRequests();
    editor->setSelectedSlice(a);
    EXPECT_TRUE(delegate.take().empty());
    // An equal write must not even ask for a redraw, which is why the request count is compared as
    // well as the log.
    EXPECT_EQ(editor->displayRequests(), redraws);
    editor->setSelectedSlice(nullptr);
    delegate.take();
    editor->setSelectedSlice(nullptr);
    EXPECT_TRUE(delegate.take().empty());
}

// The old selection is dropped before the new slice is accepted, so a refusal leaves nothing
// selected and does not fall back to A. The change is still reported, with none as the new
// selection.
TEST_F(SliceEditorSelection, ARefusedSliceClearsTheOldSelectionAndStillReports)
{
    editor->setSelectedSlice(a);
    delegate.take();
    delegate.allow = [&](const SlicePtr& s) { return s != b; };
    editor->setSelectedSlice(b);
    EXPECT_EQ(delegate.take(), (Log { "willDeselect A", "deselected A", "selectedChanged none" }));
    EXPECT_EQ(editor->selectedSlice(), nullptr);
    // select() reports the refusal through its return value and leaves the slice's own flag unset.
    EXPECT_FALSE(editor->select(b));
    EXPECT_FALSE(b->isSelected());
}

// Navigation does not wrap around: past either end the answer is null. Slices the delegate refuses
// are treated as absent, so with A refused, B becomes the first and has no predecessor.
TEST_F(SliceEditorSelection, NavigationAmongSelectableSlices)
{
    EXPECT_EQ(editor->previousSelectableSlice(), a) << "nothing selected: the first";
    EXPECT_EQ(editor->nextSelectableSlice(), c) << "nothing selected: the last";
    editor->setSelectedSlice(b);
    EXPECT_EQ(editor->previousSelectableSlice(), a);
    EXPECT_EQ(editor->nextSelectableSlice(), c);
    editor->setSelectedSlice(c);
    EXPECT_EQ(editor->nextSelectableSlice(), nullptr);
    // The rule is consulted at each query, so replacing it takes effect without setting the slices
    // again.
    delegate.allow = [&](const SlicePtr& s) { return s != a; };
    EXPECT_EQ(editor->firstSelectableSlice(), b);
    editor->setSelectedSlice(b);
    EXPECT_EQ(editor->previousSelectableSlice(), nullptr);
    delegate.allow = [](const SlicePtr&) { return false; };
    EXPECT_EQ(editor->lastSelectableSlice(), nullptr);
}

// Moving the focus directly from A to B gives two calls, a loss with no slice and then the gain,
// so a delegate can undo its state for the old slice before it sees the new one. Focusing the same
// slice again is silent.
TEST_F(SliceEditorSelection, FocusSetterTellsLossThenGain)
{
    editor->setFocusedSlice(a);
    EXPECT_EQ(delegate.take(), (Log { "focus A" }));
    editor->setFocusedSlice(b);
    EXPECT_EQ(delegate.take(), (Log { "focus none", "focus B" }));
    editor->setFocusedSlice(b);
    EXPECT_TRUE(delegate.take().empty());
}

class SliceEditorHover : public SliceEditorSelection {
protected:
    // Gives the editor point at a dial angle. A negative radius stands for the middle of the ring,
    // so tests that care only about the angle can leave it out.
    QPointF at(double degrees, double radius = -1) const
    {
        return dialPoint(*editor, degrees, radius < 0 ? midRing(*editor) : radius);
    }
};

// 100 degrees lies between B, which ends at 90, and C, which starts at 120. Unlike slice focus,
// frame focus is reported at every update even when the angle is unchanged, so a delegate has to
// tolerate repeats.
TEST_F(SliceEditorHover, EmptyCrownSetsTheFrameFocusAtEveryUpdate)
{
    editor->updateFocus(at(100));
    editor->updateFocus(at(100));
    EXPECT_EQ(delegate.take(), (Log { "frame 100.0", "frame 100.0" }));
    ASSERT_TRUE(editor->frameFocusDegrees());
    EXPECT_NEAR(*editor->frameFocusDegrees(), 100, 1e-9);
    editor->updateFocus(QPointF(100, 100)); // the disc inside the ring
    EXPECT_EQ(delegate.take(), (Log { "frame none" }));
    EXPECT_FALSE(editor->frameFocusDegrees());
}

TEST_F(SliceEditorHover, SlicesGainAndLoseTheFocus)
{
    editor->updateFocus(at(15));
    EXPECT_EQ(delegate.take(), (Log { "focus A" }));
    EXPECT_EQ(editor->focusedSlice(), a);
    editor->updateFocus(at(75));
    EXPECT_EQ(delegate.take(), (Log { "focus none", "focus B" }));
    // Leaving B for empty ring reports the loss of the slice first and only then the frame focus.
    editor->updateFocus(at(100));
    EXPECT_EQ(delegate.take(), (Log { "focus none", "frame 100.0" }));
    editor->updateFocus(at(75));
    EXPECT_EQ(delegate.take(), (Log { "focus B" })) << "the frame focus keeps its last value";
    // Entering a slice sends no "frame none" and leaves the stored angle in place, so a set value
    // here does not prove that the pointer is over empty ring.
    EXPECT_TRUE(editor->frameFocusDegrees());
}

// At 25 degrees both A (0 to 30) and Over (20 to 40) contain the pointer. Each carries its own
// focus flag, while focusedSlice() can name only one and gives A, the first in the list.
TEST_F(SliceEditorHover, OverlappingSlicesAreFocusedTogether)
{
    auto over = slice(20, 40, QStringLiteral("Over"));
    editor->setSlices({ a, over, b });
    editor->updateFocus(at(25));
    EXPECT_TRUE(a->isFocused());
    EXPECT_TRUE(over->isFocused());
    EXPECT_EQ(editor->focusedSlice(), a);
}

// Handles are looked up on the slice that already has the focus, so the pointer must visit the
// slice before its handle. The outer edge is at radius 89.5: 87 is still on the ring, and 92 is
// outside it but keeps the handle.
TEST_F(SliceEditorHover, HandlesOfTheFocusedSliceWinAndStayJustOutsideTheRing)
{
    editor->updateFocus(at(15));
    const QPointF endHandle = at(28.5, 87);
    editor->updateFocus(endHandle);
    EXPECT_EQ(editor->focusedHandle(), Slice::Handle::end);
    // Outside the ring but within the handle circle.
    editor->updateFocus(at(30, 92));
    EXPECT_EQ(editor->focusedHandle(), Slice::Handle::end);
    delegate.take();
    // Out of both: the handle goes, the slice loses focus, and for this update the frame
    // focus is set though the point is outside the crown; the next update clears it.
    editor->updateFocus(at(30, 97));
    EXPECT_FALSE(editor->focusedHandle());
    EXPECT_EQ(delegate.take(), (Log { "focus none", "frame 30.0" }));
    editor->updateFocus(at(30, 97));
    EXPECT_EQ(delegate.take(), (Log { "frame none" }));
}

// The first point, at A's end, would be on its end handle if the delegate had listed it. The
// pointer then returns to the middle of A, so that the slice has the focus again before the start
// handle is tried.
TEST_F(SliceEditorHover, HandlesTheDelegateDoesNotListAreNeverFocused)
{
    delegate.handles = [](const SlicePtr&) { return Slice::HandleSet { Slice::Handle::start }; };
    editor->updateFocus(at(15));
    editor->updateFocus(at(30, 89.5));
    EXPECT_FALSE(editor->focusedHandle());
    editor->updateFocus(at(15));
    editor->updateFocus(at(1.5, 87));
    EXPECT_EQ(editor->focusedHandle(), Slice::Handle::start);
}

TEST_F(SliceEditorHover, EmptyEditorFocusesTheFrameEverywhereOnTheCrown)
{
    editor->setSlices({});
    // Angle 0 is a real focus: the optional is tested for having a value, not for being nonzero.
    // 359 covers the other side of the wrap.
    for (double v : { 0.0, 123.0, 359.0 }) {
        editor->updateFocus(at(v));
        ASSERT_TRUE(editor->frameFocusDegrees());
        EXPECT_NEAR(*editor->frameFocusDegrees(), v, 1e-9);
    }
}

// The tooltip set for a slice or the empty ring goes when the pointer leaves it, before the
// delegate hears of it, so a stale text never hangs over another place.
class TooltipDelegate : public RecordingDelegate {
public:
    // Starts with a text the editor never sets, so a test can tell a loss that was never reported
    // from one reported with a cleared tooltip.
    QString seenOnLoss = QStringLiteral("unset");
    // Both overrides replace the recording ones, so this delegate keeps no log for these calls. On
    // a gain it writes the tooltip, and on a loss it only notes what the editor shows at that
    // moment.
    void focusedSliceChanged(SliceEditor& e, const SlicePtr& s) override
    {
        if (!s)
            seenOnLoss = e.toolTip();
        else
            e.setToolTip(QStringLiteral("slice ") + s->name());
    }
    void frameFocusChanged(SliceEditor& e, std::optional<double> degrees) override
    {
        if (!degrees)
            seenOnLoss = e.toolTip();
        else
            e.setToolTip(QStringLiteral("empty"));
    }
};

TEST_F(SliceEditorHover, TooltipIsClearedWhenThePointerLeavesTheRingOrASlice)
{
    TooltipDelegate tips;
    editor->setDelegate(&tips);
    editor->updateFocus(at(15));
    EXPECT_EQ(editor->toolTip(), QStringLiteral("slice A"));
    // 45 degrees is in the gap between A and B, so one update both ends the slice focus and starts
    // the frame focus.
    editor->updateFocus(at(45));
    EXPECT_EQ(tips.seenOnLoss, QString()) << "cleared before the delegate is told";
    EXPECT_EQ(editor->toolTip(), QStringLiteral("empty"));
    tips.seenOnLoss = QStringLiteral("unset");
    editor->updateFocus(QPointF(100, 100));
    EXPECT_EQ(tips.seenOnLoss, QString());
    EXPECT_EQ(editor->toolTip(), QString());
}

// The slices meet at 250, so going from 225 to 275 loses L and gains R in a single update. If the
// list is walked in order, R sets its text before L is released, and a clearing done at that later
// moment would wipe the new text.
TEST_F(SliceEditorHover, MovingBetweenTouchingSlicesKeepsTheNewTooltip)
{
    TooltipDelegate tips;
    editor->setDelegate(&tips);
    auto left = slice(200, 250, QStringLiteral("L"));
    auto right = slice(250, 300, QStringLiteral("R"));
    editor->setSlices({ right, left }); // the entered slice comes first in the list
    editor->updateFocus(at(225));
    editor->updateFocus(at(275));
    EXPECT_EQ(editor->toolTip(), QStringLiteral("slice R"));
}

// Built directly and not through makeEditor, so no helper setting can hide a default.
TEST(SliceEditorModel, FieldDefaults)
{
    auto editor = std::make_shared<SliceEditor>();
    EXPECT_EQ(editor->delegate(), nullptr);
    EXPECT_EQ(editor->sliceGap(), 0.01);
    EXPECT_TRUE(editor->slices().empty());
    EXPECT_EQ(editor->thickness(), 50);
    EXPECT_FALSE(editor->crownColor());
    EXPECT_FALSE(editor->crownGradient());
    EXPECT_EQ(editor->crownGradientStyle(), GradientStyle::radial);
    EXPECT_FALSE(editor->drawCrownInnerCircle());
    EXPECT_EQ(editor->foregroundColor(), SliceColors::secondaryLabelColor());
    EXPECT_FALSE(editor->backgroundColor());
    EXPECT_TRUE(editor->backgroundImage().isNull());
    EXPECT_TRUE(editor->ticks());
    EXPECT_TRUE(editor->isEditable());
    EXPECT_TRUE(editor->acceptsFirstResponder());
    EXPECT_FALSE(editor->crownPath()) << "no drawing yet";
    EXPECT_EQ(editor->tavrinButton(), nullptr);
}

TEST(SliceEditorModel, DelegateIsHeldWeakly)
{
    // The inner scope ends the delegate's life while the editor lives on. The editor must then
    // report no delegate, and selection must still work: with nobody to ask, the slice is
    // accepted.
    auto editor = makeEditor({ slice(0, 30) });
    {
        RecordingDelegate delegate;
        editor->setDelegate(&delegate);
        EXPECT_EQ(editor->delegate(), &delegate);
    }
    EXPECT_EQ(editor->delegate(), nullptr);
    editor->setSelectedSlice(editor->slices().front()); // no dangling call
    EXPECT_TRUE(editor->slices().front()->isSelected());
}

// The sorted order belongs to the old list, so it may not survive a new one.
TEST(SliceEditorModel, ChangingTheSlicesDropsTheRubberBandOrderAndRedraws)
{
    auto editor = makeEditor({ slice(0, 30) });
    const int before = editor->displayRequests();
    editor->setSlices({ slice(10, 20) });
    EXPECT_GT(editor->displayRequests(), before);
    EXPECT_FALSE(editor->sortedboundedSlices());
}

// The sample data is checked at chosen entries: the list has six slices, and the last one ends at
// exactly 360, the closing end of the circle.
TEST(SliceEditorModel, SampleSlices)
{
    auto editor = std::make_shared<SliceEditor>();
    editor->prepareForInterfaceBuilder();
    const auto& s = editor->slices();
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0]->name(), QStringLiteral("Red"));
    EXPECT_EQ(s[0]->end(), 57.56);
    EXPECT_EQ(s[0]->color(), QColor(255, 31, 73));
    EXPECT_EQ(s[3]->name(), QStringLiteral("Light Blue"));
    EXPECT_EQ(s[3]->start(), 130);
    EXPECT_EQ(s[5]->name(), QStringLiteral("Blue"));
    EXPECT_EQ(s[5]->end(), 360);
    EXPECT_EQ(s[5]->color(), QColor(0, 100, 255));
}
