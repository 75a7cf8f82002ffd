// The pulsing ring: its breathing loop, the listener it tells, and the flowing slice and
// gradient that turn with it.
#include "timerui/FlowingGradient.h"
#include "timerui/FlowingSlice.h"
#include "timerui/PulsingSliceEditor.h"

#include "TestSupport.h"

#include <QImage>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests advance a virtual clock in slices of this length, so an animation of several seconds is
// stepped at once and its outcome does not depend on real time. A slice is shorter than a
// breathing step, so one step may span several slices.
constexpr double frame = 1.0 / 60.0;

class CountingListener : public PulseListener {
public:
    int calls = 0;
    void pulseDidChange() override { ++calls; }
};

class PulsingRingTest : public ::testing::Test {
protected:
    // The order matters: the pulse amplitude is a share of the thickness and is fixed during
    // setup, so the thickness has to be set before awakeFromNib(). With 12 the ring breathes by 12
    // * 0.2 = 2.4 points, the figure the tests below rely on.
    void SetUp() override
    {
        ring = std::make_shared<PulsingSliceEditor>();
        ring->setSize(QSizeF(100, 100));
        ring->setThickness(12);
        ring->awakeFromNib();
        ring->setPulseListener(&listener);
    }

    // Declared first and so destroyed last: the ring goes before the listener it reports to and
    // before the loop that drives its timers.
    ScopedVirtualLoop virtualLoop;
    CountingListener listener;
    std::shared_ptr<PulsingSliceEditor> ring;
};

TEST_F(PulsingRingTest, StillRingHasTheBaseThickness)
{
    EXPECT_EQ(ring->pulse(), 0);
    EXPECT_FALSE(ring->animationLoop().isAnimating());
    EXPECT_DOUBLE_EQ(ring->thickness(), 12);
    EXPECT_DOUBLE_EQ(ring->animationLoop().value(), 12 * 0.2);
    EXPECT_DOUBLE_EQ(ring->pulseGrowRate(), 0.2);
}

// Follows one whole breath: a rise from 0 to 2.4 in one second, then a fall to 0 in two. The
// bounds are loose because the steps do not land exactly on the times asked for.
TEST_F(PulsingRingTest, BreathesUpOverOneSecondAndDownOverTwo)
{
    ring->startPulse();
    EXPECT_TRUE(ring->animationLoop().isAnimating());
    virtualLoop.loop.advanceInSteps(0.5, frame);
    EXPECT_GT(ring->pulse(), 0.5);
    EXPECT_LT(ring->pulse(), 2.4);
    EXPECT_DOUBLE_EQ(ring->thickness(), 12 + ring->pulse());

    // The extra frame carries the clock just past the top of the rise, so that the loop has
    // already turned to its falling phase when the operation is read.
    virtualLoop.loop.advanceInSteps(0.5 + frame, frame);
    EXPECT_NEAR(ring->pulse(), 2.4, 0.1);
    EXPECT_EQ(ring->animationLoop().loop().operation(), AnimationLoop::Operation::decrement);

    // One second is half of the two-second fall, hence 1.2, half of 2.4.
    virtualLoop.loop.advanceInSteps(1.0, frame);
    EXPECT_NEAR(ring->pulse(), 1.2, 0.1);
    virtualLoop.loop.advanceInSteps(1.0, frame);
    EXPECT_NEAR(ring->pulse(), 0, 0.1);
    // Every step was told to the listener: one per frame of the breathing.
    EXPECT_GE(listener.calls, int(3.0 * PulsingSliceEditor::frameRate));
}

TEST_F(PulsingRingTest, ThicknessIgnoresThePulseWhileNotAnimating)
{
    ring->startPulse();
    virtualLoop.loop.advanceInSteps(0.5, frame);
    ASSERT_GT(ring->pulse(), 0);
    // Stops the inner loop directly instead of calling stopPulse(), which would also set the pulse
    // to zero and so hide whether thickness() itself checks for a running animation.
    ring->animationLoop().loop().stop();
    EXPECT_DOUBLE_EQ(ring->thickness(), 12);
}

TEST_F(PulsingRingTest, StartPulseTwiceLeavesOneLoop)
{
    ring->startPulse();
    // Moves the pulse away from zero first, so that a second start that began the breathing afresh
    // would show as a changed value.
    virtualLoop.loop.advanceInSteps(0.3, frame);
    const double before = ring->pulse();
    const AnimationLoop::DirectedAnimation running
        = ring->animationLoop().loop().runningAnimation();
    ring->startPulse();
    EXPECT_EQ(ring->animationLoop().loop().runningAnimation().animation, running.animation);
    EXPECT_EQ(ring->pulse(), before);
    EXPECT_EQ(virtualLoop.loop.activeTimerCount(), 1);
}

