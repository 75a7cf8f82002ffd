// Session control where a plain reading of the design goes wrong: start requests close
// together, a resume that overtakes its pause, the pause request, the live worked time, and
// duties or resumes left over from a session that ended.
#include "test_SessionSupport.h"

#include "store/RequestPause.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SessionMendsTest : public SessionTest {
protected:
    // Fails the test at every tick that counts down without a run.
    Observation watchForRunlessTicks()
    {
        // Only the running state counts: a paused session has no current run either, and a tick
        // there would be no failure. The callers keep the returned Observation in a local for the
        // whole test.
        return manager->observeEvents([this](const TavrinManagerEvent& e) {
            if (e.as<TavrinManagerEvent::TimerFired>() && !session().currentRun
                && work().state() == State::running)
                ++runlessTicks;
        });
    }
    // Stays 0 when no watch was installed, so a test that checks it must call
    // watchForRunlessTicks() before its first start.
    int runlessTicks = 0;
};

} // namespace

TEST_F(SessionMendsTest, TwoStartsWithinHalfASecondMakeOneSessionWithItsRunAndItsEnd)
{
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    Observation watch = watchForRunlessTicks();
    manager->startWork(a);
    // A's request is still waiting after 0.2 s, so B's request meets it before any session exists.
    loop().advance(0.2);
    manager->startWork(b);
    run(70);

    EXPECT_EQ(runlessTicks, 0);
    // The bare name counts the event for any task. One start in all, and that one B's, means that
    // A never started.
    EXPECT_EQ(log->count("started"), 1);
    EXPECT_EQ(log->count("started(B,60)"), 1) << "the later request wins";
    EXPECT_EQ(log->count("complete(B)"), 1);
    EXPECT_EQ(set->sessionsCompleted, 1);
    // One sound, one notification and one presented end: the dropped request must not lead to a
    // second end of session.
    EXPECT_EQ(sound.requests().size(), 1u);
    EXPECT_EQ(notifier.requests().size(), 1u);
    EXPECT_EQ(app.sessionEndedPresented, 1);
    EXPECT_TRUE(a->sessions().empty());
    EXPECT_EQ(b->sessions().size(), 1u);
}

TEST_F(SessionMendsTest, AStartWhileACountdownRunsEndsThatSessionFirstWithItsRun)
{
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    Observation watch = watchForRunlessTicks();
    // The two lengths differ so that the log shows which one each start took: 3000 for A, 60 for
    // B. The second is set before B's request, and the 70 s that follow are enough for B to run to
    // its end.
    session().workDuration = 3000;
    manager->startWork(a);
    run(100);
    session().workDuration = 60;
    manager->startWork(b);
    run(70);
    EXPECT_EQ(runlessTicks, 0);
    // The order is the point here: A goes idle and reports its stop before B starts, so the two
    // never overlap. A has no complete entry because it ran 100 s of 3000.
    EXPECT_EQ(log->session(),
        (Texts { "started(A,3000)", "stateChanged(running)", "stateChanged(idle)", "stopped(A)",
            "started(B,60)", "stateChanged(running)", "stateChanged(idle)", "stopped(B)",
            "complete(B)" }));
    EXPECT_EQ(a->sessions().size(), 1u) << "A's 100 s run is kept";
    EXPECT_EQ(set->sessionsCompleted, 1) << "only B ran its full length";
}

TEST_F(SessionMendsTest, AResumeThatComesBeforeItsPauseRunsAfterIt)
{
    // A time-zone change early in a tick period: the resume is due 0.5 s later, before the
    // tick that runs the pause.
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    run(300); // ends on a tick
    const double before = log->lastRemaining();
    log->clear();
    events.simulateTimeZoneChange("Europe/Rome", "Asia/Tokyo");
    // Three seconds in small steps, so that the resume due after 0.5 s and the tick due after
    // about 1 s are reached one after the other.
    loop().advanceInSteps(3, 0.1);

    // The pause is logged first although the resume came due first, and both changes of state
    // follow in the same order. A resume that was dropped would leave the session paused, and one
    // that ran at once would be undone by the later pause.
    EXPECT_EQ(log->session(),
        (Texts { "paused(A)", "resumed(A)", "stateChanged(paused)", "stateChanged(running)" }));
    EXPECT_EQ(work().state(), State::running);
    EXPECT_EQ(loop().activeTimerCount(), 1) << "one tick source";
    ASSERT_TRUE(session().currentRun);
    EXPECT_EQ(a->sessions().size(), 1u) << "the same run goes on";
    // The 3 s that passed are counted once, give or take one tick.
    EXPECT_NEAR(log->lastRemaining(), before - 3, 1.1);
}

