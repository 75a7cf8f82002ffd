// Session control through sleep, wake and time-zone changes, with the system events faked
// (or, for the clocks-only case, the Linux adapter without a bus) on the virtual loop.
#include "test_SessionSupport.h"

#include "desktop/SystemEventsLinux.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

// Gives each sleep test a session that is already some minutes in. Sleep, wake and zone events are
// sent by hand, and what the manager does about them is read back from the log, which tests clear
// just before the event so that it holds only the reactions.
class SessionSleepTest : public SessionTest {
protected:
    // A 50 min work session on A, `minutes` in (just after a tick).
    std::shared_ptr<TavrinTask> runFor(double minutes)
    {
        session().workDuration = 3000;
        auto a = makeTask(QStringLiteral("A"));
        manager->startWork(a);
        // The extra half second leaves the clock between two ticks: with minutes = 10 the session
        // stands at 600.5 s, so a following run(1) crosses one tick and not two or none.
        run(minutes * 60 + 0.5);
        return a;
    }
};

} // namespace

TEST_F(SessionSleepTest, ASleepPausesTheSessionAndTheWakeResumesItOnANewRun)
{
    auto a = runFor(10);
    EXPECT_EQ(events.lockRequests(), (std::vector<bool> { true })) << "held while running";
    const Date sleepAt = t();
    log->clear();
    // The announcement sets sleepPaused at once, but the session itself pauses only at its next
    // tick. That is why the texts are looked for after a run of 1.1 s, which is long enough to
    // cross one.
    events.simulateWillSleep();
    EXPECT_TRUE(manager->sleepPaused());
    run(1.1);
    EXPECT_EQ(log->session(), (Texts { "paused(A)", "stateChanged(paused)" }));
    EXPECT_LE(log->matching("paused(A)")[0].at - sleepAt, 1.1);
    EXPECT_EQ(work().state(), State::paused);
    ASSERT_EQ(a->sessions().size(), 1u);
    const auto closed = a->sessions()[0];
    // The run is closed by the tick after 600.5 s, so it may be up to a second longer than ten
    // minutes.
    EXPECT_NEAR(closed->duration(), 600, 1.1);
    EXPECT_FALSE(closed->isRunning());
    EXPECT_FALSE(events.holdsSleepInhibitor()) << "released once paused";
    EXPECT_EQ(events.lockRequests(), (std::vector<bool> { true, false }));

    log->clear();
    // Moves the clock on by half an hour with no tick in between, as a real sleep does. The wake
    // event must then carry the same length.
    loop().suspend(1800);
    events.simulateDidWake(1800);
    EXPECT_EQ(log->session(), (Texts { "resumed(A)" }));
    EXPECT_FALSE(manager->sleepPaused());
    ASSERT_TRUE(session().currentRun);
    // The pointers are compared, not the contents: a short break would carry on the closed run,
    // while this one has to open a second run on the same task.
    EXPECT_NE(session().currentRun, closed) << "30 min exceeds the resume window";
    EXPECT_EQ(a->sessions().size(), 2u);
    run(2.5);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_TRUE(events.holdsSleepInhibitor()) << "taken again";
    // The count goes on from the pause: 3000 s less about 600 s worked and the few ticks since.
    // Had the sleep been counted as work, only about 600 s would be left.
    EXPECT_NEAR(log->lastRemaining(), 2400, 2.2) << "about 40 min left";
}

namespace {
// One way for a running session to learn that the machine slept. The name is also turned into the
// test's name, so two cases must still differ once their spaces and commas have become
// underscores.
struct AwakeCase {
    const char* name;
    // How the wake reaches the manager.
    enum { announcedBeforeTheTick, announcedAfterATick, unannounced } how;
};
const AwakeCase awakeCases[] = {
    { "the wake comes before the first tick", AwakeCase::announcedBeforeTheTick },
    { "a tick comes before the wake", AwakeCase::announcedAfterATick },
    { "nobody announced it, the clocks found it", AwakeCase::unannounced },
};
// Holds each way of learning of the wake to the same expectations, since the order of events must
// not show in the countdown.
class SessionAwakeTable : public SessionSleepTest,
                          public ::testing::WithParamInterface<AwakeCase> { };
} // namespace

