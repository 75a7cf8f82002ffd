/*
 * Tests the countdown engine by itself, on a virtual clock except for one last test on real
 * timers. An ordinary tick works out the elapsed time from the clock, reports it to the delegate
 * and then runs the one pending duty, which is how a pause, a sleep or a restart asked for between
 * ticks takes effect. Recorder keeps the reports in order and holds back the stop completions, so
 * a test chooses when a restart goes on. To resume, the start time is first set to now less the
 * elapsed time, and then start() is called.
 */
#include "timer/TavrinWork.h"

#include "TestSupport.h"
#include "timer/TavrinSet.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using State = TavrinWork::State;

// Records every report in order; holds stop completions for the test to call.
class Recorder : public TavrinWorkDelegate {
public:
    enum class Kind { stateChange, tick, stop };
    // The state is the one the engine had at the moment of the report, not at the time of the
    // check. The two times have a meaning only for ticks.
    struct Call {
        Kind kind;
        State state;
        double remaining = 0;
        double runElapsed = 0;
        bool withCompletion = false;
    };

    void workStateDidChange(TavrinWork& work) override
    {
        calls.push_back({ Kind::stateChange, work.state() });
    }
    void workDidTick(TavrinWork& work, double remaining, double runElapsed) override
    {
        calls.push_back({ Kind::tick, work.state(), remaining, runElapsed });
    }
    void workDidStop(TavrinWork& work, std::function<void()> completion) override
    {
        // Whether there was a completion is noted before the function is moved away, since the
        // moved-from object no longer tells.
        calls.push_back({ Kind::stop, work.state(), 0, 0, static_cast<bool>(completion) });
        // Empty completions are stored as well, so the entries match the stops one to one. A test
        // must check an entry before it calls it.
        completions.push_back(std::move(completion));
    }

    // Returns copies, so the result stays valid after calls is cleared.
    std::vector<Call> ofKind(Kind kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }
    // The pointer leads into calls, so it is good only until the next report or clear. It is null
    // when there has been no tick.
    const Call* lastTick() const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->kind == Kind::tick)
                return &*it;
        return nullptr;
    }
    std::vector<Kind> kinds() const
    {
        std::vector<Kind> out;
        for (const Call& c : calls)
            out.push_back(c.kind);
        return out;
    }

    std::vector<Call> calls;
    std::vector<std::function<void()>> completions;
};

class TavrinWorkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        work = TavrinWork::create(set);
        work->setDuration(60);
    }

    VirtualLoop& loop() { return virtualLoop.loop; }
    Date now() const { return virtualLoop.loop.now(); }
    // The engine writes this flag to the defaults at its state changes: true for running, false
    // for paused and idle.
    bool automaticTermination() const
    {
        return UserDefaults::standard().boolForKey(
            QStringLiteral("NSSupportsAutomaticTermination"));
    }
    // Runs the countdown to `elapsed` seconds, one tick per second.
    void runTo(double elapsed) { loop().advanceInSteps(elapsed - work->elapsedTime()); }

    // The loop and the defaults are declared first, so they exist before the engine and are
    // destroyed after it.
    ScopedVirtualLoop virtualLoop;
    ScopedDefaults defaults;
    std::shared_ptr<TavrinSet> set = std::make_shared<TavrinSet>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<TavrinWork> work;
};

TEST_F(TavrinWorkTest, NewEngineIsIdleWithItsDefaults)
{
    auto fresh = TavrinWork::create(set);
    EXPECT_EQ(fresh->state(), State::idle);
    // The fixture's 60 s are set on its own engine, so this one still shows the built-in length.
    EXPECT_EQ(fresh->duration(), 360);
    EXPECT_EQ(fresh->elapsedTime(), 0);
    EXPECT_FALSE(fresh->complete());
    EXPECT_FALSE(fresh->startTime());
    EXPECT_FALSE(fresh->runStartTime());
    EXPECT_FALSE(fresh->lastUpdateTime());
    EXPECT_FALSE(fresh->timer());
    EXPECT_FALSE(fresh->hasTimerDuty());
    EXPECT_EQ(fresh->tavrinSet(), set);
    EXPECT_FALSE(fresh->delegate());
}