// The listener hears of every stop, but a redraw is requested only if the look changes: here the
// pulse is zero before and after.
TEST_F(PulsingRingTest, StopPulseOnAStillRingStillTellsTheListenerOnce)
{
    const int requests = ring->displayRequests();
    ring->stopPulse();
    EXPECT_EQ(ring->pulse(), 0);
    EXPECT_EQ(ring->displayRequests(), requests);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(PulsingRingTest, StopPulseRestsTheRingAndAStartBeginsAgainFromZero)
{
    ring->startPulse();
    // The rise takes the first second and the remaining half is a quarter of the fall, which
    // leaves the pulse near 1.8. The stop therefore happens in the falling phase with a visible
    // thickness to take back.
    virtualLoop.loop.advanceInSteps(1.5, frame);
    ASSERT_GT(ring->pulse(), 1);
    const int requests = ring->displayRequests();
    listener.calls = 0;

    ring->stopPulse();
    EXPECT_EQ(ring->pulse(), 0);
    EXPECT_FALSE(ring->animationLoop().isAnimating());
    EXPECT_EQ(ring->displayRequests(), requests + 1);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(virtualLoop.loop.activeTimerCount(), 0);
    // No step that was already scheduled may reach the listener after the stop.
    virtualLoop.loop.advanceInSteps(0.5, frame);
    EXPECT_EQ(listener.calls, 1);

    // The loop was stopped while falling, so the new start has to reset the direction as well as
    // the value.
    ring->startPulse();
    EXPECT_EQ(ring->animationLoop().loop().operation(), AnimationLoop::Operation::increment);
    EXPECT_EQ(ring->pulse(), 0);
    virtualLoop.loop.advanceInSteps(0.2, frame);
    EXPECT_GT(ring->pulse(), 0);
}

TEST_F(PulsingRingTest, SmallMovesOfThePulseAskForNoRedraw)
{
    ring->startPulse();
    const int requests = ring->displayRequests();
    // The first report of a phase is 0, the value the pulse already has.
    EXPECT_EQ(ring->pulse(), 0);
    EXPECT_EQ(ring->displayRequests(), requests);
    // Nothing has been painted in this test, so there is no drawn picture to measure against, and
    // a growth of about 0.24 points is enough to request a redraw.
    virtualLoop.loop.advanceInSteps(0.1, frame);
    EXPECT_GT(ring->displayRequests(), requests);
}

TEST_F(PulsingRingTest, AmplitudeStaysWhenTheThicknessChangesLater)
{
    ring->setThickness(30);
    // Still 12 * 0.2 from setup; an amplitude that followed the new thickness would be 30 * 0.2 =
    // 6.
    EXPECT_DOUBLE_EQ(ring->animationLoop().value(), 2.4);
}

TEST_F(PulsingRingTest, AHiddenRingHasNoFrames)
{
    ring->startPulse();
    virtualLoop.loop.advanceInSteps(0.2, frame);
    const int calls = listener.calls;
    // Hiding suspends the steps without ending the pulse: showing the ring again resumes the
    // reports with no second startPulse().
    ring->setShown(false);
    virtualLoop.loop.advanceInSteps(0.5, frame);
    EXPECT_EQ(listener.calls, calls);
    ring->setShown(true);
    virtualLoop.loop.advanceInSteps(0.2, frame);
    EXPECT_GT(listener.calls, calls);
}

TEST_F(PulsingRingTest, GoneListenerOrGoneRingEndTheReports)
{
    // The ring does not own its listener and must notice when it is destroyed. The listener dies
    // after the start, while the loop is running, so the next steps find it gone and
    // pulseListener() returns null.
    auto gone = std::make_unique<CountingListener>();
    ring->setPulseListener(gone.get());
    ring->startPulse();
    gone.reset();
    virtualLoop.loop.advanceInSteps(0.2, frame);
    EXPECT_EQ(ring->pulseListener(), nullptr);

    // Destroys the ring in mid-breath. The last advance has nothing to compare; it passes if the
    // steps still due do not reach the destroyed ring.
    ring.reset();
    virtualLoop.loop.advanceInSteps(0.2, frame);
}

TEST_F(PulsingRingTest, BreathesAtItsFrameRateAndAtMostTwentyStepsASecond)
{
    ring->startPulse();
    // Leaves the start of the animation out of the count, then measures one full second. The
    // tolerance of 1 allows for a step that falls on either edge of that second.
    virtualLoop.loop.advanceInSteps(0.5, frame);
    const int calls = listener.calls;
    virtualLoop.loop.advanceInSteps(1.0, frame);
    EXPECT_NEAR(listener.calls - calls, PulsingSliceEditor::frameRate, 1);
    EXPECT_LE(listener.calls - calls, 20);
}

namespace {
// Turns a flowing slice by a hundredth at every step, as the buttons do.
class TurningListener : public PulseListener {
public:
    explicit TurningListener(FlowingSlice& slice)
        : m_slice(slice)
    {
    }
    // The fmod wraps the flow at a full turn, so it stays below 1 however long the ring pulses.
    void pulseDidChange() override { m_slice.setFlow(std::fmod(m_slice.flow() + 0.01, 1.0)); }

private:
    // Not owned: the slice has to outlive the listener, so the tests create the slice first.
    FlowingSlice& m_slice;
};

// Paints the ring into a throwaway image. What matters is the side effect: the ring then has a
// drawn state, at a known pixel density, against which later steps are judged. With ratio 2 the
// image has 200 by 200 pixels but still covers 100 by 100 points.
void paintOnce(SliceEditor& ring, double ratio = 1)
{
    QImage image(int(100 * ratio), int(100 * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    ring.paint(painter, QSizeF(100, 100));
}
} // namespace

TEST_F(PulsingRingTest, ADrawnRingIsRedrawnOnlyWhenItMovesADevicePixel)
{
    ring->startPulse();
    // Starts early in the rise, near 0.48 points, so that the growth of one point and then of
    // another half, to about 2, both fit below the peak of 2.4.
    virtualLoop.loop.advanceInSteps(0.2, frame);
    paintOnce(*ring);
    const double drawn = ring->thickness();
    // The ring thickens by 2.4 points in the steps of a second: no pixel changes until it has
    // grown by one.
    int requests = ring->displayRequests();
    // Ends at whichever comes first, a full point of growth or a redraw request. The two checks
    // below then demand that both came in the same step.
    while (ring->thickness() - drawn < 1.0 && ring->displayRequests() == requests)
        virtualLoop.loop.advanceInSteps(1.0 / PulsingSliceEditor::frameRate, frame);
    EXPECT_GE(ring->thickness() - drawn, 1.0) << "redrawn before a pixel changed";
    EXPECT_GT(ring->displayRequests(), requests) << "not redrawn once a pixel changed";

    // At twice the pixels half the move is a pixel.
    paintOnce(*ring, 2);
    const double drawnSharp = ring->thickness();
    requests = ring->displayRequests();
    while (ring->displayRequests() == requests)
        virtualLoop.loop.advanceInSteps(1.0 / PulsingSliceEditor::frameRate, frame);
    // Growth is only looked at once per step, so a redraw may come up to one step after the half
    // point is passed. The 1e-6 absorbs rounding.
    const double step = 2.4 / PulsingSliceEditor::frameRate;
    EXPECT_GE(ring->thickness() - drawnSharp, 0.5);
    EXPECT_LT(ring->thickness() - drawnSharp, 0.5 + step + 1e-6);
}

TEST_F(PulsingRingTest, ATurningGradientIsRedrawnAtEveryStep)
{
    auto slice = std::make_shared<FlowingSlice>(0, 360);
    slice->setGradient(SliceGradient(Qt::blue, Qt::cyan));
    slice->setGradientStyle(GradientStyle::linear);
    ring->setSlices({ slice });
    TurningListener turning(*slice);
    ring->setPulseListener(&turning);
    ring->startPulse();
    virtualLoop.loop.advanceInSteps(0.2, frame);
    for (int step = 0; step < 5; ++step) {
        // Painting before each step makes the latest picture the one compared, so every single
        // step has to justify its own redraw.
        paintOnce(*ring);
        const int requests = ring->displayRequests();
        virtualLoop.loop.advanceInSteps(1.0 / PulsingSliceEditor::frameRate, frame);
        // 3.6 degrees at a rim 50 points out move its colours by about 3 pixels.
        EXPECT_EQ(ring->displayRequests(), requests + 1) << step;
    }
}

TEST_F(PulsingRingTest, AFaintlyTurningGradientIsRedrawnOnceAColourWouldChangeALevel)
{
    // A thin ring (its breathing stays under a pixel) with a gradient of a few levels: a step
    // turns it by 3.6 degrees, which changes no pixel by a whole level.
    ring->setThickness(4);
    // Setup in the fixture fixed the amplitude at 2.4 for a thickness of 12. Running it again
    // takes the new thickness, giving 4 * 0.2 = 0.8 points, so any redraw comes from the gradient
    // and not from the breathing.
    ring->setupPulseLoop();
    // The two greys lie only about 7 of 255 levels apart, spread over the whole ring.
    const SliceGradient faint(
        QColor::fromRgbF(0.5f, 0.5f, 0.5f), QColor::fromRgbF(0.53f, 0.53f, 0.53f));
    auto slice = std::make_shared<FlowingSlice>(0, 360);
    slice->setGradient(faint);
    slice->setGradientStyle(GradientStyle::linear);
    ring->setSlices({ slice });
    TurningListener turning(*slice);
    ring->setPulseListener(&turning);
    // The same slice on a still editor shows what the ring would look like at a flow.
    auto probe = std::make_shared<SliceEditor>();
    // Without a foreground colour and ticks, the slice is what differs between two probe pictures.
    probe->setForegroundColor(std::nullopt);
    probe->setTicks({});
    probe->setThickness(4);
    auto probeSlice = std::make_shared<FlowingSlice>(0, 360);
    probeSlice->setGradient(faint);
    probeSlice->setGradientStyle(GradientStyle::linear);
    probe->setSlices({ probeSlice });
    // Each call sets the flow it needs before painting, so two calls in one expression give the
    // same pictures in either order.
    const auto lookAt = [&](double flow) {
        probeSlice->setFlow(flow);
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        probe->paint(painter, QSizeF(100, 100));
        return image;
    };
    // Returns the largest difference in any one colour channel over all pixels: (128, 128, 128)
    // against (130, 127, 128) counts as 2. Both images must have the same size.
    const auto largestDifference = [](const QImage& a, const QImage& b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(p) - qRed(q)),
                    std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
            }
        return worst;
    };

    ring->startPulse();
    virtualLoop.loop.advanceInSteps(0.2, frame);
    paintOnce(*ring);
    // The flow of the picture last drawn. It changes only on a redraw, so the drift of several
    // skipped steps in a row adds up in the comparison.
    double drawnFlow = slice->flow();
    const int steps = 60;
    int redraws = 0;
    for (int step = 0; step < steps; ++step) {
        const int requests = ring->displayRequests();
        virtualLoop.loop.advanceInSteps(1.0 / PulsingSliceEditor::frameRate, frame);
        if (ring->displayRequests() > requests) {
            ++redraws;
            paintOnce(*ring);
            drawnFlow = slice->flow();
            continue;
        }
        // A skipped step leaves the old picture on show, which may differ from an up-to-date one
        // by one level at most.
        EXPECT_LE(largestDifference(lookAt(drawnFlow), lookAt(slice->flow())), 1)
            << "skipped a step that changes a colour, step " << step;
    }
    // The 60 steps turn the gradient by 0.6 of a circle, too far for no redraw at all, while fewer
    // than 30 shows that steps are really skipped.
    EXPECT_GT(redraws, 0);
    EXPECT_LT(redraws, steps / 2) << "a step that changes nothing is not drawn";
}

// Without awakeFromNib() the amplitude is zero, so starting is allowed but has no visible effect.
TEST(PulsingRingPlaceholder, BeforeSetupTheRingPulsesByNothing)
{
    ScopedVirtualLoop virtualLoop;
    auto ring = std::make_shared<PulsingSliceEditor>();
    EXPECT_EQ(ring->animationLoop().value(), 0);
    ring->startPulse();
    virtualLoop.loop.advanceInSteps(0.5, frame);
    EXPECT_EQ(ring->pulse(), 0);
}

// --- FlowingSlice ------------------------------------------------------------------------------

TEST(FlowingSliceTest, GradientAngleTurnsBackWithTheFlow)
{
    struct Case {
        double flow;
        double angle;
    };
    // The angle is 90 - 360 * flow, brought into the range from 0 up to 360: a flow of 0.5 gives
    // -90, which becomes 270. A negative flow counts as zero, so -0.3 gives 90 and not 198.
    const Case cases[]
        = { { 0, 90 }, { 0.25, 0 }, { 0.5, 270 }, { 1.0, 90 }, { 0.1, 54 }, { -0.3, 90 } };
    FlowingSlice slice(0, 360);
    ASSERT_EQ(slice.gradientAngle(), 90);
    for (const Case& c : cases) {
        slice.setFlow(c.flow);
        EXPECT_NEAR(slice.gradientAngle(), c.angle, 1e-9) << "flow " << c.flow;
    }
    // Sets the angle at zero flow, not the one currently shown: 10 - 180 = -170, which becomes
    // 190.
    slice.setGradientAngle(10);
    slice.setFlow(0.5);
    EXPECT_NEAR(slice.gradientAngle(), 190, 1e-9);
}

TEST(FlowingSliceTest, WithoutAFlowingGradientTheStoredGradientShows)
{
    FlowingSlice slice(0, 360);
    const SliceGradient stored(Qt::red, Qt::blue);
    slice.setGradient(stored);
    for (double flow : { 0.0, 0.3, 1.0 }) {
        slice.setFlow(flow);
        EXPECT_EQ(slice.gradient(), stored);
    }
}

TEST(FlowingSliceTest, AFlowingGradientMovesItsEndStopWithTheFlow)
{
    FlowingSlice slice(0, 360);
    const SliceGradient stored(Qt::green, Qt::yellow);
    slice.setGradient(stored);
    // Once set, this takes the place of the stored gradient for positive flows. Its first stop
    // stays at 0 and its last moves to the flow, here 0.4.
    slice.setFlowingGradient(FlowingGradient::make({ Qt::red, Qt::blue }));
    slice.setFlow(0.4);
    const QGradientStops expected { { 0.0, QColor(Qt::red) }, { 0.4, QColor(Qt::blue) } };
    EXPECT_EQ(slice.gradient()->stops(), expected);
    // Zero or a negative flow shows the stored gradient.
    slice.setFlow(0);
    EXPECT_EQ(slice.gradient(), stored);
    slice.setFlow(-1);
    EXPECT_EQ(slice.gradient(), stored);
}

// --- FlowingGradient ---------------------------------------------------------------------------

TEST(FlowingGradientTest, KeepsItsFirstAndLastColours)
{
    const auto gradient = FlowingGradient::make({ Qt::red, Qt::green, Qt::blue });
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->startColor(), QColor(Qt::red));
    EXPECT_EQ(gradient->endColor(), QColor(Qt::blue));
    EXPECT_EQ(gradient->flowStart, 0);
    EXPECT_EQ(gradient->flowEnd, 1);
    EXPECT_EQ(gradient->stops().size(), 3);
    // Colours without positions are spread evenly from 0 to 1, so the middle one of three sits at
    // 0.5.
    EXPECT_EQ(gradient->stops()[1].first, 0.5);

    // A single colour is enough and serves as both start and end.
    const auto one = FlowingGradient::make({ Qt::cyan });
    ASSERT_TRUE(one);
    EXPECT_EQ(one->startColor(), one->endColor());

    const auto placed = FlowingGradient::make({ Qt::red, Qt::blue }, { 0.2, 0.7 });
    EXPECT_EQ(placed->stops()[0].first, 0.2);
    EXPECT_EQ(placed->stops()[1].first, 0.7);
}

