/*
 * Checks where a quit request leads: straight to the end, into a wait for a stopped session's
 * completion, or back to the running program after a failed save. SetUp() launches the app, and a
 * test then prepares the context and the engine before it calls requestQuit(). Answers to alerts
 * are queued before that call, because the alerts come up and are answered while the quit runs.
 * With the engine running, the delegate holds the completion, so the quit goes on to its save when
 * the test calls complete() or when the pump returns without it.
 */
#include "test_ApplicationLaunchSupport.h"

#include "platform/Localization.h"
#include "store/Settings.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinWork.h"

#include <QDir>

#include <csignal>

namespace {

// Stands in for the session control: keeps the stop's completion until the test records the
// run and calls it.
class DeferringDelegate : public TavrinWorkDelegate {
public:
    void workStateDidChange(TavrinWork&) override { }
    void workDidTick(TavrinWork&, double, double) override { }
    void workDidStop(TavrinWork&, std::function<void()> completion) override
    {
        ++stops;
        // Kept instead of called, which is what leaves the quit pending between requestQuit() and
        // complete().
        pending = std::move(completion);
    }
    void complete()
    {
        // Runs before the completion, so a run created here is already in the context when the
        // quit goes on to save.
        if (onStop)
            onStop();
        auto c = std::move(pending);
        // A moved-from std::function may hold anything, so it is emptied explicitly. A second
        // complete() then finds nothing to call.
        pending = {};
        if (c)
            c();
    }
    std::function<void()> pending;
    std::function<void()> onStop;
    int stops = 0;
};

const QString quitAnywayMessage
    = QStringLiteral("Could not save changes while quitting. Quit anyway?");

} // namespace

class QuitTest : public AppTest {
protected:
    void SetUp() override
    {
        Settings::setSuggestBreakActivities(true);
        launch();
    }
    std::shared_ptr<TavrinTask> addTask(const QString& name)
    {
        auto task = TavrinTask::create(context());
        task->setName(name);
        return task;
    }
    // The engine counting down a work session, its stop reported to `delegate`.
    std::shared_ptr<TavrinWork> runningEngine(const std::shared_ptr<DeferringDelegate>& delegate)
    {
        auto work = TavrinManager::shared().tavrinWork();
        // Set before the engine runs, so a stop from the running state reaches the test's
        // delegate.
        work->setDelegate(delegate);
        // Setting the state directly gives an engine in mid-session without an active task.
        work->setState(TavrinWork::State::running);
        return work;
    }
    QStringList backups() const
    {
        // A directory that does not exist gives an empty list, so this also works before the first
        // copy is made.
        return QDir(app->backupsDirectory()).entryList({ QStringLiteral("*.sqlite") }, QDir::Files);
    }
};

TEST_F(QuitTest, AnIdleQuitWithNothingChangedEndsAtOnce)
{
    quit.requestQuit(QuitReason::Command);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.exitCode(), 0);
    EXPECT_TRUE(presenter.alerts().empty());
    // With no changes to save, no dated copy is made either.
    EXPECT_TRUE(backups().isEmpty());
    // The timer settings are written on the way out.
    EXPECT_TRUE(UserDefaults::standard().contains(Settings::Key::tavrinSet));
}

TEST_F(QuitTest, AnIdleQuitSavesThePendingChanges)
{
    addTask(QStringLiteral("pending"));
    quit.requestQuit(QuitReason::Command);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(storedTasks(), 1);
}

