#include "test_ApplicationLaunchSupport.h"

#include "VirtualLoop.h"
#include "desktop/ActionRouter.h"
#include "store/TavrinTask.h"
#include "timer/TavrinWork.h"

#include "StoredRuns.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>
#include <ostream>
#include <vector>

// The quit while a work session counts down, through the real session control: the engine
// stops, the manager records (or drops) the run on a later turn, and only then does the quit
// save with a dated copy and end the loop.

namespace {

struct QuitCase {
    const char* name;
    double secondsIn;
    QuitReason reason;
    // The work run the store should hold afterwards, if any (minimumRunTime is 60).
    bool keepsRun;
};

std::ostream& operator<<(std::ostream& os, const QuitCase& c)
{
    return os << c.name;
}

} // namespace

class QuitDuringSessionTest : public AppTest, public ::testing::WithParamInterface<QuitCase> {
protected:
    void SetUp() override { launch(); }

    QStringList backups() const
    {
        return QDir(app->backupsDirectory()).entryList({ QStringLiteral("*.sqlite") }, QDir::Files);
    }
    // The Quit command as the menu sends it, or a real SIGTERM through the router's pipe.
    void requestQuit(QuitReason reason)
    {
        if (reason == QuitReason::Command) {
            ASSERT_TRUE(app->router().send(QStringLiteral("terminate:")));
            return;
        }
        ASSERT_TRUE(quit.installTerminationSignals());
        ASSERT_EQ(::raise(SIGTERM), 0);
        QDeadlineTimer deadline(2000);
        while (!quit.isQuitting() && !quit.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(quit.isQuitting() || quit.isFinished()) << "SIGTERM never reached the router";
    }
};

TEST_P(QuitDuringSessionTest, TheQuitWaitsForTheRunThenSavesItWithADatedCopy)
{
    const QuitCase& c = GetParam();
    TavrinManager& manager = TavrinManager::shared();
    const std::shared_ptr<TavrinTask> task = manager.newTask();
    ASSERT_TRUE(task);
    ASSERT_TRUE(app->saveContext().ok);
    const int copiesBefore = backups().size();

    manager.startWork(task);
    // The run opens after the start's half-second delay.
    clock.loop.advance(0.5);
    const std::shared_ptr<TavrinWork> work = manager.existingTavrinWork();
    ASSERT_TRUE(work);
    ASSERT_EQ(work->state(), TavrinWork::State::running);
    const Date sessionStart = clock.loop.now();
    clock.loop.advanceInSteps(c.secondsIn, 1.0);
    ASSERT_EQ(work->state(), TavrinWork::State::running);

    requestQuit(c.reason);
    if (HasFatalFailure())
        return;
    // The engine has stopped, but the run is recorded only on the next turn: the quit waits.
    EXPECT_EQ(work->state(), TavrinWork::State::idle);
    EXPECT_FALSE(quit.isFinished());
    EXPECT_TRUE(quit.isQuitting());
    EXPECT_EQ(backups().size(), copiesBefore);

    clock.loop.drain();
    EXPECT_TRUE(quit.isFinished());
    EXPECT_EQ(quit.exitCode(), std::optional<int>(0));
    EXPECT_FALSE(context().hasChanges());

    const std::vector<StoredRun> runs = storedRuns(storePath());
    if (c.keepsRun) {
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_FALSE(runs[0].isRunning);
        EXPECT_EQ(runs[0].kind, QStringLiteral("work"));
        EXPECT_NEAR(runs[0].startDate, sessionStart, 1.0);
        EXPECT_NEAR(runs[0].endDate - runs[0].startDate, c.secondsIn, 1.0);
    } else {
        EXPECT_TRUE(runs.empty());
    }
    EXPECT_EQ(backups().size(), copiesBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitDuringSessionTest,
    ::testing::Values(QuitCase { "CommandAt70s", 70, QuitReason::Command, true },
        QuitCase { "SigtermAt70s", 70, QuitReason::Signal, true },
        QuitCase { "CommandAt30s", 30, QuitReason::Command, false },
        QuitCase { "SigtermAt30s", 30, QuitReason::Signal, false }),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });
