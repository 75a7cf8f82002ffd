// SmoothAnimation, AnimationLoop and ValueAnimationLoop on the virtual loop.
#include "kit/AnimationLoop.h"
#include "kit/SmoothAnimation.h"
#include "kit/ValueAnimationLoop.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
constexpr double kFrame = 1.0 / 60.0;
using Op = AnimationLoop::Operation;

// Each test gets its own virtual loop. The tests move its time on themselves, which is why frame
// counts can be checked exactly.
class Animations : public ::testing::Test {
protected:
    // Advances one frame at a time rather than in one jump of n frames, so each step gives the
    // animations a chance to report.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            v.loop.advance(kFrame);
    }
    ScopedVirtualLoop v;
};
} // namespace

TEST_F(Animations, SmoothAnimationReportsLinearProgressFromZeroToOne)
{
    SmoothAnimation animation(0.5, AnimationCurve::easeInOut);
    std::vector<float> reports;
    int ends = 0;
    animation.setProgressHandler([&](float p) { reports.push_back(p); });
    animation.didEnd = [&](SmoothAnimation&) { ++ends; };
    animation.startAnimation();
    EXPECT_TRUE(animation.isAnimating());
    // The animation needs 30 frames; the 10 extra ones would expose a report or a second didEnd
    // after the end.
    frames(40);
    ASSERT_EQ(reports.size(), 31u) << "the start and 30 frames of a half second at 60 a second";
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_NEAR(reports[i], i / 30.0, 1e-4) << i << " (linear, whatever the curve)";
    // Compared exactly, unlike the steps above: the last report has to be 1 itself, not a sum of
    // frames that lands close to it.
    EXPECT_EQ(reports.back(), 1.0f);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(animation.isAnimating());
    EXPECT_EQ(v.loop.activeTimerCount(), 0);
    EXPECT_NEAR(animation.currentValue(), 1.0, 1e-6);
}

TEST_F(Animations, SmoothAnimationWithoutHandlerStillRunsToItsEnd)
{
    SmoothAnimation animation(0.1, AnimationCurve::linear);
    int ends = 0;
    animation.didEnd = [&](SmoothAnimation&) { ++ends; };
    animation.startAnimation();
    // 0.1 s is 6 frames at 60 a second, so 10 are enough to pass the end.
    frames(10);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(animation.currentProgress(), 1.0f);
}

TEST_F(Animations, FrameRateIsAtMostSixty)
{
    SmoothAnimation animation(1, AnimationCurve::linear);
    animation.setFrameRate(240);
    EXPECT_EQ(animation.frameRate(), 60);
    animation.setFrameRate(30);
    EXPECT_EQ(animation.frameRate(), 30);
    int reports = 0;
    animation.setProgressHandler([&](float) { ++reports; });
    animation.startAnimation();
    // Steps of 1 ms are far finer than the 33 ms between frames at 30 a second, so the animation's
    // own rate decides the number of reports, not the polling.
    v.loop.advanceInSteps(0.5, 0.001);
    // The start and about 15 frames in half a second at 30 a second (a late frame keeps its
    // period, so the polling steps may lose one).
    EXPECT_GE(reports, 1 + 14);
    EXPECT_LE(reports, 1 + 15);
}

TEST_F(Animations, SuspendedAnimationHasNoTimerAndResumesWhereItStood)
{
    SmoothAnimation animation(1, AnimationCurve::linear);
    std::vector<float> reports;
    animation.setProgressHandler([&](float p) { reports.push_back(p); });
    animation.startAnimation();
    frames(15);
    animation.setSuspended(true);
    EXPECT_EQ(v.loop.activeTimerCount(), 0) << "a hidden window costs nothing";
    const size_t before = reports.size();
    // Ten seconds is ten times the whole duration: if suspended time counted, the next frame would
    // report 1 instead of 16/60.
    v.loop.advance(10);
    EXPECT_EQ(reports.size(), before);
    // Suspended still counts as animating; only the timer is gone.
    EXPECT_TRUE(animation.isAnimating());
    animation.setSuspended(false);
    frames(1);
    EXPECT_NEAR(reports.back(), 16 / 60.0, 1e-4) << "the hidden time did not count";
}