TEST_F(QuitTest, AFailedSaveShowsTheErrorThenAsksAndCancelKeepsTheChanges)
{
    refuseSaves();
    auto task = addTask(QStringLiteral("kept"));
    // The answers are used in the order the alerts appear: "ok" closes the save error, "cancel"
    // answers the quit question.
    presenter.answerAlert(QStringLiteral("ok"));
    presenter.answerAlert(QStringLiteral("cancel"));

    quit.requestQuit(QuitReason::Command);
    EXPECT_FALSE(quit.isFinished());
    // The cancelled request must not stay pending, or the quit at the end of this test would be
    // ignored as a repeated one.
    EXPECT_FALSE(quit.isQuitting());
    // Asserted, because the checks below index into the list.
    ASSERT_EQ(presenter.alerts().size(), 2u);
    EXPECT_TRUE(
        presenter.alerts()[0].request.messageText.contains(QStringLiteral("refused for the test")));
    EXPECT_EQ(presenter.alerts()[1].request.messageText, quitAnywayMessage);
    EXPECT_EQ(presenter.alerts()[1].request.informativeText,
        QStringLiteral(
            "Quitting now will lose any changes you have made since the last successful save"));
    EXPECT_EQ(presenter.alerts()[1].request.buttons.size(), 2u);

    // Nothing was rolled back or reset: the task is there and a later save writes it.
    EXPECT_TRUE(context().hasChanges());
    EXPECT_FALSE(task->isDeleted());
    EXPECT_EQ(task->name(), QStringLiteral("kept"));
    allowSaves();
    EXPECT_TRUE(app->saveContext().ok);
    EXPECT_EQ(storedTasks(), 1);

    // And the next quit goes through.
    quit.requestQuit(QuitReason::Command);
    EXPECT_TRUE(quit.isFinished());
}

TEST_F(QuitTest, QuitAnywayEndsTheProgram)
{
    refuseSaves();
    addTask(QStringLiteral("lost"));
    presenter.answerAlert(QStringLiteral("ok"));
    presenter.answerAlert(QStringLiteral("quitAnyway"));
    quit.requestQuit(QuitReason::Command);
    EXPECT_TRUE(quit.isFinished());
    // The exit code is 0 although the task was never written: leaving by choice is not an error.
    EXPECT_EQ(quit.exitCode(), 0);
    EXPECT_EQ(presenter.alerts().size(), 2u);
}

TEST_F(QuitTest, AQuitThatCannotAskSkipsTheAlertsAndLogsTheFailure)
{
    for (QuitReason reason : { QuitReason::Signal, QuitReason::Logout, QuitReason::Shutdown }) {
        // The round before ended with a finished quit, which has to be cleared before the next
        // request.
        quit.reset();
        refuseSaves();
        addTask(QStringLiteral("unsaved"));
        ScopedLogCapture log;
        // Only the signal case carries a number; the other reasons pass 0.
        quit.requestQuit(QuitRequest { reason, reason == QuitReason::Signal ? SIGTERM : 0 });
        EXPECT_TRUE(quit.isFinished());
        EXPECT_EQ(quit.exitCode(), 0);
        EXPECT_TRUE(presenter.alerts().empty());
        EXPECT_TRUE(log.contains(QStringLiteral("Error during save: ")));
        EXPECT_TRUE(log.contains(QStringLiteral("with unsaved changes")));
        allowSaves();
        // Drops this round's unsaved task, so the next round starts with a context that has no
        // changes.
        context().rollback();
    }
}

TEST_F(QuitTest, PowerOffTakesTheSameWayOut)
{
    addTask(QStringLiteral("saved at shutdown"));
    events.simulateWillPowerOff();
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(storedTasks(), 1);
}

