/*
 * Exercises the slider's logic without a widget: a recorder takes down what the core tells its
 * owner, and the tests compare that record with the resulting selection. The core keeps start and
 * end as fractions of the range from minValue to maxValue and converts when values are read or
 * written. The size is handed over with each geometry, mouse and paint call. Mouse tests follow
 * the order down, dragged, up, where the press chooses the knob that later drags move. Animation
 * runs on a clock supplied by the test, so no real time passes.
 */
#include "kit/RangeSliderCore.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Records what the core tells its owner, as short strings in order.
struct Recorder : RangeSliderCore::Listener {
    std::vector<std::string> events;
    std::vector<QRectF> startRects;
    std::vector<QRectF> endRects;
    // Counted apart from the events, so that redraw requests do not disturb the exact lists the
    // tests compare.
    int redisplays = 0;

    void valueWillChange(RangeSliderCore::Key key) override
    {
        events.push_back(std::string("will ") + RangeSliderCore::keyName(key));
    }
    void valueDidChange(RangeSliderCore::Key key) override
    {
        events.push_back(std::string("did ") + RangeSliderCore::keyName(key));
    }
    void controlChanged() override { events.emplace_back("changed"); }
    void needsDisplay() override { ++redisplays; }
    void didBeginTracking() override { events.emplace_back("begin"); }
    void didEndTracking() override { events.emplace_back("end"); }
    void startKnobRectChanged(const QRectF& r) override { startRects.push_back(r); }
    void endKnobRectChanged(const QRectF& r) override { endRects.push_back(r); }

    // Matches whole strings: "end" counts finished gestures and leaves out "will end" and "did
    // end", which speak of the end value.
    int count(const std::string& what) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), what));
    }
};

// A clock that only moves when the animation waits.
struct FakeClock {
    // Starts away from zero, so an elapsed time comes out right only as a difference between two
    // readings.
    double time = 100;
    int waits = 0;
    RangeSliderCore::FrameClock clock()
    {
        // Both functions hold a pointer to this object, so it must stay alive and in its place for
        // as long as the core may animate. Waiting moves the time on at once by the seconds asked
        // for.
        return { [this] { return time; }, [this](double s) { time += s, ++waits; } };
    }
};

// At a width of 200 a mouse x turns into a fraction by x / 200: 50 gives 0.25 and 180 gives 0.9.
const QSizeF kSize(200, 20);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class RangeSliderCoreTest : public ::testing::Test {
protected:
    RangeSliderCoreTest() { core.setListener(&recorder); }
    RangeSliderCore core;
    Recorder recorder;
};

} // namespace

// MARK: values

TEST_F(RangeSliderCoreTest, NewSliderHasTheStartValues)
{
    EXPECT_EQ(core.start(), 0);
    EXPECT_EQ(core.end(), 1);
    EXPECT_EQ(core.length(), 1);
    EXPECT_EQ(core.minValue(), 0);
    EXPECT_EQ(core.maxValue(), 1);
    EXPECT_EQ(core.minimumLength(), 0);
    EXPECT_TRUE(core.isEnabled());
    EXPECT_FALSE(core.snapsToIntegers());
    EXPECT_TRUE(core.inclusiveLengthForSnapTo());
    EXPECT_TRUE(core.allowClicksOnBarToMoveSliders());
    EXPECT_EQ(core.colorStyle(), RangeSliderColorStyle::yellow);
    EXPECT_EQ(core.knobStyle(), RangeSliderKnobStyle::square);
    EXPECT_EQ(core.animationBounds(), (SelectionRange { 0, 0 }));
    // An optional without a value: no knob is chosen until a press picks one.
    EXPECT_FALSE(core.currentSliderDragging());
    EXPECT_FALSE(core.isAnimating());
}

TEST_F(RangeSliderCoreTest, LengthCountsBothEndsOnlyWithBothSnapFlags)
{
    core.setMaxValue(10);
    // Given as fractions: with a maximum of 10 they stand for the values 2 and 5.
    core.setSelection({ 0.2, 0.5 });
    struct Case {
        bool snaps, inclusive;
        double length;
    };
    // The plain length is 5 − 2 = 3. Only with both flags set is the unit at the far end counted
    // too, which makes 4.
    for (const Case c : { Case { true, true, 4 }, Case { true, false, 3 }, Case { false, true, 3 },
             Case { false, false, 3 } }) {
        core.setSnapsToIntegers(c.snaps);
        core.setInclusiveLengthForSnapTo(c.inclusive);
        EXPECT_NEAR(core.length(), c.length, 1e-9) << c.snaps << c.inclusive;
    }
}

TEST_F(RangeSliderCoreTest, WritingStartStoresAFractionAndNotifiesOnlyWhatChanged)
{
    core.setMaxValue(2);
    core.setStart(0.5);
    EXPECT_EQ(core.selection(), (SelectionRange { 0.25, 1 }));
    EXPECT_EQ(core.start(), 0.5);
    // Every "will" comes before the first "did", and the callback is last. The length is announced
    // although only the start was written, since it falls from 2 to 1.5; the end did not change
    // and stays out.
    EXPECT_EQ(recorder.events,
        (std::vector<std::string> {
            "will start", "will length", "did start", "did length", "changed" }));
    EXPECT_GT(recorder.redisplays, 0);

    recorder.events.clear();
    core.setStart(0.5);
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(RangeSliderCoreTest, ShiftingBothEndsKeepsTheLengthQuiet)
{
    // Quarters are exact in binary, so the length before and after is the same 0.25 to the last
    // bit and no rounding can make it look changed.
    core.setSelection({ 0.25, 0.5 });
    recorder.events.clear();
    core.setSelection({ 0.5, 0.75 });
    EXPECT_EQ(recorder.events,
        (std::vector<std::string> { "will start", "will end", "did start", "did end", "changed" }));
}

TEST_F(RangeSliderCoreTest, WritesAreNotClamped)
{
    core.setMinValue(10);
    core.setMaxValue(20); // R = 10
    // (30 − 10) / 10 = 2 and (5 − 10) / 10 = −0.5: values outside the range are stored as they
    // come, and only the drawing holds the knobs inside.
    core.setEnd(30);
    core.setStart(5);
    EXPECT_DOUBLE_EQ(core.selection().start, -0.5);
    EXPECT_DOUBLE_EQ(core.selection().end, 2.0);
}

TEST_F(RangeSliderCoreTest, MaxValueMustBeAboveZeroAndFinite)
{
    core.setMaxValue(8);
    // A refused maximum leaves the last accepted one in force.
    for (double refused : { -5.0, 0.0, kNaN, kInf }) {
        core.setMaxValue(refused);
        EXPECT_EQ(core.maxValue(), 8) << refused;
    }
    core.setMinValue(-3); // taken without a test
    EXPECT_EQ(core.minValue(), -3);
}

TEST_F(RangeSliderCoreTest, ValuesThatAreNotFiniteLeaveTheSelectionAlone)
{
    core.setMaxValue(10);
    core.setSelection({ 0.2, 0.6 });
    recorder.events.clear();
    core.setStart(kNaN);
    core.setEnd(kInf);
    // One bad value is enough to drop the pair; the 4, which is fine by itself, is not stored
    // either.
    core.setStartAndEnd(false, -kInf, 4);
    core.setStartAndEnd(true, 2, kNaN);
    core.setMinimumLength(kNaN);
    // Any finite minimum is taken, even a negative one, but a NaN is refused like the other values
    // here.
    core.setMinValue(kNaN);
    EXPECT_EQ(core.selection(), (SelectionRange { 0.2, 0.6 }));
    EXPECT_EQ(core.minimumLength(), 0);
    EXPECT_EQ(core.minValue(), 0);
    EXPECT_TRUE(recorder.events.empty());

    // An empty range (the caller's mistake) makes every fraction infinite or undefined.
    core.setMinValue(10);
    // With minimum and maximum both 10 the fraction is (3 − 10) / 0, which is minus infinity in
    // floating point and not a crash. The result has to be tested after the division, as the value
    // 3 itself is finite.
    core.setStart(3);
    core.setStartAndEnd(false, 1, 2);
    EXPECT_EQ(core.selection(), (SelectionRange { 0.2, 0.6 }));
}

TEST(RangeSliderColorStyle, RawValuesRoundTripAndUnknownNamesMakeNoStyle)
{
    for (auto style : { RangeSliderColorStyle::yellow, RangeSliderColorStyle::blue,
             RangeSliderColorStyle::magenta, RangeSliderColorStyle::system }) {
        EXPECT_EQ(
            RangeSliderColorStyles::fromRawValue(RangeSliderColorStyles::rawValue(style)), style);
    }
    EXPECT_EQ(RangeSliderColorStyles::rawValue(RangeSliderColorStyle::magenta),
        QStringLiteral("magenta"));
    // Names are matched with their case, so "Yellow" is unknown; an empty name makes no style
    // either.
    EXPECT_FALSE(RangeSliderColorStyles::fromRawValue(u"Yellow"));
    EXPECT_FALSE(RangeSliderColorStyles::fromRawValue(u""));
    const QColor accent(10, 20, 30);
    EXPECT_EQ(RangeSliderColorStyles::color(RangeSliderColorStyle::yellow, accent),
        QColor::fromRgbF(1, 1, 0));
    EXPECT_EQ(RangeSliderColorStyles::color(RangeSliderColorStyle::magenta, accent),
        QColor::fromRgbF(1, 0, 1));
    // Only the system style follows the accent colour; yellow and magenta ignored it above.
    // Comparing rgb() looks at the channels alone and not at how the colour is stored.
    EXPECT_EQ(
        RangeSliderColorStyles::color(RangeSliderColorStyle::system, accent).rgb(), accent.rgb());
}

// MARK: geometry

TEST_F(RangeSliderCoreTest, SquareKnobRectanglesAreSentToTheListener)
{
    // Asking for a rectangle also sends it to the listener, which is why one call for each knob
    // leaves one entry in each list. The knob is 8 wide and 20 − 4 = 16 high, and the half pixels
    // belong to its position.
    EXPECT_EQ(core.startKnobRect(kSize), QRectF(0.5, 2.5, 8, 16));
    EXPECT_EQ(core.endKnobRect(kSize), QRectF(191.5, 2.5, 8, 16));
    ASSERT_EQ(recorder.startRects.size(), 1u);
    ASSERT_EQ(recorder.endRects.size(), 1u);
    EXPECT_EQ(recorder.startRects[0], QRectF(0.5, 2.5, 8, 16));
    EXPECT_EQ(recorder.endRects[0], QRectF(191.5, 2.5, 8, 16));
}

TEST_F(RangeSliderCoreTest, BarIsTwoThirdsOfTheInnerHeightCentred)
{
    const auto bar = RangeSliderCore::barGeometry(kSize);
    // (20 − 4) × 2/3 = 10.67 rounds to 11. Centring gives (20 − 11) / 2 = 4.5, of which the whole
    // row 4 is expected.
    EXPECT_EQ(bar.height, 11);
    EXPECT_EQ(bar.y, 4);
    EXPECT_DOUBLE_EQ(bar.cornerRadius, 11.0 / 3.0);
    // Halves round away from zero: (7.75 − 4) × 2/3 = 2.5.
    EXPECT_EQ(RangeSliderCore::barGeometry(QSizeF(50, 7.75)).height, 3);
}

TEST_F(RangeSliderCoreTest, KnobSizeFollowsTheKnobStyle)
{
    const QSizeF small(100, 10);
    // The knob's height is the view's less 4, here 6. A square knob keeps its width of 8, while a
    // circular one takes its height as its width: 6 here and 16 at the usual size.
    EXPECT_EQ(core.startKnobRect(small).size(), QSizeF(8, 6));
    core.setKnobStyle(RangeSliderKnobStyle::circular);
    EXPECT_EQ(core.startKnobRect(small).size(), QSizeF(6, 6));
    EXPECT_EQ(core.endKnobRect(small).size(), QSizeF(6, 6));
    EXPECT_EQ(core.knobWidth(kSize), 16);
}

TEST_F(RangeSliderCoreTest, KnobsStayInsideTheBarForFractionsOutsideTheRange)
{
    core.setSelection({ -3, 4 });
    EXPECT_EQ(core.startKnobRect(kSize).x(), 0.5);
    EXPECT_EQ(core.endKnobRect(kSize).x(), 191.5);
    core.setSelection({ 5, -5 });
    // Each knob leaves room for the other even when start and end are crossed: the start knob
    // stops at 200 − 8 − 1 − 8 = 183, the end knob at 8, both plus half a pixel. Far right, the
    // start knob's edge at 191.5 just meets the end knob's place.
    EXPECT_EQ(core.startKnobRect(kSize).x(), 183.5); // W − K − 1 − L
    EXPECT_EQ(core.endKnobRect(kSize).x(), 8.5); // L
}

TEST_F(RangeSliderCoreTest, SelectionBarSpansFromStartToEndKnob)
{
    core.setSelection({ 0.25, 0.75 });
    // T = 200 − 1 − 8 = 191
    EXPECT_EQ(core.selectionBarRect(kSize, 191, 4, 11), QRectF(47.5, 4.5, 103, 11));
}

// MARK: mouse

TEST_F(RangeSliderCoreTest, ClickMidwayBetweenKnobCentresChoosesTheEndKnob)
{
    // The centres are at 4.5 and 195.5, both 95.5 away from x 100. The press also moves the chosen
    // knob there at once, before any drag.
    core.mouseDown({ 100, 10 }, kSize);
    EXPECT_EQ(core.currentSliderDragging(), Boundary::end);
    EXPECT_EQ(core.selection(), (SelectionRange { 0, 0.5 }));
    EXPECT_EQ(recorder.count("begin"), 1);
    core.mouseUp();
    EXPECT_EQ(recorder.count("end"), 1);
}

TEST_F(RangeSliderCoreTest, ClickNearerTheStartKnobMovesIt)
{
    // One pixel to the left decides it: 94.5 to the start knob's centre against 96.5 to the end
    // knob's.
    core.mouseDown({ 99, 10 }, kSize);
    EXPECT_EQ(core.currentSliderDragging(), Boundary::start);
    EXPECT_DOUBLE_EQ(core.selection().start, 99.0 / 200.0);
    EXPECT_EQ(core.selection().end, 1);
}

TEST_F(RangeSliderCoreTest, WithoutBarClicksNothingMovesAndNothingIsReported)
{
    core.setAllowClicksOnBarToMoveSliders(false);
    // A press on a knob picks it without moving it; otherwise the start would be 4 / 200 = 0.02 in
    // the check at the end. The gesture reports begin and end, so the list is cleared afterwards.
    core.mouseDown({ 4, 10 }, kSize); // the start knob: still chosen
    core.mouseUp();
    recorder.events.clear();

    core.mouseDown({ 100, 10 }, kSize);
    core.mouseDragged({ 150, 10 }, kSize);
    core.mouseUp();
    EXPECT_EQ(core.selection(), (SelectionRange { 0, 1 }));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(RangeSliderCoreTest, DisabledSliderIgnoresPressAndDragAndReportsNoEnd)
{
    core.setEnabled(false);
    core.mouseDown({ 4, 10 }, kSize);
    core.mouseDragged({ 100, 10 }, kSize);
    // No knob was chosen, so the release has no gesture to end and stays silent.
    core.mouseUp();
    EXPECT_EQ(core.selection(), (SelectionRange { 0, 1 }));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_FALSE(core.isTracking());
}

TEST_F(RangeSliderCoreTest, EndOfTrackingComesOnceAndOnlyAfterAChosenKnob)
{
    // A mouse-up with no gesture, a second mouse-up, and a mouse-up after a disabled press
    // would each register a stale edit in the client.
    core.mouseUp();
    EXPECT_EQ(recorder.count("end"), 0);

    // x 195 lies inside the end knob, which spans 191.5 to 199.5.
    core.mouseDown({ 195, 10 }, kSize); // the end knob
    core.mouseDragged({ 150, 10 }, kSize);
    core.mouseUp();
    core.mouseUp();
    EXPECT_EQ(recorder.count("begin"), 1);
    EXPECT_EQ(recorder.count("end"), 1);

    core.setEnabled(false);
    core.mouseDown({ 195, 10 }, kSize);
    core.mouseUp();
    EXPECT_EQ(recorder.count("end"), 1);
}

TEST_F(RangeSliderCoreTest, DisablingDuringAGestureEndsItOnce)
{
    core.mouseDown({ 4, 10 }, kSize);
    core.setEnabled(false);
    // Whether the end is reported on disabling or on this release is left open; what counts is
    // that a begun gesture gets exactly one.
    core.mouseUp();
    EXPECT_EQ(recorder.count("begin"), 1);
    EXPECT_EQ(recorder.count("end"), 1);
}

TEST_F(RangeSliderCoreTest, DraggingTheStartKnobPushesTheEndByTheMinimumLength)
{
    core.setMaxValue(10);
    // One unit in a range of 10, so 0.1 as a fraction.
    core.setMinimumLength(1);
    core.mouseDown({ 4, 10 }, kSize);
    ASSERT_EQ(core.currentSliderDragging(), Boundary::start);
    // 180 / 200 = 0.9, and with the minimum length of 0.1 the end must be at 1.0, where it already
    // is.
    core.mouseDragged({ 180, 10 }, kSize);
    EXPECT_NEAR(core.selection().start, 0.9, 1e-12);
    EXPECT_NEAR(core.selection().end, 1.0, 1e-12);
    // The start reaches 1.0, and keeping the length pushes the end past the range to 1.1.
    core.mouseDragged({ 200, 10 }, kSize);
    EXPECT_NEAR(core.selection().start, 1.0, 1e-12);
    EXPECT_NEAR(core.selection().end, 1.1, 1e-12); // the pushed knob is not clamped
    core.mouseDragged({ 400, 10 }, kSize); // the dragged one is
    EXPECT_EQ(core.selection().start, 1.0);
}

TEST_F(RangeSliderCoreTest, DraggingTheEndKnobPushesTheStartDown)
{
    core.setMaxValue(10);
    core.setMinimumLength(2);
    core.setSelection({ 0.1, 0.5 });
    // This bar click already moves the end to 0.75; the drag then starts from there.
    core.mouseDown({ 150, 10 }, kSize); // nearer the end knob
    ASSERT_EQ(core.currentSliderDragging(), Boundary::end);
    core.mouseDragged({ 20, 10 }, kSize);
    // The end goes to 20 / 200 = 0.1, and the minimum length of 2 units, or 0.2, pushes the start
    // below the range to −0.1.
    EXPECT_NEAR(core.selection().start, -0.1, 1e-12);
    EXPECT_NEAR(core.selection().end, 0.1, 1e-12);
}

TEST_F(RangeSliderCoreTest, SnappingMovesInWholeUnitsTowardTheStart)
{
    core.setMaxValue(10);
    core.setSnapsToIntegers(true);
    core.setSelection({ 0, 0.2 });
    core.mouseDown({ 4, 10 }, kSize);
    // Snapping cuts off and does not round: 1.95 units become 1, which is the fraction 0.1.
    // Rounding would give 2 units and fail here.
    core.mouseDragged({ 39, 10 }, kSize); // 1.95 units
    EXPECT_DOUBLE_EQ(core.selection().start, 0.1);
    core.mouseDragged({ -50, 10 }, kSize);
    EXPECT_EQ(core.selection().start, 0);
}

TEST_F(RangeSliderCoreTest, DragWithoutAChosenKnobOrWithoutWidthChangesNothing)
{
    // No press came before, so there is no knob to move.
    core.dragKnob(100, kSize);
    EXPECT_EQ(core.selection(), (SelectionRange { 0, 1 }));

    core.mouseDown({ 4, 10 }, kSize);
    // Removes the "begin" of the press, so that the list shows only what the two drags do.
    recorder.events.clear();
    core.dragKnob(0, QSizeF(0, 20)); // 0 / 0
    core.setMinValue(1); // an empty range: the minimum length in fractions is undefined
    // The width is fine this time, but minValue equals maxValue, so the minimum length is 0 / 0. A
    // NaN must not reach the selection from this side either.
    core.dragKnob(50, kSize);
    EXPECT_EQ(core.selection(), (SelectionRange { 0, 1 }));
    EXPECT_TRUE(recorder.events.empty());
}

// MARK: setting start and end

TEST_F(RangeSliderCoreTest, ImmediateSetStartAndEndNotifiesOnce)
{
    core.setMaxValue(10);
    core.setStartAndEnd(false, 2, 8);
    EXPECT_EQ(core.selection(), (SelectionRange { 0.2, 0.8 }));
    // Start, end and length all change, yet the callback comes once for the pair.
    EXPECT_EQ(recorder.count("changed"), 1);
}

TEST_F(RangeSliderCoreTest, AnimatedSetStartAndEndMovesThroughFramesAndSetsAtTheEnd)
{
    FakeClock fake;
    // Has to be in place before the animated call, which otherwise would wait on the core's own
    // clock.
    core.setFrameClock(fake.clock());
    core.setMaxValue(10);

    // A snapshot of the core at one redraw request, so that the frames can be checked after the
    // call has returned.
    struct Frame {
        bool animating;
        SelectionRange bounds, selection;
    };
    std::vector<Frame> frames;
    // Adds the snapshots to the plain recorder and keeps its event list, which is still needed to
    // count "changed". It does not count redisplays.
    struct FrameRecorder : Recorder {
        RangeSliderCore* core = nullptr;
        std::vector<Frame>* frames = nullptr;
        void needsDisplay() override
        {
            frames->push_back({ core->isAnimating(), core->animationBounds(), core->selection() });
        }
    } listener;
    listener.core = &core;
    listener.frames = &frames;
    // Set after setMaxValue(), so a redraw asked for by that call is not among the frames.
    core.setListener(&listener);

    core.setStartAndEnd(true, 2, 8);

    EXPECT_EQ(core.selection(), (SelectionRange { 0.2, 0.8 }));
    EXPECT_FALSE(core.isAnimating());
    EXPECT_EQ(listener.count("changed"), 1);
    // The tolerance allows for the last wait running past the end of the animation by part of a
    // frame.
    EXPECT_NEAR(fake.time - 100, RangeSliderCore::animationDuration, 0.02);
    ASSERT_GE(frames.size(), 10u);
    // Every frame but the last shows the bounds while the selection still holds the old value.
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        EXPECT_TRUE(frames[i].animating);
        EXPECT_EQ(frames[i].selection, (SelectionRange { 0, 1 }));
        if (i > 0) {
            // The start may only grow towards 0.2 and the end only shrink towards 0.8; equal steps
            // are allowed, a step back is not.
            EXPECT_GE(frames[i].bounds.start, frames[i - 1].bounds.start);
            EXPECT_LE(frames[i].bounds.end, frames[i - 1].bounds.end);
        }
    }
    // The last request must come after the animation flag is cleared and the new selection is
    // stored; otherwise the final picture would show an old state.
    EXPECT_FALSE(frames.back().animating);
    EXPECT_EQ(frames.back().selection, (SelectionRange { 0.2, 0.8 }));
}

TEST_F(RangeSliderCoreTest, KnobsFollowTheAnimationBoundsWhileAnimating)
{
    FakeClock fake;
    core.setFrameClock(fake.clock());
    std::vector<double> startXs;
    struct Listener : RangeSliderCore::Listener {
        RangeSliderCore* core;
        std::vector<double>* xs;
        // Asks for the knob at each redraw request, as a real owner would while painting. The
        // selection still holds the old start then, so a moving x can only come from the animation
        // bounds.
        void needsDisplay() override { xs->push_back(core->startKnobRect(kSize).x()); }
    } listener;
    listener.core = &core;
    listener.xs = &startXs;
    core.setListener(&listener);
    core.setStartAndEnd(true, 0.5, 1);
    ASSERT_GE(startXs.size(), 3u);
    EXPECT_EQ(startXs.front(), 0.5);
    // The middle frame must lie clearly between the first x of 0.5 and the last of 92.5, which a
    // jump at the beginning or the end would not give.
    EXPECT_GT(startXs[startXs.size() / 2], 10);
    EXPECT_LT(startXs[startXs.size() / 2], 90);
    EXPECT_EQ(startXs.back(), 92.5); // floor(192 × 0.5 − 4) + 0.5
}

// MARK: drawing

TEST(RangeSliderGradients, FillGradientBrightensTheStyleColour)
{
    const QGradientStops enabled = RangeSliderCore::makeBarFillGradient(true, QColor(0, 0, 255));
    ASSERT_EQ(enabled.size(), 2);
    EXPECT_EQ(enabled[0].first, 0.0);
    EXPECT_EQ(enabled[1].first, 0.75);
    // Compared in HSV with a small tolerance, because a colour's channels are stored as 16-bit
    // whole numbers and do not come back exactly.
    EXPECT_NEAR(enabled[0].second.valueF(), 1.0, 1e-3);
    EXPECT_NEAR(enabled[1].second.valueF(), 0.75, 1e-3);
    EXPECT_NEAR(enabled[0].second.hsvSaturationF(), 1.0, 1e-3);

    const QGradientStops disabled
        = RangeSliderCore::makeBarFillGradient(false, QColor::fromHsvF(0.5f, 0.8f, 0.5f));
    EXPECT_NEAR(disabled[0].second.valueF(), 0.75, 1e-3); // 0.5 × 1.5
    EXPECT_NEAR(disabled[1].second.valueF(), 0.625, 1e-3); // 0.5 × 1.25
    // Disabling also takes the saturation down to 65 percent, 0.8 × 0.65 = 0.52, and gives the
    // colour an alpha of 0.65.
    EXPECT_NEAR(disabled[0].second.hsvSaturationF(), 0.52, 1e-2);
    EXPECT_NEAR(disabled[0].second.alphaF(), 0.65, 1e-2);
}

TEST(RangeSliderGradientsDeathTest, AColourThatMakesNoGradientStopsTheProgram)
{
    // An invalid colour ends the process, so the call runs in a child process and the message is
    // matched against its error output.
    EXPECT_DEATH(
        RangeSliderCore::makeBarFillGradient(true, QColor()), "Couldn't generate gradient.");
}

TEST(RangeSliderGradients, KnobGradientAndShadowHaveTheirFixedValues)
{
    RangeSliderCore core;
    const QGradientStops& knob = core.sliderGradient();
    ASSERT_EQ(knob.size(), 2);
    EXPECT_NEAR(knob[0].second.redF(), 0.92, 1e-3);
    EXPECT_NEAR(knob[1].second.redF(), 0.8, 1e-3);
    EXPECT_EQ(&core.sliderShadow(), &core.sliderShadow()); // made once
    EXPECT_EQ(core.sliderShadow().offset, QPointF(2, -2));
    EXPECT_NEAR(core.sliderShadow().color.alphaF(), 0.12, 1e-3);
}

TEST_F(RangeSliderCoreTest, PaintingDrawsFillBetweenKnobsAndReportsBothKnobs)
{
    QImage image(200, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    core.setSelection({ 0.25, 0.75 });
    {
        // The block ends the painter before any pixel is read from the image.
        QPainter painter(&image);
        core.paint(painter, image.size());
    }
    // One painting reports each knob once. This has to be checked before startKnobRect() is called
    // below, since that call adds an entry of its own.
    EXPECT_EQ(recorder.startRects.size(), 1u);
    EXPECT_EQ(recorder.endRects.size(), 1u);
    // Mid-bar inside the selection is yellow; left of it is the pale track; a knob is grey.
    const QColor inside = image.pixelColor(100, 10);
    // Wide limits are enough to tell yellow (much red and green, little blue) from the pale track
    // and leave room for the gradient.
    EXPECT_GT(inside.red(), 200);
    EXPECT_GT(inside.green(), 180);
    EXPECT_LT(inside.blue(), 80);
    const QColor track = image.pixelColor(25, 10);
    EXPECT_GT(track.blue(), 180);
    // The knobs begin 1.5 pixels under the top edge, so row 0 stays fully transparent.
    EXPECT_EQ(image.pixelColor(5, 0).alpha(), 0); // above the knobs
    const QRectF knob = core.startKnobRect(image.size());
    const QColor knobColor = image.pixelColor(static_cast<int>(knob.center().x()), 10);
    // Grey means equal channels; nearly equal red and blue rule out the yellow fill.
    EXPECT_NEAR(knobColor.red(), knobColor.blue(), 3);
    EXPECT_GT(knobColor.red(), 180);
}

TEST_F(RangeSliderCoreTest, PaintingDegenerateSizesIsHarmless)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Covers no area, no width, a size smaller than a knob and an undefined width. No pixel is
    // checked: the test passes when each paint call returns.
    for (QSizeF size : { QSizeF(0, 0), QSizeF(0, 20), QSizeF(3, 3), QSizeF(kNaN, 20) })
        core.paint(painter, size);
    // In a range of 1 this minimum is a billion times the whole slider, and painting must get
    // through that as well.
    core.setMinimumLength(1e9);
    core.paint(painter, QSizeF(10, 10));
    SUCCEED();
}