TEST_F(TavrinWorkTest, BeginCountsDownAndCompletesAtZero)
{
    const Date t0 = now();
    work->begin(recorder);
    EXPECT_EQ(work->state(), State::running);
    // All three instants come from the same moment. They part later: a resume moves the start time
    // back, and a pause clears only the run's start.
    EXPECT_EQ(work->startTime(), t0);
    EXPECT_EQ(work->runStartTime(), t0);
    EXPECT_EQ(work->lastUpdateTime(), t0);
    EXPECT_TRUE(automaticTermination());

    loop().advance(1);
    ASSERT_NE(recorder->lastTick(), nullptr);
    EXPECT_NEAR(recorder->lastTick()->remaining, 59, 0.1);
    EXPECT_NEAR(recorder->lastTick()->runElapsed, 1, 0.1);

    runTo(59);
    EXPECT_EQ(work->state(), State::running);
    EXPECT_FALSE(work->complete());
    // Clearing after the 59th tick leaves only what the last one reports.
    recorder->calls.clear();

    loop().advance(1);
    EXPECT_EQ(work->state(), State::idle);
    EXPECT_TRUE(work->complete());
    EXPECT_FALSE(work->startTime());
    EXPECT_FALSE(work->runStartTime());
    EXPECT_FALSE(work->lastUpdateTime());
    EXPECT_FALSE(work->timer());
    EXPECT_FALSE(automaticTermination());
    // The completing tick is reported after the stop, which comes without a completion.
    using K = Recorder::Kind;
    EXPECT_EQ(recorder->kinds(), (std::vector<K> { K::stateChange, K::stop, K::tick }));
    // The engine is already idle when it tells the delegate, so a delegate that asks for the state
    // sees the final one.
    EXPECT_EQ(recorder->calls[0].state, State::idle);
    EXPECT_FALSE(recorder->calls[1].withCompletion);
    EXPECT_LE(recorder->calls[2].remaining, 0);
    EXPECT_EQ(recorder->calls[2].state, State::idle);

    // No timer is left to tick.
    loop().advanceInSteps(5);
    EXPECT_EQ(recorder->ofKind(K::tick).size(), 1u);
    EXPECT_EQ(loop().activeTimerCount(), 0);
}

TEST_F(TavrinWorkTest, LateTickReportsTheTrueElapsedTime)
{
    work->begin(recorder);
    // One late firing after 3.5 s, as a busy or coalesced loop delivers it.
    loop().advance(3.5);
    ASSERT_EQ(recorder->ofKind(Recorder::Kind::tick).size(), 1u);
    // The elapsed time comes from the clock, not from counting ticks: one tick after 3.5 s leaves
    // 60 - 3.5 = 56.5.
    EXPECT_NEAR(recorder->lastTick()->remaining, 56.5, 1e-9);
    EXPECT_NEAR(work->elapsedTime(), 3.5, 1e-9);
    // A late tick past the end completes at once.
    loop().advance(100);
    EXPECT_EQ(work->state(), State::idle);
    EXPECT_TRUE(work->complete());
    // 103.5 s have gone by, so the remaining time is 60 - 103.5. The overshoot is reported as it
    // is, not cut to zero.
    EXPECT_NEAR(recorder->lastTick()->remaining, -43.5, 1e-9);
}

TEST_F(TavrinWorkTest, PauseAndResumeKeepsTheElapsedTime)
{
    work->begin(recorder);
    runTo(19);
    bool paused = false;
    // A pause only leaves a duty behind. The next tick first counts its own second and then
    // pauses, which is why the elapsed time ends at 20 and not at 19.
    work->pause([&] { paused = true; });
    EXPECT_EQ(work->state(), State::running); // only at the next tick
    loop().advance(1);
    EXPECT_TRUE(paused);
    EXPECT_EQ(work->state(), State::paused);
    EXPECT_NEAR(work->elapsedTime(), 20, 1e-9);
    EXPECT_TRUE(work->startTime());
    EXPECT_TRUE(work->lastUpdateTime());
    EXPECT_FALSE(work->runStartTime());
    ASSERT_TRUE(work->timer());
    // A paused engine keeps its timer object but has invalidated it, whereas a stopped one has no
    // timer at all.
    EXPECT_FALSE(work->timer()->isValid());
    EXPECT_FALSE(automaticTermination());

    const size_t ticks = recorder->ofKind(Recorder::Kind::tick).size();
    loop().advanceInSteps(300);
    EXPECT_EQ(recorder->ofKind(Recorder::Kind::tick).size(), ticks);

    // Resume the way the owner does.
    work->setStartTime(now() - work->elapsedTime());
    // start() leaves the start time alone. Because it was just moved to 20 s ago, the next tick
    // counts 21 s and 39 remain; without the move, the 300 s of pause would have used up the
    // countdown. The run's own elapsed time begins again from this call.
    work->start();
    EXPECT_TRUE(automaticTermination());
    EXPECT_EQ(work->runStartTime(), now());
    loop().advance(1);
    EXPECT_NEAR(recorder->lastTick()->remaining, 39, 0.1);
    EXPECT_NEAR(recorder->lastTick()->runElapsed, 1, 0.1);
}