TEST_F(Animations, BlockingAnimationDeliversEveryFrameBeforeStartReturns)
{
    SmoothAnimation animation(0.25, AnimationCurve::easeInOut);
    animation.setAnimationBlockingMode(AnimationBlockingMode::blocking);
    std::vector<float> reports;
    bool ended = false;
    animation.setProgressHandler([&](float p) { reports.push_back(p); });
    animation.didEnd = [&](SmoothAnimation&) { ended = true; };
    // Nothing advances the loop after this call, so all 16 reports, the start and the 15 frames of
    // a quarter second, must arrive inside it.
    animation.startAnimation();
    EXPECT_TRUE(ended);
    ASSERT_EQ(reports.size(), 16u);
    EXPECT_EQ(reports.front(), 0.0f);
    EXPECT_EQ(reports.back(), 1.0f);
    EXPECT_FALSE(animation.isAnimating());
}

TEST_F(Animations, StoppedAnimationReportsNothingMore)
{
    SmoothAnimation animation(1, AnimationCurve::linear);
    int reports = 0, ends = 0, stops = 0;
    animation.setProgressHandler([&](float) { ++reports; });
    animation.didEnd = [&](SmoothAnimation&) { ++ends; };
    animation.didStop = [&](SmoothAnimation&) { ++stops; };
    animation.startAnimation();
    frames(5);
    animation.stopAnimation();
    const int seen = reports;
    // More than the 55 frames that were left, so an animation still running would reach its end
    // here and call didEnd.
    frames(100);
    EXPECT_EQ(reports, seen);
    // Stopping and ending are separate outcomes: a stop calls didStop once and leaves didEnd
    // alone.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(stops, 1);
}

TEST_F(Animations, LoopAlternatesIncreaseAndDecreaseWithoutEnd)
{
    AnimationLoop loop(AnimationLoop::LoopConfiguration { { 1.0, AnimationCurve::easeOut },
                           { 2.0, AnimationCurve::easeInOut } },
        Op::increment);
    std::vector<std::pair<double, Op>> reports;
    loop.setProgressHandler([&](double p, Op op) { reports.emplace_back(p, op); });
    EXPECT_FALSE(loop.isAnimating()) << "nothing starts before start()";
    loop.start();
    // 545 frames cover six whole phases, three increases of 60 frames and three decreases of 120,
    // and reach 5 frames into a seventh.
    frames(60 * 9 + 5); // three breaths of 3 s
    // Split the reports into phases at each change of operation.
    std::vector<std::pair<Op, std::vector<double>>> phases;
    for (const auto& [p, op] : reports) {
        if (phases.empty() || phases.back().first != op)
            phases.push_back({ op, {} });
        phases.back().second.push_back(p);
    }
    // Checked first because the loop below would pass without testing anything if there were too
    // few phases.
    ASSERT_GE(phases.size(), 6u);
    // The last phase is left out because the run ends in the middle of it.
    for (size_t i = 0; i + 1 < phases.size(); ++i) {
        EXPECT_EQ(phases[i].first, i % 2 == 0 ? Op::increment : Op::decrement);
        // Progress runs from 0 to 1 in a decrease too; the direction is carried by the operation
        // alone.
        EXPECT_EQ(phases[i].second.front(), 0.0) << i;
        EXPECT_EQ(phases[i].second.back(), 1.0) << i;
        // One report at the start plus one a frame: 61 for an increase of 1 s, 121 for a decrease
        // of 2 s.
        EXPECT_EQ(phases[i].second.size(), (i % 2 == 0 ? 60u : 120u) + 1) << i;
    }
    EXPECT_TRUE(loop.isAnimating());
    EXPECT_EQ(v.loop.activeTimerCount(), 1) << "one frame timer at a time";
}

