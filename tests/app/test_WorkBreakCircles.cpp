// The work and break circles with the manager's session control on the virtual loop: what
// they show at launch, on each tick, for a new length, a mode switch and a reset, and the
// session menu commands.
#include "test_TaskCommandsSupport.h"

#include "app/WorkBreakCircles.h"
#include "desktop/ActionRouter.h"
#include "timerui/FlowingSlice.h"
#include "timerui/ModeButton.h"
#include "timerui/PulsingSliceEditor.h"
#include "timerui/RunningTimeStackView.h"
#include "timerui/TavrinButton.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace {

// Drives the circles without a real clock or task header: virtual time comes from the session
// fixture, and a recorder stands in for the header display. The window is declared after the
// controller and the router, so it is destroyed first and takes the circles with it while those
// two still exist.
class WorkBreakCirclesTest : public SessionFixture {
protected:
    WorkBreakCirclesTest()
    {
        // The lengths are set before the circles are built, and the expected digits below rest on
        // them: 3000 s reads 50:00 and 600 s reads 10:00.
        session().workDuration = 3000;
        session().breakDuration = 600;
        circles = new WorkBreakCircles(nullptr, &controller);
        window.setCentralWidget(circles);
        CommandResponder::attach(circles, nullptr);
        window.resize(400, 260);
        // Each command becomes one router action whose selector doubles as its title. The actions
        // have to exist before a test asks enabled(), which looks them up by selector.
        for (const QString& command : WorkBreakCircles::commands()) {
            QAction* action = router.addCommand({ command, command });
            window.menuBar()->addMenu(QStringLiteral("Timer"))->addAction(action);
        }
        // The recorder is in place before the set-up runs, so header also collects values sent at
        // launch or at a start. Tests that compare it clear it first.
        circles->setWorkedTimeDisplay([this](double seconds) { header.push_back(seconds); });
        circles->setUpAfterLoad();
        task = makeTask(QStringLiteral("A"));
    }

    TavrinButton& work() { return *circles->workButton(); }
    TavrinButton& rest() { return *circles->breakButton(); }
    // Joins the two labels as they are shown, so the padding is checked as well: five seconds
    // under ten minutes must read 09:55, not 9:55.
    static QString digits(TavrinButton& button)
    {
        return button.runningTimeStackView()->minutesLeft()->text() + QLatin1Char(':')
            + button.runningTimeStackView()->secondsLeft()->text();
    }
    // The share of the ring left, in per cent (100: full).
    static double ring(TavrinButton& button)
    {
        // The slice starts at 0 degrees for a full ring and moves towards 360 as time goes, with
        // 3.6 degrees to one per cent. A start of 288 leaves 72 degrees, which is 20.
        return (360.0 - button.progressSlice().start()) / 3.6;
    }
    void startWork()
    {
        // The half second puts the clock between two whole seconds, so a following run(5) takes in
        // exactly five ticks and the checks do not fall on the edge of one.
        manager->startWork(task);
        loop().advance(0.5);
    }
    // Sends a menu command along the chain from the circles.
    bool send(const QString& command) { return router.send(command, nullptr, circles); }
    // What the circles answer when the menu asks.
    bool enabled(const QString& command)
    {
        // Asks the circles directly and not the whole chain. An empty answer means they have no
        // objection, which counts as enabled.
        return circles->validateCommand(command, router.action(command)).value_or(true);
    }

    QObject controller;
    ActionRouter router;
    QMainWindow window;
    WorkBreakCircles* circles = nullptr;
    std::vector<double> header;
    std::shared_ptr<TavrinTask> task;
};

TEST_F(WorkBreakCirclesTest, AtLaunchTheWorkCircleIsOnAndBothShowTheirFullLengthAndRing)
{
    EXPECT_EQ(work().state(), Qt::Checked);
    EXPECT_EQ(rest().state(), Qt::Unchecked);
    EXPECT_EQ(work().modeButton()->state(), Qt::Checked);
    EXPECT_EQ(work().mode(), Mode::Work);
    EXPECT_EQ(rest().mode(), Mode::Break);
    EXPECT_EQ(work().duration(), 3000);
    EXPECT_EQ(rest().duration(), 600);
    EXPECT_EQ(digits(work()), QStringLiteral("50:00"));
    EXPECT_EQ(digits(rest()), QStringLiteral("10:00"));
    EXPECT_DOUBLE_EQ(ring(work()), 100);
    EXPECT_DOUBLE_EQ(ring(rest()), 100);
    EXPECT_EQ(work().modeLabel()->text(), QStringLiteral("Work"));
    EXPECT_EQ(rest().modeLabel()->text(), QStringLiteral("Break"));
    EXPECT_EQ(session().mode, Mode::Work);
    EXPECT_EQ(work().viewController(), &controller);
}