TEST_F(TavrinWorkTest, OnlyTheLastDutyRunsAndADutysOwnDutyIsDropped)
{
    work->begin(recorder);
    std::vector<std::string> ran;
    // There is a single slot for a duty, so the second call replaces the first instead of queueing
    // behind it.
    work->setTimerDuty([&](Timer&) { ran.push_back("first"); });
    work->setTimerDuty([&](Timer& firing) {
        ran.push_back("second");
        EXPECT_EQ(&firing, work->timer().get());
        // The slot is emptied after the duty has run, which also removes whatever the duty put
        // there. A duty that wants a further change has to make it directly.
        work->setTimerDuty([&](Timer&) { ran.push_back("installed by the duty"); });
    });
    loop().advance(1);
    EXPECT_EQ(ran, (std::vector<std::string> { "second" }));
    EXPECT_FALSE(work->hasTimerDuty());
    loop().advanceInSteps(3);
    EXPECT_EQ(ran, (std::vector<std::string> { "second" }));
    EXPECT_EQ(work->state(), State::running);
}

TEST_F(TavrinWorkTest, DutyRunsAfterTheTicksReport)
{
    work->begin(recorder);
    // The duty adds a stop entry of its own as a marker, so its place relative to the tick can be
    // read from the recorded order.
    work->setTimerDuty([&](Timer&) {
        recorder->calls.push_back({ Recorder::Kind::stop, work->state() });
    });
    recorder->calls.clear();
    loop().advance(1);
    using K = Recorder::Kind;
    EXPECT_EQ(recorder->kinds(), (std::vector<K> { K::tick, K::stop }));
}

TEST_F(TavrinWorkTest, PauseReplacesAPendingDuty)
{
    work->begin(recorder);
    bool otherRan = false;
    work->setTimerDuty([&](Timer&) { otherRan = true; });
    // A pause uses the same slot as any other duty, so it pushes out the one already waiting.
    work->pause();
    loop().advance(1);
    EXPECT_FALSE(otherRan);
    EXPECT_EQ(work->state(), State::paused);
}

TEST_F(TavrinWorkTest, PauseBodyCanBeUsedInAnOwnDuty)
{
    work->begin(recorder);
    std::vector<std::string> steps;
    work->setTimerDuty([&](Timer& firing) {
        // This form pauses on the spot with the timer that is firing. The one without a timer
        // would only install a duty, and that would be dropped here. The callback runs when the
        // state is already paused and before the call returns.
        work->pause(firing,
            [&] { steps.push_back(work->state() == State::paused ? "paused" : "not paused"); });
        steps.push_back("after body");
    });
    loop().advance(1);
    EXPECT_EQ(steps, (std::vector<std::string> { "paused", "after body" }));
    EXPECT_EQ(work->state(), State::paused);
    EXPECT_FALSE(work->timer()->isValid());
    EXPECT_EQ(loop().activeTimerCount(), 0);
}

