// Session control on the virtual loop: starting, the end of a session with its sound,
// notification and next step, switching the mode, lengths, pausing, resuming and moving.
#include "test_SessionSupport.h"

#include "platform/Localization.h"
#include "store/RequestPause.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using Request = DesktopNotifierFake::Request;
const QString timerId = QStringLiteral("tavrinTimerNotification");

// Adds nothing to the fixture; it gives these tests a suite name of their own and is the base of
// the table test below.
class SessionControlTest : public SessionTest { };

} // namespace

TEST_F(SessionControlTest, ACompletedWorkSessionRunsItsWholeRoad)
{
    auto task = makeTask(QStringLiteral("A"));
    const Date requested = t();
    manager->startWork(task);
    EXPECT_EQ(manager->activeTask(), task) << "active at once";
    EXPECT_FALSE(session().currentRun) << "the run opens half a second later";

    // 0.4 s stops just short of the half-second delay and the next 0.1 s completes it, which pins
    // the start from both sides.
    loop().advance(0.4);
    EXPECT_EQ(log->count("started"), 0);
    loop().advance(0.1);
    EXPECT_EQ(log->session(), (Texts { "started(A,60)", "stateChanged(running)" }));
    EXPECT_DOUBLE_EQ(log->matching("started")[0].at, requested + 0.5);
    ASSERT_TRUE(session().currentRun);
    EXPECT_EQ(session().currentRun->task(), task);
    EXPECT_EQ(manager->state(), State::running);

    // The run opened exactly at the current time, so sixty one-second steps give sixty ticks, from
    // 59 s remaining down to zero. The last of them ends the session.
    run(60);
    EXPECT_EQ(log->session(),
        (Texts { "started(A,60)", "stateChanged(running)", "stateChanged(idle)", "stopped(A)",
            "complete(A)" }));
    EXPECT_EQ(log->count("timerFired"), 60) << "one per tick";
    const auto ticks = log->matching("timerFired");
    EXPECT_NEAR(ticks.front().event.as<TavrinManagerEvent::TimerFired>()->timeRemaining, 59, 0.01);
    EXPECT_LE(ticks.back().event.as<TavrinManagerEvent::TimerFired>()->timeRemaining, 0);

    ASSERT_EQ(sound.requests().size(), 1u);
    EXPECT_EQ(sound.requests()[0].name, QStringLiteral("Temple"));
    EXPECT_FLOAT_EQ(sound.requests()[0].volume, 1.0f);
    EXPECT_EQ(notifier.requests(),
        (std::vector<Request> {
            { timerId, QStringLiteral("Work session ended"), QStringLiteral("Take a break!") } }));
    EXPECT_EQ(app.sessionEndedPresented, 1);
    EXPECT_EQ(set->sessionsCompleted, 1);
    EXPECT_EQ(manager->state(), State::idle);
    EXPECT_FALSE(session().currentRun);
    EXPECT_FALSE(manager->cachedTaskWorkedTime());

    // Checked before the store file is read: changes still held in the context would not be found
    // there.
    EXPECT_FALSE(context().hasChanges()) << "saved at the end of the session";
    const auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NEAR(stored[0].endDate - stored[0].startDate, 60, 1.0);
    EXPECT_FALSE(stored[0].isRunning);
    EXPECT_EQ(stored[0].kind, QStringLiteral("work"));
    EXPECT_FALSE(app.statusItemUpdates.empty());
    EXPECT_EQ(app.statusItemUpdates.back(), std::nullopt) << "idle: no time in the title";
}

// The state has to be read inside the observer. After the run it is idle in any case, which would
// not show whether it changed before or after the stop was reported.
TEST_F(SessionControlTest, TheStopReportFindsTheStateAlreadyIdle)
{
    auto task = makeTask(QStringLiteral("A"));
    std::vector<State> seen;
    Observation o = manager->observeEvents([&](const TavrinManagerEvent& e) {
        if (const auto* s = e.sessionEvent(); s && s->as<SessionEvent::Stopped>())
            seen.push_back(manager->state());
    });
    manager->startWork(task);
    // The delayed start runs only at the end of the first one-second step, so the 60 s session
    // spans seconds 1 to 61; 62 leaves one to spare.
    run(62);
    EXPECT_EQ(seen, (std::vector<State> { State::idle }));
}