TEST_F(WorkBreakCirclesTest, TheItalianLabels)
{
    Localization::setLanguage(QStringLiteral("it"));
    // The circles were titled before the language changed, so their labels take the new words when
    // they are titled again.
    circles->titleCircleButtons();
    EXPECT_EQ(work().modeLabel()->text(), QStringLiteral("Lavoro"));
    EXPECT_EQ(rest().modeLabel()->text(), QStringLiteral("Pausa"));
}

TEST_F(WorkBreakCirclesTest, ANewLengthDuringARunningSessionKeepsTheTimeGone)
{
    startWork();
    // 2400 of 3000 seconds are gone, so 600 are left: 10:00 on the digits and 600 / 3000 = 20 per
    // cent of the ring.
    run(2400);
    ASSERT_EQ(manager->state(), State::running);
    EXPECT_EQ(digits(work()), QStringLiteral("10:00"));
    EXPECT_NEAR(ring(work()), 20, 0.01);

    // The 2400 seconds gone are taken from the new length: 3600 - 2400 = 1200, or 20:00 and a
    // third of the ring. Keeping the share of the ring instead would give 12:00, and starting over
    // would give 60:00.
    manager->applyDuration(3600, Mode::Work);
    EXPECT_EQ(work().duration(), 3600);
    EXPECT_EQ(digits(work()), QStringLiteral("20:00"));
    EXPECT_NEAR(ring(work()), 100.0 / 3, 0.01);

    // The other kind's length only changes its own full circle.
    manager->applyDuration(900, Mode::Break);
    EXPECT_EQ(digits(rest()), QStringLiteral("15:00"));
    EXPECT_DOUBLE_EQ(ring(rest()), 100);
}

TEST_F(WorkBreakCirclesTest, EachTickCountsTheCircleDown)
{
    startWork();
    run(61);
    // 3000 - 61 = 2939 seconds, which is 48 minutes and 59 seconds. Dividing 2939 by 30 gives the
    // same rest in per cent of 3000.
    EXPECT_EQ(digits(work()), QStringLiteral("48:59"));
    EXPECT_NEAR(ring(work()), 2939.0 / 30, 0.01);
    EXPECT_EQ(work().tavrinWorkState(), State::running);
}

TEST_F(WorkBreakCirclesTest, TheModeButtonDuringRunningWorkEndsItAndStartsABreakOnTheSameTask)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    startWork();
    run(120);
    // Taken before the click, because currentRun stands for the break's run afterwards and the
    // ended work run could not be reached through it.
    const auto workRun = session().currentRun;
    ASSERT_TRUE(workRun);

    // The break circle's mode button is the one that is off.
    QTest::mouseClick(rest().modeButton(), Qt::LeftButton);
    loop().drain();
    run(2);
    EXPECT_EQ(session().mode, Mode::Break);
    EXPECT_FALSE(workRun->isRunning());
    // The second of tolerance covers the half second that startWork() adds to the 120.
    EXPECT_NEAR(workRun->duration(), 120, 1);
    ASSERT_TRUE(session().currentRun);
    EXPECT_EQ(session().currentRun->task(), task);
    EXPECT_EQ(session().currentRun->mode(), Mode::Break);
    EXPECT_EQ(manager->state(), State::running);
    EXPECT_EQ(rest().state(), Qt::Checked);
    EXPECT_EQ(work().state(), Qt::Unchecked);
    EXPECT_EQ(rest().duration(), 600);
}

TEST_F(WorkBreakCirclesTest, TheModeButtonWhileIdleOnlySwapsTheCircles)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(rest().modeButton(), Qt::LeftButton);
    loop().advance(1);
    EXPECT_EQ(session().mode, Mode::Break);
    EXPECT_EQ(rest().state(), Qt::Checked);
    EXPECT_EQ(work().state(), Qt::Unchecked);
    // The switch changes the mode but starts nothing: there is no current run, the engine stays
    // idle and the task gets no run.
    EXPECT_FALSE(session().currentRun);
    EXPECT_EQ(manager->state(), State::idle);
    EXPECT_TRUE(task->runs().empty());

    // Clicking the mode button of the circle that is on does nothing.
    QTest::mouseClick(rest().modeButton(), Qt::LeftButton);
    loop().advance(1);
    EXPECT_EQ(session().mode, Mode::Break);

    // Sent without a sender, the command switches to the other mode, here from the break back to
    // work. A click on the circle that is on leaves the mode alone.
    EXPECT_TRUE(send(QStringLiteral("modeButtonPressed:")));
    loop().drain();
    EXPECT_EQ(session().mode, Mode::Work);
    EXPECT_EQ(work().state(), Qt::Checked);
}