// A change queued for the tick that ends the countdown must not undo the end.
TEST_F(TavrinWorkTest, DutyPendingOnTheCompletingTickIsDropped)
{
    // One request that leaves a duty behind. Cases that have a callback use ran to tell whether it
    // was called.
    struct Case {
        const char* name;
        std::function<void(TavrinWork&, bool& ran)> install;
    };
    const std::vector<Case> cases = {
        { "pause", [](TavrinWork& w, bool& ran) { w.pause([&ran] { ran = true; }); } },
        { "pause body in an own duty",
            [](TavrinWork& w, bool& ran) {
                w.setTimerDuty([&w, &ran](Timer& t) { w.pause(t, [&ran] { ran = true; }); });
            } },
        { "prepare for sleep", [](TavrinWork& w, bool&) { w.prepareForSleep(); } },
        { "begin again", [](TavrinWork& w, bool&) { w.begin(w.delegate()); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new recorder and engine, so no report or duty of the previous case can
        // show. With a length of 5 s and four ticks done, the next tick is the one that reaches
        // zero.
        recorder = std::make_shared<Recorder>();
        work = TavrinWork::create(set);
        work->setDuration(5);
        work->begin(recorder);
        runTo(4);
        bool ran = false;
        c.install(*work, ran);
        loop().advance(1);

        EXPECT_FALSE(ran);
        EXPECT_EQ(work->state(), State::idle);
        EXPECT_TRUE(work->complete());
        EXPECT_FALSE(work->hasTimerDuty());
        EXPECT_FALSE(automaticTermination());
        // One stop, without a completion, and no pause ever reported.
        const auto stops = recorder->ofKind(Recorder::Kind::stop);
        // A restart still pending here would have stopped the engine a second time, with a
        // completion. The single empty stop shows that it never ran.
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_FALSE(stops[0].withCompletion);
        for (const auto& call : recorder->ofKind(Recorder::Kind::stateChange))
            EXPECT_NE(call.state, State::paused);
        EXPECT_EQ(loop().activeTimerCount(), 0);
    }
}

// Two quick resumes must not leave a second timer ticking.
TEST_F(TavrinWorkTest, StartReplacesALiveTimer)
{
    work->begin(recorder);
    runTo(3);
    work->setStartTime(now() - work->elapsedTime());
    work->start();
    work->setStartTime(now() - work->elapsedTime());
    work->start();
    // Each start() ends the timer before it. With three of them alive, every second would bring
    // three ticks.
    EXPECT_EQ(loop().activeTimerCount(), 1);

    recorder->calls.clear();
    loop().advanceInSteps(10);
    EXPECT_EQ(recorder->ofKind(Recorder::Kind::tick).size(), 10u);
    // 13 is the 3 s before the two resumes plus the 10 s after them.
    EXPECT_NEAR(recorder->lastTick()->remaining, 60 - 13, 0.1);
}

TEST_F(TavrinWorkTest, TwoQuickResumesFromPauseTickOncePerSecond)
{
    work->begin(recorder);
    runTo(4);
    work->pause();
    loop().advance(1);
    ASSERT_EQ(work->state(), State::paused);
    for (int i = 0; i < 2; ++i) {
        work->setStartTime(now() - work->elapsedTime());
        work->start();
        // The second resume comes 0.2 s after the first, so a surviving first timer would tick at
        // a different phase and show up as extra ticks in the count below.
        loop().advance(0.2);
    }
    recorder->calls.clear();
    loop().advanceInSteps(5);
    EXPECT_EQ(recorder->ofKind(Recorder::Kind::tick).size(), 5u);
    EXPECT_EQ(loop().activeTimerCount(), 1);
}

TEST_F(TavrinWorkTest, BeginWhileRunningRestartsAtTheNextTick)
{
    work->begin(recorder);
    runTo(10);
    recorder->calls.clear();
    // While running, begin() changes nothing at once: it leaves a duty, and the elapsed time and
    // the state stay as they are until the tick.
    work->begin(recorder);
    EXPECT_EQ(work->state(), State::running);
    EXPECT_NEAR(work->elapsedTime(), 10, 1e-9);
    EXPECT_TRUE(recorder->calls.empty());

    loop().advance(1);
    EXPECT_EQ(work->state(), State::idle);
    using K = Recorder::Kind;
    // The order differs from a natural end, where the stop comes before the tick's report. Here
    // the tick reports first, because the restart is a duty.
    EXPECT_EQ(recorder->kinds(), (std::vector<K> { K::tick, K::stateChange, K::stop }));
    ASSERT_TRUE(recorder->completions.back());
    EXPECT_FALSE(work->complete());
    EXPECT_EQ(loop().activeTimerCount(), 0);

    // The new countdown starts when the delegate calls the completion, 0.3 s after the stop, so
    // this delay does not count against the new run.
    const Date restart = now() + 0.3;
    loop().advance(0.3);
    recorder->completions.back()();
    EXPECT_EQ(work->state(), State::running);
    EXPECT_EQ(work->startTime(), restart);
    EXPECT_EQ(work->elapsedTime(), 0);
    EXPECT_EQ(loop().activeTimerCount(), 1);
    loop().advance(1);
    EXPECT_NEAR(recorder->lastTick()->remaining, 59, 0.1);
}

TEST_F(TavrinWorkTest, BeginAgainWithoutADelegateStopsOnly)
{
    work->begin(recorder);
    runTo(2);
    work->begin(recorder);
    // The second half of a restart travels in the stop's completion, which goes to the delegate.
    // With no delegate left nobody calls it, and the engine stays idle.
    recorder.reset(); // the delegate goes away before the tick
    loop().advance(1);
    EXPECT_EQ(work->state(), State::idle);
    loop().advanceInSteps(3);
    EXPECT_EQ(work->state(), State::idle);
}

TEST_F(TavrinWorkTest, StopReportsWithTheCompletionAndKeepsComplete)
{
    work->begin(recorder);
    runTo(5);
    bool done = false;
    // Unlike a pause, a stop does not wait for a tick.
    work->stop([&] { done = true; });
    EXPECT_EQ(work->state(), State::idle);
    EXPECT_FALSE(work->complete());
    EXPECT_FALSE(work->timer());
    EXPECT_FALSE(work->lastUpdateTime());
    EXPECT_FALSE(work->startTime());
    EXPECT_FALSE(done); // the delegate decides when
    ASSERT_TRUE(recorder->completions.back());
    recorder->completions.back()();
    EXPECT_TRUE(done);
    EXPECT_EQ(loop().activeTimerCount(), 0);
}

TEST_F(TavrinWorkTest, StopWithoutADelegateDropsTheCompletion)
{
    // Starting by hand instead of through begin() leaves the engine without a delegate.
    work->setStartTime(now());
    work->start();
    bool done = false;
    work->stop([&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_EQ(work->state(), State::idle);
}

TEST_F(TavrinWorkTest, StopWhilePausedGoesIdle)
{
    work->begin(recorder);
    runTo(3);
    work->pause();
    loop().advance(1);
    // A paused engine has no ticks to run a duty, so the stop has to act directly here.
    work->stop();
    EXPECT_EQ(work->state(), State::idle);
    EXPECT_FALSE(work->startTime());
    EXPECT_EQ(recorder->ofKind(Recorder::Kind::stop).size(), 1u);
}

TEST_F(TavrinWorkTest, EveryStateAssignmentRunsItsEffects)
{
    struct Case {
        State state;
        bool automatic;
        bool keepsStart;
        bool keepsRunStart;
    };
    for (const Case& c :
        { Case { State::running, true, true, true }, Case { State::paused, false, true, false },
            Case { State::idle, false, false, false } }) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // begin() starts at once only from idle, so each round ends with a stop; otherwise the
        // next begin() would merely leave a duty for a tick that never comes.
        work->begin(recorder);
        recorder->calls.clear();
        work->setState(c.state);
        EXPECT_EQ(automaticTermination(), c.automatic);
        EXPECT_TRUE(
            UserDefaults::standard().contains(QStringLiteral("NSSupportsAutomaticTermination")));
        EXPECT_EQ(work->startTime().has_value(), c.keepsStart);
        EXPECT_EQ(work->runStartTime().has_value(), c.keepsRunStart);
        // Also true for the first case, where running is assigned to an engine that is already
        // running: the effects follow the assignment, not a change of value.
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_EQ(recorder->calls[0].kind, Recorder::Kind::stateChange);
        EXPECT_EQ(recorder->calls[0].state, c.state);
        work->stop();
    }
}

TEST_F(TavrinWorkTest, PrepareForSleepPausesAtTheNextTickWhenAsked)
{
    set->pauseOnSleep = true;
    work->begin(recorder);
    runTo(5);
    work->prepareForSleep();
    EXPECT_TRUE(work->hasTimerDuty());
    EXPECT_EQ(work->state(), State::running);
    loop().advance(1);
    EXPECT_EQ(work->state(), State::paused);
}

TEST_F(TavrinWorkTest, PrepareForSleepWithoutSettingsPauses)
{
    auto gone = std::make_shared<TavrinSet>();
    gone->pauseOnSleep = false;
    work = TavrinWork::create(gone);
    work->setDuration(60);
    // The engine does not keep the settings alive. Once they are gone it cannot read pauseOnSleep
    // and falls back to pausing, although the value was false.
    gone.reset();
    work->begin(recorder);
    work->prepareForSleep();
    loop().advance(1);
    EXPECT_EQ(work->state(), State::paused);
}

TEST_F(TavrinWorkTest, PrepareForSleepInstallsNothingOtherwise)
{
    // Idle.
    work->prepareForSleep();
    EXPECT_FALSE(work->hasTimerDuty());
    // Paused.
    work->begin(recorder);
    work->pause();
    loop().advance(1);
    ASSERT_EQ(work->state(), State::paused);
    work->prepareForSleep();
    EXPECT_FALSE(work->hasTimerDuty());
    // Running with pauseOnSleep off.
    set->pauseOnSleep = false;
    // The engine must be running again for the third part, or the state and not the setting would
    // be the reason that no duty is installed.
    work->setStartTime(now() - work->elapsedTime());
    work->start();
    work->prepareForSleep();
    EXPECT_FALSE(work->hasTimerDuty());
    loop().advance(1);
    EXPECT_EQ(work->state(), State::running);
}

TEST_F(TavrinWorkTest, WakeLeavesTheTimeAsleepOutWhenKeptRunning)
{
    set->pauseOnSleep = false;
    work->begin(recorder);
    runTo(10);
    const double before = recorder->lastTick()->remaining;
    loop().suspend(600);
    // Moves the start time forward by the length of the gap. With 50 s left before the sleep, the
    // next tick gives 49; without the move it would find 611 s gone and end the countdown.
    work->handleWake();
    EXPECT_EQ(work->lastUpdateTime(), now());
    EXPECT_NEAR(work->duration() - (now() - *work->startTime()), before, 1.0);
    loop().advance(1);
    EXPECT_NEAR(recorder->lastTick()->remaining, before - 1, 0.1);
    EXPECT_EQ(work->state(), State::running);
    // The run-elapsed time still counts the sleep.
    EXPECT_NEAR(recorder->lastTick()->runElapsed, 611, 0.1);
}

TEST_F(TavrinWorkTest, ShortWakeGapChangesOnlyTheLastUpdateTime)
{
    set->pauseOnSleep = false;
    work->begin(recorder);
    runTo(10);
    const auto start = work->startTime();
    const double elapsed = work->elapsedTime();
    // A gap this short passes for a late tick, so it stays in the count and the start time is not
    // moved.
    loop().suspend(1.5);
    work->handleWake();
    EXPECT_EQ(work->startTime(), start);
    EXPECT_EQ(work->elapsedTime(), elapsed);
    EXPECT_EQ(work->lastUpdateTime(), now());
    EXPECT_EQ(work->state(), State::running);
}

TEST_F(TavrinWorkTest, WakeDoesNothingUnlessKeptRunningWithSettings)
{
    struct Case {
        const char* name;
        bool pauseOnSleep;
        bool dropSettings;
        bool paused;
    };
    // Each case breaks one of the conditions for shifting the start time: the setting is off, the
    // settings still exist, and the engine is running.
    for (const Case& c :
        { Case { "pauseOnSleep on", true, false, false },
            Case { "settings gone", false, true, false }, Case { "paused", false, false, true } }) {
        SCOPED_TRACE(c.name);
        auto own = std::make_shared<TavrinSet>();
        own->pauseOnSleep = c.pauseOnSleep;
        work = TavrinWork::create(own);
        work->setDuration(60);
        work->begin(recorder);
        runTo(5);
        if (c.paused) {
            work->pause();
            loop().advance(1);
        }
        if (c.dropSettings)
            own.reset();
        const auto start = work->startTime();
        const auto last = work->lastUpdateTime();
        loop().suspend(600);
        work->handleWake();
        // Both times are compared, since even the short gap tested before changes the last update
        // time.
        EXPECT_EQ(work->startTime(), start);
        EXPECT_EQ(work->lastUpdateTime(), last);
        work->stop();
    }
}

TEST_F(TavrinWorkTest, NotANumberNeverCompletes)
{
    work->setDuration(std::numeric_limits<double>::quiet_NaN());
    work->begin(recorder);
    loop().advanceInSteps(3);
    EXPECT_EQ(work->state(), State::running);
    EXPECT_FALSE(work->complete());
    // The remaining time is NaN, and a comparison of NaN with zero is false, so the end is never
    // reached.
    EXPECT_TRUE(std::isnan(recorder->lastTick()->remaining));
}

TEST_F(TavrinWorkTest, UpdateWithoutAStartTimeDoesNothing)
{
    work->setDelegate(recorder);
    // start() sets the state and the last update time but no start time, since that is the
    // caller's part. Ticks that find none return before they change anything, so two seconds later
    // the last update still shows the moment of this call.
    work->start(); // running, but nothing to count from
    loop().advanceInSteps(2);
    EXPECT_TRUE(recorder->ofKind(Recorder::Kind::tick).empty());
    EXPECT_EQ(work->elapsedTime(), 0);
    EXPECT_EQ(work->lastUpdateTime(), now() - 2);
}

TEST_F(TavrinWorkTest, LengthChangedWhileRunningCountsAgainstTheNewLength)
{
    work->begin(recorder);
    runTo(10);
    // The elapsed time is kept and only the length changes: the tick at 11 s leaves 15 - 11 = 4.
    work->setDuration(15);
    loop().advance(1);
    EXPECT_NEAR(recorder->lastTick()->remaining, 4, 0.1);
    runTo(15);
    EXPECT_TRUE(work->complete());
}

TEST_F(TavrinWorkTest, EngineThatWentAwayStopsItsTimer)
{
    work->begin(recorder);
    EXPECT_EQ(loop().activeTimerCount(), 1);
    // The fixture holds the only owning pointer, so the engine dies here even though its timer is
    // still scheduled. The timer then has to end by itself and report nothing.
    work.reset();
    loop().advanceInSteps(2);
    EXPECT_EQ(loop().activeTimerCount(), 0);
    EXPECT_TRUE(recorder->ofKind(Recorder::Kind::tick).empty());
}

TEST_F(TavrinWorkTest, DelegateThatWentAwayIsNotCalled)
{
    work->begin(recorder);
    std::weak_ptr<Recorder> weak = recorder;
    recorder.reset();
    // The recorder is gone as soon as the test lets go of it, so the engine does not own its
    // delegate. It must check for one before each report and still finish the countdown.
    EXPECT_TRUE(weak.expired());
    runTo(60);
    EXPECT_EQ(work->state(), State::idle);
    EXPECT_TRUE(work->complete());
}

} // namespace

// On the real clock and timers: a two-second countdown started just after a whole second ends
// on its second tick, not on a third one a period later.
TEST(TavrinWorkOnTheSystemLoop, TheTickThatReachesZeroEndsTheCountdown)
{
    ScopedDefaults defaults;
    auto set = std::make_shared<TavrinSet>();
    auto recorder = std::make_shared<Recorder>();
    auto work = TavrinWork::create(set);
    work->setDuration(2);
    QEventLoop wait;
    waitForMonotonicFraction(0.02, 0.04);
    work->begin(recorder);
    QTimer poll;
    // The state is polled from outside, so the wait does not depend on the reports that are
    // checked afterwards.
    QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
        if (work->state() == State::idle)
            wait.quit();
    });
    poll.start(5);
    // Ends the wait after 6 s if the countdown never finishes; the state check below then fails
    // instead of the test hanging.
    QTimer::singleShot(6000, &wait, &QEventLoop::quit);
    wait.exec();

    ASSERT_EQ(work->state(), State::idle);
    EXPECT_TRUE(work->complete());
    const auto ticks = recorder->ofKind(Recorder::Kind::tick);
    // A second tick that came slightly early would find a trace of time left, and the end would
    // wait for a third one.
    ASSERT_EQ(ticks.size(), 2u) << "no tick a hair before zero";
    EXPECT_LE(ticks[1].remaining, 0);
    EXPECT_GT(ticks[1].remaining, -0.5);
}