namespace {
// The defaults describe a work session that ends with no rest due, so a row names only what
// differs from that. Designated initializers must follow the order of the fields here.
struct EndCase {
    const char* name;
    Mode mode = Mode::Work;
    bool autostart = false;
    RestFrequency rest = RestFrequency::Six;
    int completedBefore = 0;
    bool withSound = true;
    // When false, the active task is cleared halfway through the session, not before it, because
    // starting a session makes its task active.
    bool withActiveTask = true;
    // Expected.
    const char* sound = "Temple";
    const char* title = "Work session ended";
    const char* subtitle = "Take a break!";
    // Only work sessions count, so the rows for breaks expect 0.
    int completedAfter = 1;
    bool panel = true;
    // The session that starts by itself, as "started(...)", or empty.
    const char* next = "";
};

// In the rest row five sessions are already done and the one under test makes six, which reaches
// RestFrequency::Six. The rest then wins over autostart: the panel is shown and nothing starts by
// itself.
const EndCase endCases[] = {
    { .name = "work ends, rest not due" },
    { .name = "work ends with autostart: a break on the same task",
        .autostart = true,
        .panel = false,
        .next = "started(A,600)" },
    { .name = "the sixth of six: rest, the panel even with autostart",
        .autostart = true,
        .completedBefore = 5,
        .sound = "Clapping",
        .title = "All work sessions are over",
        .subtitle = "Time to rest",
        .completedAfter = 6 },
    { .name = "no rest frequency: the count only grows",
        .rest = RestFrequency::None,
        .completedBefore = 7,
        .completedAfter = 8 },
    { .name = "a break ends",
        .mode = Mode::Break,
        .sound = "Coin",
        .title = "The break is over",
        .subtitle = "Time to work",
        .completedAfter = 0 },
    { .name = "a break ends with autostart: work on the active task",
        .mode = Mode::Break,
        .autostart = true,
        .sound = "Coin",
        .title = "The break is over",
        .subtitle = "Time to work",
        .completedAfter = 0,
        .panel = false,
        .next = "started(A,120)" },
    { .name = "a break ends with autostart and no active task: nothing starts, no panel",
        .mode = Mode::Break,
        .autostart = true,
        .withActiveTask = false,
        .sound = "Coin",
        .title = "The break is over",
        .subtitle = "Time to work",
        .completedAfter = 0,
        .panel = false },
    { .name = "no sound set: silence, but the notification and the panel",
        .withSound = false,
        .sound = "" },
};

class SessionEndTable : public SessionControlTest,
                        public ::testing::WithParamInterface<EndCase> { };
} // namespace