TEST_F(SessionMendsTest, AWakeBeforeTheSleepPauseRanResumesAfterIt)
{
    // The sleep lock did not hold: the machine slept before the pause's tick.
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    // The extra half second stops the clock between two ticks, so the pause asked for below is
    // still waiting when the machine goes to sleep.
    run(600.5);
    const double before = log->lastRemaining();
    log->clear();
    events.simulateWillSleep();
    loop().suspend(1800);
    events.simulateDidWake(1800);
    run(3);

    const Texts got = log->session();
    // Guards the range of two entries taken next. Only these two are compared, so the test leaves
    // the order of the later state changes open.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(Texts(got.begin(), got.begin() + 2), (Texts { "paused(A)", "resumed(A)" }));
    EXPECT_EQ(work().state(), State::running);
    EXPECT_EQ(loop().activeTimerCount(), 1);
    EXPECT_FALSE(manager->sleepPaused());
    // About 2400 s remain before the sleep. Counting the 1800 s asleep would leave about 600,
    // while the check allows a drop of 0.9 to 3.1 s.
    EXPECT_NEAR(log->lastRemaining(), before - 2, 1.1) << "the time asleep is not counted";
}

TEST_F(SessionMendsTest, RequestPauseReallyPausesTheSession)
{
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    run(30.5);
    requestPause();
    // The pause takes effect on a tick, not in the call. From 30.5 s on, 1.1 s is long enough to
    // contain one.
    run(1.1);
    EXPECT_EQ(work().state(), State::paused);
    EXPECT_EQ(log->count("paused(A)"), 1);
    // A pause closes the run, so the session holds none until it is resumed.
    EXPECT_FALSE(session().currentRun);
    EXPECT_EQ(manager->state(), State::paused);

    // About 30 s of the 60 s session are left. A countdown that went on behind the pause would
    // reach its end within these 120 s and log a stop or a completion.
    run(120);
    EXPECT_EQ(work().state(), State::paused) << "the countdown does not run on";
    EXPECT_EQ(log->count("stopped"), 0);
    EXPECT_EQ(log->count("complete"), 0);
}

TEST_F(SessionMendsTest, TheLiveWorkedTimeFollowsTheRunAcrossPauseAndResume)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    // A run that ended 100 s ago: the session resumes it.
    auto earlier = TavrinRun::create(context());
    // The run lasted 600 s and ended 100 s ago, inside the 150 s window of a 3000 s session. Kind
    // and description have to match too, or the start would open a new run.
    earlier->setStartDate(t() - 700);
    earlier->setEndDate(t() - 100);
    earlier->setKind(QStringLiteral("work"));
    earlier->setRunDescription(QStringLiteral("General Activity"));
    a->addToSessions(earlier);
    ASSERT_TRUE(context().save().ok);

    // What the windows show: the cached time plus the running seconds of the tick.
    std::vector<double> drift;
    // At each tick the cached time plus the running seconds should equal the worked time of the
    // task. A tick without a cached time records 1e9, so that it fails the bound at the end
    // instead of being passed over.
    Observation o = manager->observeEvents([&](const TavrinManagerEvent& e) {
        if (const auto* tick = e.as<TavrinManagerEvent::TimerFired>()) {
            const std::optional<double> cached = manager->cachedTaskWorkedTime(a);
            drift.push_back(
                cached ? *cached + std::ceil(tick->runningTime) - a->workedTime() : 1e9);
        }
    });
    manager->startWork(a);
    run(200.5);
    ASSERT_EQ(session().currentRun, earlier) << "resumed";
    requestPause();
    run(1);
    // The pause drops the cached time. If it stayed, the resume would go on from a value taken
    // before the pause.
    EXPECT_FALSE(manager->cachedTaskWorkedTime());
    run(20);
    manager->resumeSession(a);
    EXPECT_TRUE(manager->cachedTaskWorkedTime(a)) << "the resume caches it again";
    run(30);
    // Without a single tick the loop below would check nothing and pass.
    ASSERT_FALSE(drift.empty());
    for (double d : drift)
        EXPECT_LE(std::abs(d), 1.0);
}

