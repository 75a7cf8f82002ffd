/*
 * Pins down how work and timers are ordered on the run loop, first on a virtual loop whose clocks
 * move when the test says so, then on the system loop with real time. The virtual tests queue
 * work, move the clock with drain, advance, advanceInSteps or suspend, and check what ran and
 * when. The system tests spin a QEventLoop until the awaited work quits it, with a five second
 * timer as a way out. Both loops must agree on the main rules: posted work is first in first out,
 * delays are not cut short, and a repeating timer goes on until it is invalidated.
 */
#include "VirtualLoop.h"
#include "platform/RunLoop.h"
#include "platform/SystemLoop.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

TEST(VirtualLoop, PostedWorkRunsInPostingOrderAndAfterRespectsDueTime)
{
    ScopedVirtualLoop v;
    std::vector<int> order;
    RunLoop::main().post([&] { order.push_back(1); });
    RunLoop::main().after(0.5, [&] { order.push_back(3); });
    RunLoop::main().post([&] { order.push_back(2); });
    // drain runs what is already due without moving the clock, so the half-second work stays
    // queued.
    v.loop.drain();
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    v.loop.advance(0.5);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(VirtualLoop, AfterRunsBehindWorkThatWasDueBeforeIt)
{
    ScopedVirtualLoop v;
    std::vector<int> order;
    v.loop.post([&] { order.push_back(1); });
    v.loop.after(0.5, [&] { order.push_back(4); });
    // A zero delay is due at the same moment as posted work, so it keeps its place in the queue:
    // behind 1 and ahead of 3.
    v.loop.after(0.0, [&] { order.push_back(2); });
    v.loop.post([&] { order.push_back(3); });
    v.loop.after(2, [&] { order.push_back(6); });
    v.loop.after(1, [&] { order.push_back(5); });
    v.loop.advance(0.4);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    // One jump makes the works at 0.5, 1 and 2 s due together. They still run by due time,
    // although the 2 s one was queued before the 1 s one.
    v.loop.advance(5);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(v.loop.pendingCount(), 0);
}

TEST(VirtualLoop, WorkPostedWhileRunningRunsInTheSamePassAfterWhatWasDue)
{
    ScopedVirtualLoop v;
    std::vector<int> order;
    v.loop.post([&] {
        order.push_back(1);
        // Queued behind 2, which was already waiting, yet the same drain still reaches it.
        v.loop.post([&] { order.push_back(3); });
    });
    v.loop.post([&] { order.push_back(2); });
    v.loop.drain();
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(VirtualLoop, NothingRunsUntilTheTestMovesTheLoop)
{
    ScopedVirtualLoop v;
    int runs = 0;
    v.loop.post([&] { ++runs; });
    v.loop.after(0, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(v.loop.pendingCount(), 2);
    // Moving by zero is enough to run what is already due.
    v.loop.advance(0);
    EXPECT_EQ(runs, 2);
}

TEST(VirtualLoop, AdvanceMovesEveryClockAndTheWorkSeesTheEndTime)
{
    ScopedVirtualLoop v(1000);
    const double mono = v.loop.monotonic();
    const double boot = v.loop.bootTime();
    Date seen = 0;
    v.loop.after(1, [&] { seen = now(); });
    v.loop.advance(3);
    EXPECT_EQ(now(), 1003);
    EXPECT_EQ(v.loop.monotonic(), mono + 3);
    EXPECT_EQ(v.loop.bootTime(), boot + 3);
    EXPECT_EQ(seen, 1003); // the loop was busy: the clocks had already moved
}

// A 1 s timer advanced 5 s in one step behaves as a late QTimer does: it fires once, not five
// times, and its next fire is one period after now.
TEST(VirtualLoop, ALateRepeatingTimerFiresOnceAndRestartsItsPeriodFromNow)
{
    ScopedVirtualLoop v;
    std::vector<double> fires;
    const double start = v.loop.monotonic();
    auto timer = v.loop.repeating(1.0, 0.1, [&] { fires.push_back(v.loop.monotonic() - start); });
    v.loop.advance(5);
    EXPECT_EQ(fires, (std::vector<double> { 5 }));
    // The late fire came at 5, so the next is due at 6; at 5.999 nothing may happen yet.
    v.loop.advance(0.999);
    EXPECT_EQ(fires.size(), 1u);
    v.loop.advance(0.001);
    EXPECT_EQ(fires, (std::vector<double> { 5, 6 }));
    timer->invalidate();
}

TEST(VirtualLoop, ATimerLateByLessThanAPeriodKeepsItsPhase)
{
    ScopedVirtualLoop v;
    int fires = 0;
    auto timer = v.loop.repeating(1.0, 0, [&] { ++fires; });
    // The fire due at 1 comes at 1.5, half a period late, so the schedule of 1, 2, 3 is kept.
    v.loop.advance(1.5);
    EXPECT_EQ(fires, 1);
    v.loop.advance(0.5); // due again at 2, not at 2.5
    EXPECT_EQ(fires, 2);
    timer->invalidate();
}

TEST(VirtualLoop, AdvanceInStepsFiresATimerOncePerStep)
{
    ScopedVirtualLoop v;
    int fires = 0;
    auto timer = v.loop.repeating(1.0, 0.1, [&] { ++fires; });
    v.loop.advanceInSteps(5);
    EXPECT_EQ(fires, 5);
    // The clock goes from 5 to 7.5 in half-second steps and passes the due times 6 and 7, hence
    // two more fires.
    v.loop.advanceInSteps(2.5, 0.5);
    EXPECT_EQ(fires, 7);
    timer->invalidate();
}

TEST(VirtualLoop, TimersStopOnlyWhenInvalidated)
{
    ScopedVirtualLoop v;
    int fires = 0;
    std::shared_ptr<Timer> self;
    // The work captures the handle by reference because the handle is assigned after repeating()
    // returns. That is sound here since nothing fires before the loop is advanced.
    self = v.loop.repeating(1.0, 0.25, [&] {
        if (++fires == 3)
            self->invalidate(); // from inside its own fire
    });
    EXPECT_DOUBLE_EQ(self->interval(), 1.0);
    EXPECT_DOUBLE_EQ(self->tolerance(), 0.25);
    EXPECT_EQ(v.loop.activeTimerCount(), 1);
    v.loop.advanceInSteps(10);
    EXPECT_EQ(fires, 3);
    EXPECT_FALSE(self->isValid());
    EXPECT_EQ(v.loop.activeTimerCount(), 0);

    int dropped = 0;
    // The loop itself keeps the timer going, so dropping the handle does not stop it; invalidate()
    // does.
    v.loop.repeating(1.0, 0, [&] { ++dropped; }); // handle dropped at once
    v.loop.advanceInSteps(3);
    EXPECT_EQ(dropped, 3);
}

TEST(VirtualLoop, SuspendMovesWallAndBootClocksOnlyAndFiresNothing)
{
    ScopedVirtualLoop v(5000);
    const double mono = v.loop.monotonic();
    const double boot = v.loop.bootTime();
    int fires = 0;
    int later = 0;
    auto timer = v.loop.repeating(1.0, 0.1, [&] { ++fires; });
    v.loop.after(1, [&] { ++later; });
    v.loop.suspend(600);
    EXPECT_EQ(now(), 5600);
    EXPECT_EQ(v.loop.bootTime(), boot + 600);
    EXPECT_EQ(v.loop.monotonic(), mono);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(later, 0);
    v.loop.drain();
    EXPECT_EQ(fires + later, 0); // the monotonic clock did not move: nothing is due
    // One second of monotonic time is still owed after the sleep, since the 600 s did not count
    // towards either delay.
    v.loop.advance(1);
    EXPECT_EQ(fires, 1);
    EXPECT_EQ(later, 1);
    timer->invalidate();
}

TEST(VirtualLoop, SettingTheWallClockMovesOnlyTheWallClock)
{
    ScopedVirtualLoop v(5000);
    const double mono = v.loop.monotonic();
    const double boot = v.loop.bootTime();
    int runs = 0;
    v.loop.after(1, [&] { ++runs; });
    v.loop.jumpWall(-3600);
    EXPECT_EQ(now(), 1400);
    v.loop.setWall(90000);
    EXPECT_EQ(now(), 90000);
    EXPECT_EQ(v.loop.monotonic(), mono);
    EXPECT_EQ(v.loop.bootTime(), boot);
    v.loop.drain();
    EXPECT_EQ(runs, 0);
}

TEST(VirtualLoop, OddDelaysAndPeriodsAreTamed)
{
    ScopedVirtualLoop v;
    int soon = 0;
    int never = 0;
    int ticks = 0;
    // NaN and negative delays count as due at once, while an infinite delay never comes due.
    v.loop.after(std::nan(""), [&] { ++soon; });
    v.loop.after(-5, [&] { ++soon; });
    v.loop.after(INFINITY, [&] { ++never; });
    auto busy = v.loop.repeating(0, 0, [&] { ++ticks; });
    v.loop.advance(1);
    EXPECT_EQ(soon, 2);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(ticks, 1); // a zero period is not a busy loop
    EXPECT_GT(busy->interval(), 0);
    busy->invalidate();
}

TEST(VirtualLoop, AMovedFiringComesThenThePeriodGoesOn)
{
    ScopedVirtualLoop v;
    std::vector<double> fires;
    const double start = v.loop.monotonic();
    std::shared_ptr<Timer> timer
        = v.loop.repeating(60, 0, [&] { fires.push_back(v.loop.monotonic() - start); });
    EXPECT_EQ(timer->secondsUntilNextFire(), 60);
    // The argument is seconds from now, and it replaces one wait without changing the 60 s period.
    timer->setNextFire(1000);
    EXPECT_EQ(timer->secondsUntilNextFire(), 1000);
    // Steps of 10 s land exactly on each due time, so the recorded times are exact. After 1000 the
    // period gives 1060, 1120 and 1180; 1240 lies past the end.
    v.loop.advanceInSteps(1200, 10);
    EXPECT_EQ(fires, (std::vector<double> { 1000, 1060, 1120, 1180 }));
    EXPECT_EQ(v.loop.activeTimerCount(), 1);
    // Moved from inside its own work.
    fires.clear();
    std::shared_ptr<Timer> self;
    // Created at 1200, so the first fire is at 1205. Each fire then puts the next one 100 s ahead
    // instead of 5, giving 1305 and 1405, with 1505 past the end at 1500.
    self = v.loop.repeating(5, 0, [&] {
        fires.push_back(v.loop.monotonic() - start);
        self->setNextFire(100);
    });
    timer->invalidate();
    EXPECT_EQ(timer->secondsUntilNextFire(), INFINITY);
    // Moving an invalidated timer must not revive it: a revived one would add a fire to the list
    // and raise the active count.
    timer->setNextFire(1);
    v.loop.advanceInSteps(300, 5);
    EXPECT_EQ(fires, (std::vector<double> { 1205, 1305, 1405 }));
    EXPECT_EQ(v.loop.activeTimerCount(), 1);
}

TEST(VirtualLoopDeathTest, WorkThatPostsItselfForEverStops)
{
    // The statement runs in a child process, because drain can never empty this queue and has to
    // abort with a message containing "runaway".
    EXPECT_DEATH(
        {
            VirtualLoop loop;
            std::function<void()> again;
            again = [&] { loop.post(again); };
            loop.post(again);
            loop.drain();
        },
        "runaway");
}

TEST(RunLoop, TheVirtualLoopIsMainOnlyWhileInstalled)
{
    RunLoop* system = &RunLoop::main();
    // Outside any scope the main loop is the system one; the same object must be back once the
    // scope ends.
    EXPECT_NE(dynamic_cast<SystemLoop*>(system), nullptr);
    {
        ScopedVirtualLoop v(42);
        EXPECT_EQ(&RunLoop::main(), &v.loop);
        EXPECT_EQ(now(), 42);
    }
    EXPECT_EQ(&RunLoop::main(), system);
}

TEST(SystemLoop, ClocksAreTheSystemsAndMove)
{
    SystemLoop loop;
    timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    // tv_sec drops the fraction and the two clocks are read one after the other, so the match is
    // allowed two seconds of slack.
    EXPECT_NEAR(loop.now(), static_cast<double>(ts.tv_sec), 2.0);
    // The boot clock also counts time asleep, so it can't lag behind the monotonic one. The
    // millisecond covers reading them at two moments.
    EXPECT_GE(loop.bootTime(), loop.monotonic() - 0.001);
    const double a = loop.monotonic();
    EXPECT_GE(loop.monotonic(), a);
}

TEST(SystemLoop, PostIsFifoAndAfterIsNeverEarly)
{
    SystemLoop loop;
    std::vector<int> order;
    QEventLoop wait;
    QElapsedTimer clock;
    clock.start();
    qint64 firedAt = -1;
    // Queued before the posts but due later, so the five posts have run by the time this ends the
    // wait.
    loop.after(0.03, [&] {
        firedAt = clock.elapsed();
        wait.quit();
    });
    for (int i = 0; i < 5; ++i)
        loop.post([&order, i] { order.push_back(i); });
    // If the delayed work never came, this would end the wait with firedAt still -1, and the last
    // check would fail.
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_GE(firedAt, 30);
}

TEST(SystemLoop, RepeatingTimerFiresUntilInvalidated)
{
    SystemLoop loop;
    int fires = 0;
    QEventLoop wait;
    std::shared_ptr<Timer> timer = loop.repeating(0.005, 0, [&] {
        if (++fires == 3) {
            timer->invalidate();
            // Thirty milliseconds are six periods, long enough for a fire after invalidate() to
            // show up in the count.
            QTimer::singleShot(30, &wait, &QEventLoop::quit);
        }
    });
    EXPECT_TRUE(timer->isValid());
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    wait.exec();
    EXPECT_EQ(fires, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST(SystemLoop, AMovedFiringComesThenThePeriodGoesOn)
{
    SystemLoop loop;
    QEventLoop wait;
    std::vector<double> fires;
    const double start = loop.monotonic();
    std::shared_ptr<Timer> timer = loop.repeating(0.02, 0, [&] {
        fires.push_back(loop.monotonic() - start);
        if (fires.size() == 3) {
            timer->invalidate();
            wait.quit();
        }
    });
    // Without this move the first fire would come after 20 ms.
    timer->setNextFire(0.2);
    EXPECT_GT(timer->secondsUntilNextFire(), 0.1);
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    wait.exec();
    ASSERT_EQ(fires.size(), 3u);
    EXPECT_GE(fires[0], 0.195);
    // Then every 20 ms again, not every 200.
    EXPECT_LT(fires[2] - fires[0], 0.15);
    EXPECT_EQ(timer->secondsUntilNextFire(), INFINITY);
}

// The tick of a countdown reaching zero must not come a hair before zero: a timer with a
// tolerance may fire late, never early.
TEST(SystemLoop, ATolerantRepeatingTimerNeverFiresEarly)
{
    SystemLoop loop;
    QEventLoop wait;
    std::vector<double> fires;
    waitForMonotonicFraction(0.02, 0.04);
    const double start = loop.monotonic();
    std::shared_ptr<Timer> timer = loop.repeating(1.0, 0.1, [&] {
        fires.push_back(loop.monotonic() - start);
        if (fires.size() == 2) {
            timer->invalidate();
            wait.quit();
        }
    });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    wait.exec();
    ASSERT_EQ(fires.size(), 2u);
    EXPECT_GE(fires[0], 1.0);
    // Counted from the same start, so a first fire that was late within its tolerance must not
    // bring the second one before 2 s.
    EXPECT_GE(fires[1], 2.0);
    EXPECT_LT(fires[1], 2.5);
}