TEST(FlowingGradientTest, NoColoursMakeNoGradient)
{
    EXPECT_FALSE(FlowingGradient::make({}));
}

TEST(FlowingGradientTest, MovesOneStop)
{
    const auto gradient = FlowingGradient::make({ Qt::red, Qt::blue });
    const QGradientStops endMoved { { 0.0, QColor(Qt::red) }, { 0.3, QColor(Qt::blue) } };
    const QGradientStops startMoved { { 0.3, QColor(Qt::red) }, { 1.0, QColor(Qt::blue) } };
    // The first argument picks the stop and the second gives its new position; the other stop
    // keeps its place.
    EXPECT_EQ(gradient->gradient(1, 0.3).stops(), endMoved);
    EXPECT_EQ(gradient->gradient(0, 0.3).stops(), startMoved);
    // Nothing sensible to make: the gradient itself.
    EXPECT_EQ(gradient->gradient(1, std::nan("")).stops(), gradient->stops());
    EXPECT_EQ(gradient->gradient(1, 1.5).stops(), gradient->stops());
}

TEST(FlowingGradientDeathTest, OnlyStopsZeroAndOneMove)
{
    // A bad position is tolerated, but a bad stop index ends the process. GoogleTest runs suites
    // whose names end in DeathTest before the others.
    const auto gradient = FlowingGradient::make({ Qt::red, Qt::blue });
    EXPECT_DEATH(gradient->gradient(2, 0.5), "invalid gradient stop 2");
}

} // namespace