TEST_F(SessionMendsTest, ATaskActivatedDuringTheSessionDoesNotTakeTheLiveTimeOver)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    manager->startWork(a);
    run(100.5);
    const std::optional<double> cached = manager->cachedTaskWorkedTime(a);
    ASSERT_TRUE(cached);
    manager->activate(b);
    EXPECT_EQ(manager->activeTask(), b);
    EXPECT_FALSE(manager->cachedTaskWorkedTime(b));
    // A's run is still being recorded, so activating B neither caches a time for B nor touches the
    // one held for A.
    EXPECT_EQ(manager->cachedTaskWorkedTime(a), cached);
    manager->activate(a);
    // A's total now includes about 100 s of the running run. Caching that total would count those
    // seconds twice, since the running seconds of each tick are added on top.
    EXPECT_EQ(manager->cachedTaskWorkedTime(a), cached) << "not the total with the running run";

    // Once no run is recorded, activation caches again.
    requestPause();
    run(1);
    manager->activate(b);
    // B has no runs, so its cached time is 0, which is not the same as no cached time.
    EXPECT_EQ(manager->cachedTaskWorkedTime(b), std::optional<double>(0));
}

TEST_F(SessionMendsTest, AWakeAfterTheSessionEndedOverItsSleepPauseResumesNothing)
{
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    run(60); // one tick before the end
    ASSERT_EQ(log->count("complete(A)"), 0);
    events.simulateWillSleep(); // the pause waits for the tick that also ends the session
    // The flag is set as soon as the sleep is announced, before the pause itself has run.
    EXPECT_TRUE(manager->sleepPaused());
    run(1.5);
    ASSERT_EQ(log->count("complete(A)"), 1);
    // The session is over but its sleep pause was never answered by a wake. The 120 s that follow
    // are twice the session's length, so a session brought back by mistake would show in the log
    // or in the count.
    events.simulateDidWake(600);
    run(120);
    EXPECT_EQ(log->count("resumed"), 0);
    EXPECT_EQ(work().state(), State::idle);
    EXPECT_EQ(set->sessionsCompleted, 1);
    EXPECT_EQ(a->sessions().size(), 1u);
}

TEST_F(SessionMendsTest, APauseLeftOverFromAStoppedSessionDoesNotPauseTheNextOne)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    run(100.5);
    requestPause();
    manager->existingTavrinWork()->stop(); // before the pause's tick
    loop().drain();
    ASSERT_EQ(log->count("stopped(A)"), 1);
    log->clear();
    manager->startWork(a);
    // Five seconds give a leftover pause several ticks in which to act on the new session.
    run(5);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_EQ(log->count("paused"), 0);
}

TEST_F(SessionMendsTest, StartAfterACrashOpensANewRunInsteadOfGoingOnWithTheClosedOne)
{
    // What a killed process leaves: the run still marked running, its end the last autosave,
    // 60 s ago, well inside the 150 s in which a stopped run of 3000 s sessions is resumed.
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    auto stale = TavrinRun::create(context());
    stale->setStartDate(t() - 600);
    stale->setEndDate(t() - 60);
    stale->setKind(QStringLiteral("work"));
    stale->setRunDescription(QStringLiteral("General Activity"));
    stale->setIsRunning(true);
    a->addToSessions(stale);
    ASSERT_TRUE(context().save().ok);
    // Taken now, because t() moves on with the run below.
    const Date crashedAt = t() - 60;

    // The closing keeps the stored end and only clears the running mark, as the stored run shows
    // further down. It comes before the start, which then finds a closed run that ended recently.
    ASSERT_EQ(manager->closeInterruptedRuns(), 1);
    manager->startWork(a);
    run(30.5);

    ASSERT_TRUE(session().currentRun);
    EXPECT_NE(session().currentRun, stale) << "a new run";
    EXPECT_EQ(a->sessions().size(), 2u);
    ASSERT_TRUE(context().save().ok);
    // Read back from the file, not from the context: the closed run comes first, the new one
    // second.
    const auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].endDate, crashedAt) << "the time the program was dead is not work";
    EXPECT_FALSE(stored[0].isRunning);
    EXPECT_TRUE(stored[1].isRunning);
}