TEST_F(QuitTest, AQuitWhileASessionRunsWaitsForTheRunToBeRecorded)
{
    auto delegate = std::make_shared<DeferringDelegate>();
    auto work = runningEngine(delegate);
    auto task = addTask(QStringLiteral("working"));
    // Stores the task first, so the run added by onStop is the change that the quit has to save.
    ASSERT_TRUE(app->saveContext().ok);
    // Counted after the save above, so a copy made by that save is not taken for the quit's own.
    const int copiesBefore = backups().size();
    delegate->onStop = [&] {
        // The session control closes the run it recorded.
        auto run = TavrinRun::create(context(), Mode::Work);
        // A closed run of 70 seconds, ending at the moment complete() is called.
        run->setStartDate(clock.loop.now() - 70);
        run->setEnd(clock.loop.now());
        run->setTask(task);
    };

    quit.requestQuit(QuitReason::Command);
    // The engine stops inside requestQuit(); only the end of the quit waits for the completion.
    EXPECT_EQ(work->state(), TavrinWork::State::idle);
    EXPECT_EQ(delegate->stops, 1);
    EXPECT_FALSE(quit.isFinished());
    EXPECT_TRUE(quit.isQuitting());
    // A second Quit meanwhile changes nothing.
    quit.requestQuit(QuitReason::Command);
    EXPECT_EQ(delegate->stops, 1);

    // onStop reads the clock when it runs, so the recorded run ends one second after the quit was
    // asked for.
    clock.loop.advance(1);
    delegate->complete();
    EXPECT_TRUE(quit.isFinished());
    EXPECT_FALSE(context().hasChanges());
    // Saved with a dated copy first.
    EXPECT_EQ(backups().size(), copiesBefore + 1);
}

TEST_F(QuitTest, ADeferredQuitWhoseSaveFailsCanBeCancelledWithTheEngineIdle)
{
    auto delegate = std::make_shared<DeferringDelegate>();
    auto work = runningEngine(delegate);
    refuseSaves();
    auto task = addTask(QStringLiteral("kept"));
    presenter.answerAlert(QStringLiteral("ok"));
    presenter.answerAlert(QStringLiteral("cancel"));
    quit.requestQuit(QuitReason::Command);
    // The save is tried in here, so both alerts are shown and answered before complete() returns.
    delegate->complete();
    EXPECT_FALSE(quit.isFinished());
    EXPECT_FALSE(quit.isQuitting());
    EXPECT_EQ(work->state(), TavrinWork::State::idle);
    EXPECT_FALSE(task->isDeleted());
    EXPECT_TRUE(context().hasChanges());
    ASSERT_EQ(presenter.alerts().size(), 2u);
    EXPECT_EQ(presenter.alerts()[1].request.messageText, quitAnywayMessage);
}

TEST_F(QuitTest, AQuitByPausedOrIdleEngineIsNotDeferred)
{
    auto delegate = std::make_shared<DeferringDelegate>();
    auto work = runningEngine(delegate);
    // A paused engine has no countdown to stop: the delegate hears nothing and the quit finishes
    // within the request.
    work->setState(TavrinWork::State::paused);
    quit.requestQuit(QuitReason::Command);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(delegate->stops, 0);
}

TEST_F(QuitTest, LogoutRunsTheDeferredQuitBeforeReturning)
{
    auto delegate = std::make_shared<DeferringDelegate>();
    runningEngine(delegate);
    int pumped = 0;
    // Takes the place of the wait that a logout makes before it returns. `done` tells the wait
    // when it may end.
    app->setPumpForTesting([&](const std::function<bool()>& done) {
        ++pumped;
        delegate->complete();
        // Has to hold directly after the completion, with no further turn of the event loop.
        EXPECT_TRUE(done());
    });
    quit.requestQuit(QuitReason::Logout);
    EXPECT_EQ(pumped, 1);
    EXPECT_TRUE(quit.isFinished());
}

TEST_F(QuitTest, LogoutGivesUpWaitingForARunThatIsNotRecordedInTime)
{
    auto delegate = std::make_shared<DeferringDelegate>();
    runningEngine(delegate);
    addTask(QStringLiteral("saved anyway"));
    // Returns without completing the stop, as a wait does when its time runs out.
    app->setPumpForTesting([](const std::function<bool()>&) {});
    ScopedLogCapture log;
    quit.requestQuit(QuitReason::Shutdown);
    EXPECT_TRUE(quit.isFinished());
    EXPECT_TRUE(log.contains(QStringLiteral("could not be recorded before shutdown")));
    // The run is given up, but the other pending changes are still saved.
    EXPECT_EQ(storedTasks(), 1);
    // A late completion does nothing more.
    delegate->complete();
}