TEST_F(WorkBreakCirclesTest, ResetSessionsPutsTheCountToZeroAndTheWorkCircleBackToFull)
{
    startWork();
    run(100);
    // Set by hand, since no session has been completed after 100 of 3000 seconds. Without it the
    // check for zero would prove nothing.
    set->sessionsCompleted = 3;
    ASSERT_TRUE(enabled(QStringLiteral("resetSessions:")));
    std::vector<std::string> seen;
    // Watching begins after the start, so the start's own events are not in the list. The exact
    // comparison below then shows that the reset sends one session event and no second one.
    const Observation watch = manager->observeEvents([&](const TavrinManager::Event& e) {
        if (const auto* s = e.sessionEvent())
            seen.push_back(s->name());
    });
    EXPECT_TRUE(send(QStringLiteral("resetSessions:")));
    EXPECT_EQ(set->sessionsCompleted, 0);
    EXPECT_EQ(seen, std::vector<std::string> { "resetCompleted" });
    EXPECT_EQ(digits(work()), QStringLiteral("50:00"));
    EXPECT_DOUBLE_EQ(ring(work()), 100);
}

// Stop and reset act on an engine under way; while it is idle they are greyed and do nothing.
TEST_F(WorkBreakCirclesTest, StopAndResetAreGreyedWhileTheEngineIsIdle)
{
    set->sessionsCompleted = 3;
    for (const char* command : { "stopSession:", "resetSessions:", "pauseSession:" }) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(enabled(QString::fromLatin1(command)));
        // A greyed command is refused when sent as well, so send() reports false although the
        // circles know the command.
        EXPECT_FALSE(send(QString::fromLatin1(command)));
    }
    EXPECT_EQ(set->sessionsCompleted, 3);
    // Either outcome will do: no work object at all, or one that has no timer duty.
    EXPECT_FALSE(manager->existingTavrinWork() && manager->existingTavrinWork()->hasTimerDuty());
    EXPECT_TRUE(enabled(QStringLiteral("modeButtonPressed:")));

    startWork();
    run(3);
    EXPECT_TRUE(enabled(QStringLiteral("stopSession:")));
    EXPECT_TRUE(enabled(QStringLiteral("resetSessions:")));
    EXPECT_TRUE(enabled(QStringLiteral("pauseSession:")));
}

TEST_F(WorkBreakCirclesTest, PauseSessionPausesWithinASecondAndStopSessionEndsTheSession)
{
    startWork();
    run(100);
    EXPECT_TRUE(send(QStringLiteral("pauseSession:")));
    // A pause is not immediate but waits for the running second to end, so the clock moves a
    // little more than one second.
    loop().advance(1.1);
    loop().drain();
    EXPECT_EQ(manager->state(), State::paused);
    EXPECT_EQ(work().tavrinWorkState(), State::paused);
    EXPECT_FALSE(session().currentRun);
    // Pausing closes the current run and leaves it with the task, so the 100 seconds are kept as
    // one run.
    ASSERT_EQ(task->runs().size(), 1u);

    EXPECT_TRUE(send(QStringLiteral("stopSession:")));
    loop().drain();
    EXPECT_EQ(manager->state(), State::idle);
    EXPECT_EQ(work().tavrinWorkState(), State::idle);
    EXPECT_EQ(digits(work()), QStringLiteral("50:00"));
    EXPECT_DOUBLE_EQ(ring(work()), 100);
}

TEST_F(WorkBreakCirclesTest, DuringWorkTheHeaderRisesASecondATickFromTheTasksWorkedTime)
{
    addRun(task, 600);
    startWork();
    // Drops what the start sent. The five ticks then add one second each to the 600 already
    // worked, giving 601 to 605.
    header.clear();
    run(5);
    EXPECT_EQ(header, (std::vector<double> { 601, 602, 603, 604, 605 }));
}

TEST_F(WorkBreakCirclesTest, ATickDoesNotRecountTheTasksRuns)
{
    addRun(task, 600);
    startWork();
    run(2);
    // A run the cache does not know about: a tick that summed the runs would count it.
    addRun(task, 1000, Mode::Work, 7200);
    // Two ticks have brought the header to 602, so the third must give 603. Summing the runs again
    // would add the 1000 seconds just put in.
    header.clear();
    run(1);
    EXPECT_EQ(header, std::vector<double> { 603 });
}

TEST_F(WorkBreakCirclesTest, DuringABreakTheHeaderStays)
{
    addRun(task, 600);
    manager->startBreak(task);
    loop().advance(0.5);
    header.clear();
    run(5);
    EXPECT_TRUE(header.empty());
    EXPECT_EQ(rest().state(), Qt::Checked);
    // 600 - 5 = 595 seconds, or 9:55. The break counts down in its circle even though the header
    // receives nothing.
    EXPECT_EQ(digits(rest()), QStringLiteral("09:55"));
}

TEST_F(WorkBreakCirclesTest, ACircleThatDoesNotPulseOnlyTakesTheState)
{
    // Only the work circle's pulse is turned off. Its state must still follow the engine, while
    // its animation loop stays at rest.
    work().setPulse(false);
    startWork();
    run(10);
    EXPECT_EQ(work().tavrinWorkState(), State::running);
    EXPECT_FALSE(work().runningTimeSliceEditor().animationLoop().isAnimating());
}

} // namespace