TEST_F(SessionMendsTest, AStopAndAStartWithinTheWindowStillGoOnWithTheSameRun)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    run(100.5);
    manager->existingTavrinWork()->stop();
    // The same 60 s gap as after the crash above, but here the run was stopped in the ordinary way
    // and so is taken up again.
    run(60);
    manager->startWork(a);
    run(10.5);
    EXPECT_EQ(a->sessions().size(), 1u) << "a run of this process is resumed as before";
}

namespace {

struct PausedTaskCase {
    std::string name;
    std::function<void(TavrinManager&, const std::shared_ptr<TavrinTask>&)> operation;
    // The runs left on the task: the 100 s run that the pause closed stays unless the
    // operation removes it; -1 for a deleted task.
    int runsLeft;
};
void PrintTo(const PausedTaskCase& c, std::ostream* os)
{
    *os << c.name;
}

class PausedTaskOperation : public SessionMendsTest,
                            public ::testing::WithParamInterface<PausedTaskCase> { };

} // namespace

TEST_P(PausedTaskOperation, StopsTheEngineSoThatTheNextStartBeginsAFreshCountdown)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    manager->startWork(a);
    run(100.5);
    requestPause();
    run(1);
    ASSERT_EQ(work().state(), State::paused);

    // The pause has already closed the run, so the operation meets an engine that holds a
    // countdown but no current run.
    GetParam().operation(*manager, a);
    run(1);
    EXPECT_EQ(work().state(), State::idle);
    EXPECT_EQ(manager->state(), State::idle);
    // Calling back() on an empty list would be undefined.
    ASSERT_FALSE(app.statusItemUpdates.empty());
    EXPECT_EQ(app.statusItemUpdates.back(), std::nullopt) << "the tray shows no time any more";
    // A deleted task has no runs worth counting, so -1 skips the check.
    if (GetParam().runsLeft >= 0) {
        EXPECT_EQ(int(a->sessions().size()), GetParam().runsLeft);
    }

    log->clear();
    manager->startWork(b);
    run(2);
    EXPECT_EQ(log->count("started(B,3000)"), 1);
    EXPECT_EQ(log->count("resumed"), 0);
    // The paused countdown stood near 2899. A fresh one of 3000 s is at about 2999 after these two
    // seconds.
    EXPECT_NEAR(log->lastRemaining(), 2999, 1.1) << "not the old countdown";
}

INSTANTIATE_TEST_SUITE_P(Each, PausedTaskOperation,
    ::testing::Values(
        PausedTaskCase { "Delete",
            [](TavrinManager& m, const std::shared_ptr<TavrinTask>& t) { m.deleteTask(t); },
            -1 },
        PausedTaskCase { "Reset",
            [](TavrinManager& m, const std::shared_ptr<TavrinTask>& t) { m.resetTask(t); },
            0 },
        PausedTaskCase { "Complete",
            [](TavrinManager& m, const std::shared_ptr<TavrinTask>& t) { m.setTask(t, true); },
            1 }),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionMendsTest, DeletingAnotherTaskLeavesThePausedSessionAlone)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    manager->startWork(a);
    run(100.5);
    requestPause();
    run(1);
    // The counterpart of the table above: the engine stops only for the task that its paused
    // session belongs to.
    manager->deleteTask(b);
    run(1);
    EXPECT_EQ(work().state(), State::paused);
    // The resume shows that the countdown was kept, not merely that the state still reads paused.
    manager->resumeSession(a);
    run(2);
    EXPECT_EQ(work().state(), State::running);
}