TEST_F(Animations, EveryPhaseOfALoopRunsAtTheLoopsFrameRate)
{
    AnimationLoop loop(AnimationLoop::LoopConfiguration { { 1.0, AnimationCurve::easeOut },
                           { 2.0, AnimationCurve::easeInOut } },
        Op::increment);
    loop.setFrameRate(20);
    EXPECT_EQ(loop.frameRate(), 20);
    std::vector<Op> reports;
    loop.setProgressHandler([&](double, Op op) { reports.push_back(op); });
    loop.start();
    frames(60 * 3 + 5); // one breath and a little, polled at 60 a second
    // 20 frames of the increase and 40 of the decrease, each phase with its start report.
    const auto turn = std::find(reports.begin(), reports.end(), Op::decrement);
    // The search starts at the turn because the reports also begin with increases, which would
    // otherwise be found first.
    const auto back = std::find(turn, reports.end(), Op::increment);
    // At 20 a second the increase gives 20 frames and its start report, 21 in all; the decrease
    // gives 40 and 1. A second phase that fell back to 60 a second would give 121 instead.
    EXPECT_EQ(turn - reports.begin(), 21);
    EXPECT_EQ(back - turn, 41);
    loop.setFrameRate(240);
    EXPECT_EQ(loop.frameRate(), 60) << "clamped as an animation's own rate is";
}

TEST_F(Animations, StopSilencesAtOnceAndRewindsToAnIncrease)
{
    // Begins with a decrease so that the increase after the restart shows that stop() rewinds to a
    // fixed direction, not to the one given here.
    AnimationLoop loop(AnimationLoop::LoopConfiguration { { 1.0, AnimationCurve::linear },
                           { 1.0, AnimationCurve::linear } },
        Op::decrement);
    std::vector<std::pair<double, Op>> reports;
    loop.setProgressHandler([&](double p, Op op) { reports.emplace_back(p, op); });
    loop.start();
    frames(10);
    EXPECT_EQ(reports.front().second, Op::decrement);
    loop.stop();
    const size_t seen = reports.size();
    frames(200);
    EXPECT_EQ(reports.size(), seen) << "not even a last report";
    EXPECT_FALSE(loop.isAnimating());
    EXPECT_EQ(loop.operation(), Op::increment);
    EXPECT_EQ(v.loop.activeTimerCount(), 0);
    loop.start();
    // start() reports at once, before any frame runs. The assertion also guards the index on the
    // next line.
    ASSERT_GT(reports.size(), seen);
    EXPECT_EQ(reports[seen], (std::pair<double, Op> { 0.0, Op::increment }));
}

TEST_F(Animations, StartingARunningLoopIsFatal)
{
    AnimationLoop loop;
    loop.start();
    // The statement runs in a child process, which must die with a message matching "animating";
    // the loop in this process goes on undisturbed.
    EXPECT_DEATH(loop.start(), "animating");
}

// animationDidEnd can be called with any animation, so the loop must react only to the one it is
// running. Taking the stranger's end for its own would move it on to the next phase, which would
// show as another running animation or a changed operation.
TEST_F(Animations, EndOfAnotherAnimationChangesNothing)
{
    AnimationLoop loop;
    loop.start();
    SmoothAnimation stranger(1, AnimationCurve::linear);
    const SmoothAnimation* running = loop.runningAnimation().animation.get();
    loop.animationDidEnd(stranger);
    EXPECT_EQ(loop.runningAnimation().animation.get(), running);
    EXPECT_EQ(loop.operation(), Op::increment);
}

TEST_F(Animations, HandlerChangesTakeEffectAtTheNextReport)
{
    AnimationLoop loop;
    int first = 0, second = 0;
    loop.setProgressHandler([&](double, Op) { ++first; });
    loop.start();
    frames(3);
    loop.setProgressHandler([&](double, Op) { ++second; });
    frames(3);
    // The start report and three frames; the second handler gets three only, since replacing a
    // handler does not cause a report.
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 3);
    loop.setProgressHandler({});
    frames(3);
    EXPECT_TRUE(loop.isAnimating()) << "silenced, not stopped";
}