// Each row plays one session to its end, then allows the half second in which a following session
// would start, and compares everything the user would hear and see.
TEST_P(SessionEndTable, SoundTextsCountAndNextStepFollowTheModeAndTheRest)
{
    const EndCase& c = GetParam();
    session().mode = c.mode;
    // Each session of the case lasts 60 s; what starts next has a length of its own.
    session().workDuration = c.mode == Mode::Break ? 120 : 60;
    // A break under test lasts 60 s and the work after it 120 s, so "started(A,120)" cannot be
    // mistaken for the first session. After work the break's 600 s does the same.
    session().breakDuration = c.mode == Mode::Break ? 60 : 600;
    session().restFrequency = c.rest;
    set->autostart = c.autostart;
    set->sessionsCompleted = c.completedBefore;
    // Both sounds are cleared, as the mode decides which of them would play.
    if (!c.withSound) {
        session().endWorkSound.reset();
        session().endBreakSound.reset();
    }
    auto task = makeTask(QStringLiteral("A"));
    if (c.mode == Mode::Break)
        manager->startBreak(task);
    else
        manager->startWork(task);
    run(30);
    if (!c.withActiveTask)
        manager->activate(nullptr);
    // Setting the field does not reach the countdown under way, which still ends after its 60 s.
    if (c.mode == Mode::Break)
        session().breakDuration = 600; // the length of the next break, if one starts
    // 30 + 31 makes 61 steps: one in which the delayed start runs, then the 60 s of the session.
    run(31);
    ASSERT_EQ(log->count("complete"), 1);
    // Lets a follow-up session begin; without this the rows with autostart would see no second
    // start.
    loop().advance(0.5);

    if (*c.sound) {
        ASSERT_EQ(sound.requests().size(), 1u);
        EXPECT_EQ(sound.requests()[0].name, QString::fromUtf8(c.sound));
    } else {
        EXPECT_TRUE(sound.requests().empty());
    }
    EXPECT_EQ(notifier.requests(),
        (std::vector<Request> {
            { timerId, QString::fromUtf8(c.title), QString::fromUtf8(c.subtitle) } }));
    EXPECT_EQ(set->sessionsCompleted, c.completedAfter);
    EXPECT_EQ(app.sessionEndedPresented, c.panel ? 1 : 0);
    if (*c.next) {
        EXPECT_EQ(log->count(c.next), 1) << testing::PrintToString(log->session());
        EXPECT_EQ(manager->state(), State::running);
    } else {
        // The prefix matches a start of any task and length, so a count of 1 leaves room only for
        // the session the test began itself.
        EXPECT_EQ(log->count("started"), 1) << "only the first";
        EXPECT_EQ(work().state(), State::idle);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionEndTable, ::testing::ValuesIn(endCases), [](const auto& info) {
        // gtest accepts only letters, digits and underscores in these names, and they must be
        // unique. "a break ends" becomes "a_break_ends", so two rows must differ in more than
        // punctuation.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(SessionControlTest, AutostartAfterWorkSwitchesTheModeThenStartsTheBreakHalfASecondLater)
{
    set->autostart = true;
    auto task = makeTask(QStringLiteral("A"));
    manager->startWork(task);
    run(61);
    const auto ended = log->matching("complete");
    ASSERT_EQ(ended.size(), 1u);
    const auto switched = log->matching("modeSwitched(break)");
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_DOUBLE_EQ(switched[0].at, ended[0].at);
    // Half a step, because the log stamps events with the loop's clock: a full second would record
    // the start 1 s after the end instead of 0.5.
    loop().advance(0.5);
    const auto started = log->matching("started(A,600)");
    ASSERT_EQ(started.size(), 1u);
    // The 600 in the matched text shows that the break's length was used, so the mode must have
    // changed before this start.
    EXPECT_DOUBLE_EQ(started[0].at, ended[0].at + 0.5);
    EXPECT_EQ(session().mode, Mode::Break);
    EXPECT_EQ(app.sessionEndedPresented, 0);
}

TEST_F(SessionControlTest, TheWorkStartAfterTheRestResetsTheCount)
{
    session().restFrequency = RestFrequency::Six;
    set->sessionsCompleted = 6;
    auto task = makeTask(QStringLiteral("A"));
    manager->startWork(task);
    // The loop has not moved since startWork(), so the reset happens inside that call, ahead of
    // the delayed start.
    EXPECT_EQ(log->session(), (Texts { "resetCompleted" }));
    EXPECT_EQ(set->sessionsCompleted, 0);

    // Below the frequency nothing is reset.
    log->clear();
    set->sessionsCompleted = 5;
    manager->startWork(task);
    EXPECT_EQ(log->count("resetCompleted"), 0);
    EXPECT_EQ(set->sessionsCompleted, 5);
}

TEST_F(SessionControlTest, SwitchingTheModeEndsTheSessionEarlyAndKeepsTheRunByTheMinimum)
{
    struct Case {
        double after;
        size_t runsKept;
    };
    // The fixture sets a minimum run time of 60 s. The run opens at the end of the first step, so
    // it is about 29 s long in the first case and is dropped, and about 119 s in the second and is
    // kept.
    for (const Case c : { Case { 30, 0 }, Case { 120, 1 } }) {
        SCOPED_TRACE(c.after);
        session().workDuration = 3000;
        // The previous round left the mode on Break. The new task below likewise starts without
        // runs, so the number kept belongs to this round alone.
        session().mode = Mode::Work;
        auto task = makeTask(QStringLiteral("A"));
        manager->startWork(task);
        run(c.after);
        log->clear();
        set->sessionsCompleted = 2;
        bool completed = false;
        manager->switchMode([&] {
            completed = true;
            EXPECT_EQ(session().mode, Mode::Break) << "the mode is switched before the completion";
        });
        EXPECT_FALSE(completed) << "the stop is handled on a later turn";
        // Runs the posted stop without moving the clock. It must happen within this round, as the
        // callback refers to its local variables.
        loop().drain();
        EXPECT_TRUE(completed);
        EXPECT_EQ(
            log->session(), (Texts { "stateChanged(idle)", "stopped(A)", "modeSwitched(break)" }));
        EXPECT_TRUE(sound.requests().empty());
        EXPECT_TRUE(notifier.requests().empty());
        EXPECT_EQ(app.sessionEndedPresented, 0);
        // A session cut short by a switch does not count as completed, and no "complete" event was
        // logged above.
        EXPECT_EQ(set->sessionsCompleted, 2);
        EXPECT_EQ(task->sessions().size(), c.runsKept);
        log->clear();
    }
}

// With no session to stop there is nothing to wait for: the callback runs inside the call, without
// the loop being advanced. It may also be left out.
TEST_F(SessionControlTest, SwitchingWhileIdleTogglesAtOnce)
{
    bool completed = false;
    manager->switchMode([&] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(session().mode, Mode::Break);
    manager->switchMode();
    EXPECT_EQ(session().mode, Mode::Work);
    EXPECT_EQ(log->session(), (Texts { "modeSwitched(break)", "modeSwitched(work)" }));
}

TEST_F(SessionControlTest, ALengthChangeReachesTheRunningCountdownOfItsModeOnly)
{
    session().workDuration = 3000;
    auto task = makeTask(QStringLiteral("A"));
    // While idle this changes no stored length: the session started next still runs for 3000 s,
    // not 1200.
    manager->applyDuration(1200, Mode::Work);
    EXPECT_EQ(log->session(), (Texts { "durationChanged(1200,work)" })) << "idle: only the event";

    manager->startWork(task);
    run(10);
    EXPECT_DOUBLE_EQ(work().duration(), 3000);
    log->clear();
    manager->applyDuration(300, Mode::Break);
    EXPECT_EQ(log->session(), (Texts { "durationChanged(300,break)" }));
    EXPECT_DOUBLE_EQ(work().duration(), 3000) << "another mode's length";
    manager->applyDuration(1500, Mode::Work);
    EXPECT_DOUBLE_EQ(work().duration(), 1500);
    run(1);
    // The clock is 11 s past the request, but the run opened at the first step, so about 10 s have
    // been counted and 1490 remain. The tolerance of 1.1 covers that second.
    EXPECT_NEAR(log->lastRemaining(), 1500 - 11, 1.1) << "the count goes on against the new length";
}

TEST_F(SessionControlTest, PauseAndResumeCloseTheRunAndContinueTheCount)
{
    session().workDuration = 3000;
    auto task = makeTask(QStringLiteral("A"));
    manager->startWork(task);
    // The half second leaves the clock between two ticks: the next comes at 121 s, inside the
    // single step that follows the request.
    run(120.5);
    const double before = log->lastRemaining();
    // Kept so that the resumed run can be compared by identity: an equal but new run would fail
    // the check.
    const auto closed = session().currentRun;
    log->clear();
    // Only leaves a request; the next tick carries it out, so the loop has to move before the
    // events appear.
    requestPause();
    run(1);
    EXPECT_EQ(log->session(), (Texts { "paused(A)", "stateChanged(paused)" }));
    EXPECT_EQ(work().state(), State::paused);
    EXPECT_FALSE(session().currentRun);
    EXPECT_FALSE(manager->cachedTaskWorkedTime());
    run(30);
    EXPECT_EQ(log->count("timerFired"), 1) << "only the tick that paused";

    log->clear();
    manager->resumeSession(task);
    EXPECT_EQ(log->session(), (Texts { "resumed(A)" }));
    EXPECT_EQ(session().currentRun, closed) << "30 s is within the resume window: the same run";
    EXPECT_EQ(task->sessions().size(), 1u);
    run(2);
    EXPECT_EQ(manager->state(), State::running);
    // The 30 s spent paused must not be counted: they would put the result far outside the
    // tolerance.
    EXPECT_NEAR(log->lastRemaining(), before - 2, 1.1);
}

// A move is carried out by a tick, like a pause. One tick closes the run on A and opens one on B,
// and the countdown carries on from where it was.
TEST_F(SessionControlTest, MovingASessionPausesTheOldTaskAndResumesOnTheNewOne)
{
    session().workDuration = 3000;
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    manager->startWork(a);
    run(300.5);
    const double before = log->lastRemaining();
    log->clear();
    manager->moveSession(b);
    EXPECT_TRUE(log->session().empty()) << "nothing before the next tick";
    run(1);
    // The report of the paused state comes after both task events, so it does not mean that B is
    // paused; two steps later the state is running.
    EXPECT_EQ(log->session(), (Texts { "paused(A)", "resumed(B)", "stateChanged(paused)" }));
    EXPECT_EQ(manager->activeTask(), b);
    ASSERT_TRUE(session().currentRun);
    EXPECT_EQ(session().currentRun->task(), b);
    // A keeps its run because about 300 s is well over the fixture's 60 s minimum.
    EXPECT_EQ(a->sessions().size(), 1u);
    run(2);
    EXPECT_EQ(manager->state(), State::running);
    EXPECT_NEAR(log->lastRemaining(), before - 2, 1.1) << "the remaining time does not jump";
}

TEST_F(SessionControlTest, MovingOrPausingWithoutARunDoesNothing)
{
    auto a = makeTask(QStringLiteral("A"));
    manager->moveSession(a);
    manager->requestPause();
    // The empty log alone would prove little, since a move posts nothing before the next tick;
    // this shows that no request was left waiting for one.
    EXPECT_FALSE(manager->tavrinWork()->hasTimerDuty());
    EXPECT_TRUE(log->session().empty());
}

TEST_F(SessionControlTest, AnUnplayableSoundPlaysNothingAndKeepsTheLastOne)
{
    sound.setResult(QStringLiteral("Boing"), SoundLoad::Unplayable);
    session().volume = 0.25f;
    manager->playSound(Sound::Temple);
    manager->playSound(Sound::Boing);
    // The fake records each attempt, even one it reports as unplayable, so there are two requests
    // while the current sound is still the first.
    ASSERT_EQ(sound.requests().size(), 2u);
    EXPECT_FLOAT_EQ(sound.requests()[1].volume, 0.25f);
    EXPECT_EQ(sound.current(), QStringLiteral("Temple"));
}

TEST_F(SessionControlTest, AMissingSoundIsAFatalStop)
{
    // The fake is keyed by the sound's name, which has a space, not by the enumerator UhOh.
    sound.setResult(QStringLiteral("Uh oh"), SoundLoad::Missing);
    // gtest runs the statement in a child process and matches the text against its error output,
    // so the fatal stop does not end this test run.
    EXPECT_DEATH(manager->playSound(Sound::UhOh), "invalid sound");
}

TEST_F(SessionControlTest, TheNotificationTextsAreLocalized)
{
    Localization::setLanguage(QStringLiteral("it"));
    const TavrinManager::NotificationContent work = manager->notificationContent();
    session().mode = Mode::Break;
    const TavrinManager::NotificationContent pause = manager->notificationContent();
    // The language outlives the test, so it is put back for those that follow. Both texts are
    // fetched before this, while Italian is still set.
    Localization::setLanguage({});
    EXPECT_EQ(work.title, QStringLiteral("Sessione di lavoro terminata"));
    EXPECT_EQ(work.subtitle, QStringLiteral("Fai una pausa!"));
    EXPECT_EQ(pause.title, QStringLiteral("La pausa è finita"));
}

TEST_F(SessionControlTest, ASessionEndedWithoutARunPostsNothing)
{
    work().setDuration(5);
    // Beginning the countdown directly goes round startWork(), so no run is opened for a task. The
    // 5 s run out within the six steps, and the end finds nothing to report.
    work().begin(manager);
    run(6);
    EXPECT_EQ(log->count("stopped"), 0);
    EXPECT_TRUE(sound.requests().empty());
    EXPECT_TRUE(notifier.requests().empty());
    EXPECT_EQ(app.sessionEndedPresented, 0);
}

TEST_F(SessionControlTest, TheStatusItemFollowsEveryTickAndStateChange)
{
    session().workDuration = 3000;
    auto task = makeTask(QStringLiteral("A"));
    manager->startWork(task);
    loop().advance(0.5);
    ASSERT_FALSE(app.statusItemUpdates.empty());
    // No tick has come yet at this point, so the full 3000 can only stem from the change to
    // running.
    EXPECT_EQ(app.statusItemUpdates.back(), std::optional<double>(3000)) << "the state report";
    run(1);
    // Stops the test on an empty value, which the next line would otherwise dereference.
    ASSERT_TRUE(app.statusItemUpdates.back());
    EXPECT_NEAR(*app.statusItemUpdates.back(), 2999, 0.01);
}