TEST_P(SessionAwakeTable, WithoutPauseOnSleepTheTimeAsleepIsLeftOutOfTheCountdown)
{
    const AwakeCase& c = GetParam();
    set->pauseOnSleep = false;
    // The clocks-only case needs the adapter that reads them.
    QTemporaryDir zones;
    // A connection name that was never opened gives an invalid connection, so no sleep or wake
    // signal can arrive and the clocks are the only evidence left.
    SystemEventsLinux linuxEvents(QDBusConnection(QStringLiteral("velmora-no-such-bus")),
        NotificationCenter::defaultCenter(), zones.path());
    // The swap comes before the session starts, so that the session spends its whole life on the
    // adapter under test.
    if (c.how == AwakeCase::unannounced)
        SystemEvents::setShared(&linuxEvents);

    runFor(10);
    const double before = log->lastRemaining();
    EXPECT_NEAR(before, 2400, 1.1);
    EXPECT_TRUE(events.lockRequests().empty()) << "no lock without pauseOnSleep";
    if (c.how != AwakeCase::unannounced)
        events.simulateWillSleep();
    loop().suspend(1800);
    // In the second order a tick meets the 1800 s gap before the wake is announced, so the
    // announcement must not take the same gap out again. Each branch runs one second and one more
    // follows the switch, which gives the two seconds in the expected remaining time.
    switch (c.how) {
    case AwakeCase::announcedBeforeTheTick:
        events.simulateDidWake(1800);
        run(1);
        break;
    case AwakeCase::announcedAfterATick:
        run(1);
        events.simulateDidWake(1800);
        break;
    case AwakeCase::unannounced:
        run(1);
        break;
    }
    run(1);
    // linuxEvents is a local object, so the shared pointer goes back to the fixture's events
    // before that object is destroyed.
    SystemEvents::setShared(&events);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_EQ(log->count("paused"), 0);
    EXPECT_NEAR(log->lastRemaining(), before - 2, 1.1) << "unchanged across the sleep";
    // The time asleep was skipped inside the run. No run was closed and no second one opened,
    // unlike the pausing case.
    EXPECT_EQ(session().currentRun->task()->sessions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionAwakeTable, ::testing::ValuesIn(awakeCases), [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, so "a tick comes before the
        // wake" becomes "a_tick_comes_before_the_wake".
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(SessionSleepTest, SleepAndWakeWhilePausedOrIdleChangeNothing)
{
    auto a = makeTask(QStringLiteral("A"));
    events.simulateWillSleep();
    events.simulateDidWake(60);
    loop().advance(2);
    EXPECT_TRUE(log->session().empty()) << "idle";

    session().workDuration = 3000;
    manager->startWork(a);
    run(100.5);
    // This pause was asked for, not caused by the sleep, so the wake ten minutes later has no
    // right to resume it. The run(1) after it lets the tick carry the pause out before the log is
    // cleared.
    manager->requestPause();
    run(1);
    log->clear();
    events.simulateWillSleep();
    loop().suspend(600);
    events.simulateDidWake(600);
    run(5);
    EXPECT_TRUE(log->session().empty()) << "paused";
    EXPECT_EQ(work().state(), State::paused);
}

TEST_F(SessionSleepTest, TheSleepLockIsHeldOnlyWhileASessionRunsWithPauseOnSleep)
{
    auto a = runFor(1);
    EXPECT_TRUE(events.holdsSleepInhibitor());
    set->pauseOnSleep = false;
    run(1);
    EXPECT_FALSE(events.holdsSleepInhibitor()) << "the setting is read at every tick";
    set->pauseOnSleep = true;
    run(1);
    EXPECT_TRUE(events.holdsSleepInhibitor());

    // Switching the mode ends the running session. The loop is drained first so that work already
    // queued is done before the state is read.
    manager->switchMode();
    loop().drain();
    EXPECT_EQ(work().state(), State::idle);
    EXPECT_FALSE(events.holdsSleepInhibitor()) << "idle";
    // Four requests for more than sixty ticks: a tick that finds the lock as it should be asks for
    // nothing.
    EXPECT_EQ(events.lockRequests(), (std::vector<bool> { true, false, true, false }));
}

TEST_F(SessionSleepTest, AZoneChangeWhileRunningRestartsTheSameRunAndKeepsTheCount)
{
    // Starting under a named zone makes the later move to Tokyo a real change on whatever machine
    // the test runs.
    ScopedTimeZone rome("Europe/Rome");
    auto a = runFor(5);
    const double before = log->lastRemaining();
    // The run is saved so that its stored start can be compared with the stored one after the
    // restart.
    ASSERT_TRUE(context().save().ok);
    const auto storedBefore = storedRuns(storePath());
    ASSERT_EQ(storedBefore.size(), 1u);
    log->clear();
    {
        ScopedTimeZone tokyo("Asia/Tokyo");
        loop().advance(0.1);
        events.simulateTimeZoneChange("Europe/Rome", "Asia/Tokyo");
        // Steps of 0.1 s let the pause at the tick and the resume that follows it happen at nearly
        // their own times, where one jump of 3 s would blur them together.
        loop().advanceInSteps(3, 0.1);
    }
    EXPECT_EQ(log->session(),
        (Texts { "paused(A)", "stateChanged(paused)", "resumed(A)", "stateChanged(running)" }));
    EXPECT_EQ(manager->activeTask(), a);
    ASSERT_EQ(a->sessions().size(), 1u) << "one run";
    const auto storedAfter = storedRuns(storePath());
    ASSERT_EQ(storedAfter.size(), 1u);
    EXPECT_DOUBLE_EQ(storedAfter[0].startDate, storedBefore[0].startDate) << "UTC start kept";
    EXPECT_TRUE(storedAfter[0].isRunning);
    EXPECT_NEAR(log->lastRemaining(), before - 3, 1.1) << "no jump";
}

TEST_F(SessionSleepTest, AZoneChangeWhilePausedOrIdlePostsNothing)
{
    events.simulateTimeZoneChange("Europe/Rome", "Asia/Tokyo");
    loop().advance(2);
    EXPECT_TRUE(log->session().empty());

    runFor(5);
    // As with sleep, a session paused on request must not be resumed by the restart that a zone
    // change brings.
    manager->requestPause();
    run(1);
    log->clear();
    events.simulateTimeZoneChange("Asia/Tokyo", "Europe/Rome");
    run(3);
    EXPECT_TRUE(log->session().empty());
}

namespace {
// Keeps the remaining time of every tick.
struct TickLog : TavrinWorkDelegate {
    void workStateDidChange(TavrinWork&) override { }
    void workDidTick(TavrinWork&, double remaining, double) override
    {
        remainings.push_back(remaining);
    }
    void workDidStop(TavrinWork&, std::function<void()>) override { }
    std::vector<double> remainings;
};
} // namespace

TEST(TavrinWorkBeforeTick, RunsBeforeTheCountAndADutyItInstallsRunsAtThatTick)
{
    ScopedVirtualLoop v;
    ScopedDefaults defaults;
    auto set = std::make_shared<TavrinSet>();
    set->pauseOnSleep = false;
    auto work = TavrinWork::create(set);
    auto delegate = std::make_shared<TickLog>();
    work->setDuration(100);
    int hooks = 0;
    bool installDuty = false;
    // The hook captures by reference, so the engine is not kept alive by a function it owns
    // itself.
    work->setBeforeTick([&] {
        ++hooks;
        // As a wake found here does: the time asleep leaves the count before it is taken.
        work->handleWake();
        if (installDuty)
            work->pause();
    });
    work->begin(delegate);
    v.loop.advanceInSteps(10);
    EXPECT_EQ(hooks, 10);
    v.loop.suspend(600);
    v.loop.advance(1);
    ASSERT_EQ(delegate->remainings.size(), 11u);
    // One would expect 89 after the eleventh tick. But the gap since the tenth is 601 s, and
    // handleWake takes all of it out, including the second that led to this tick, so the count
    // stays at 100 - 10 = 90.
    EXPECT_DOUBLE_EQ(delegate->remainings.back(), 90) << "the sleep was left out first";

    installDuty = true;
    v.loop.advance(1);
    EXPECT_EQ(work->state(), State::paused) << "the duty ran at the same tick";
    // The pausing tick still reported its remaining time, because the duty runs after the report.
    EXPECT_EQ(delegate->remainings.size(), 12u);
}

TEST_F(SessionSleepTest, AZoneChangeFoundByTheTickPollPausesAtThatTickAndResumes)
{
    ScopedTimeZone rome("Europe/Rome");
    QTemporaryDir zones;
    SystemEventsLinux linuxEvents(QDBusConnection(QStringLiteral("velmora-no-such-bus")),
        NotificationCenter::defaultCenter(), zones.path());
    SystemEvents::setShared(&linuxEvents);
    auto a = runFor(5);
    const double before = log->lastRemaining();
    const auto recorded = session().currentRun;
    log->clear();
    {
        ScopedTimeZone tokyo("Asia/Tokyo");
        // No event is simulated here: the adapter has to notice the new zone by itself while the
        // ticks go on.
        loop().advanceInSteps(3, 0.1);
    }
    SystemEvents::setShared(&events);
    EXPECT_EQ(log->session(),
        (Texts { "paused(A)", "stateChanged(paused)", "resumed(A)", "stateChanged(running)" }));
    EXPECT_EQ(session().currentRun, recorded) << "the same run goes on";
    EXPECT_EQ(a->sessions().size(), 1u);
    EXPECT_NEAR(log->lastRemaining(), before - 3, 1.1);
}