TEST_F(Animations, SuspendedLoopStandsStillAcrossPhases)
{
    AnimationLoop loop(0.5, AnimationCurve::linear);
    int reports = 0;
    loop.setProgressHandler([&](double, Op) { ++reports; });
    loop.start();
    loop.setSuspended(true);
    const int seen = reports;
    // Five seconds is ten phases' worth of time, none of which may be reported or leave a timer
    // behind.
    v.loop.advance(5);
    EXPECT_EQ(reports, seen);
    EXPECT_EQ(v.loop.activeTimerCount(), 0);
    loop.setSuspended(false);
    // The increase lasts 30 frames, so 45 frames after the resume the loop stands in the middle of
    // the decrease, well away from either turn.
    frames(45);
    EXPECT_EQ(loop.operation(), Op::decrement) << "the phases go on after the pause";
}

TEST_F(Animations, ValueLoopSwingsBetweenZeroAndItsValue)
{
    ValueAnimationLoop swing(10,
        AnimationLoop::LoopConfiguration {
            { 1.0, AnimationCurve::easeOut }, { 1.0, AnimationCurve::easeInOut } },
        Op::decrement);
    std::vector<double> values;
    swing.setProgressHandler([&](double value) { values.push_back(value); });
    swing.start();
    frames(30);
    EXPECT_DOUBLE_EQ(values.front(), 10) << "a decrease first: 10 - 10 * 0";
    // Half of a 1 s phase is done: 10 - 10 * 0.5 = 5.
    EXPECT_NEAR(values.back(), 5, 1e-3);
    swing.stop();
    // Cleared so that front() below is the first value after the restart.
    values.clear();
    swing.start();
    frames(30);
    EXPECT_DOUBLE_EQ(values.front(), 0) << "after a stop the swing begins with an increase";
    // The increase is configured with easeOut, which would be past the middle by now; 5 shows that
    // the value follows linear progress.
    EXPECT_NEAR(values.back(), 5, 1e-3);
    EXPECT_TRUE(swing.isAnimating());
    EXPECT_DEATH(swing.start(), "animating");
}

TEST_F(Animations, ReleasingRunningLoopsEndsTheirReportsAndTimers)
{
    int reports = 0;
    {
        // Held by pointer in an inner scope so that it is destroyed while running, without a
        // stop(). The counter lives outside because it is read afterwards.
        auto swing = std::make_unique<ValueAnimationLoop>(4,
            AnimationLoop::LoopConfiguration {
                { 1.0, AnimationCurve::linear }, { 1.0, AnimationCurve::linear } },
            Op::increment);
        swing->setProgressHandler([&](double) { ++reports; });
        swing->start();
        frames(5);
    }
    const int seen = reports;
    EXPECT_EQ(v.loop.activeTimerCount(), 0);
    // Two seconds, enough for two more phases if anything were still scheduled.
    frames(120);
    EXPECT_EQ(reports, seen);
}

TEST_F(Animations, StoppingFromInsideAReportIsSafe)
{
    // The pulsing ring stops its loop from a listener called by a report.
    AnimationLoop loop(0.2, AnimationCurve::linear);
    int reports = 0;
    // stop() is called here while the loop is still inside its call to this handler, so the loop
    // has to cope with having been stopped when the handler returns.
    loop.setProgressHandler([&](double p, Op) {
        ++reports;
        if (p > 0.5)
            loop.stop();
    });
    loop.start();
    // A phase is 12 frames, so the handler stops the loop shortly after the sixth; 30 frames would
    // otherwise run on into later phases.
    frames(30);
    EXPECT_FALSE(loop.isAnimating());
    const int seen = reports;
    frames(30);
    EXPECT_EQ(reports, seen);
}
