// What a crash, a kill or a termination signal leaves in the store: each case runs in a child
// process (this executable again, see ChildProcess.h) on a store folder of the test's own.
#include "store/TavrinManager.h"

#include "ChildProcess.h"
#include "LifecycleTestSupport.h"

#include "platform/PersistentStore.h"
#include "store/FatalSignals.h"
#include "store/Settings.h"
#include "timer/TavrinSet.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>

namespace {

// Where the child's virtual clock starts. The parent works out the ends it expects from the same
// value: childStart + 45 for a run cut off after 45 s.
constexpr Date childStart = 1'700'000'000.0;
// Suite and test name of the child's test as GoogleTest filters them; it has to match the TEST
// below.
const std::string childTest = "LifecycleChild.DISABLED_Run";

// pause returns once a signal handler has returned, so the loop goes back to waiting; nothing but
// the end of the process leads out.
[[noreturn]] void waitForTheEnd()
{
    for (;;)
        pause();
}

// --- the child's side -------------------------------------------------------------------------

// Disabled, so that a run of the suite neither runs nor reports it; the parent asks for it.
TEST(LifecycleChild, DISABLED_Run)
{
    const QString scenario = childScenario();
    if (scenario.isEmpty())
        GTEST_SKIP() << "plays a scenario only when started by another test";

    ScopedVirtualLoop clock { childStart };
    ScopedDefaults defaults;
    ScopedAppStore store(childFolder());
    Settings::setMinimumRunTime(60);
    TavrinManager& manager = TavrinManager::shared();
    ObjectContext& context = store.context();
    TavrinSession& session = *manager.tavrinSet()->session;

    auto task = TavrinTask::create(context);
    task->setName(QStringLiteral("Book"));
    // Saved before the scenario starts, so Book is in the store even when the later save is given
    // up.
    ASSERT_TRUE(context.save());

    if (scenario == QLatin1String("record")) {
        session.startRun(task);
        // Nothing is saved by this test after the start of the run: what the parent finds after
        // the kill comes from the manager's own saves along these 150 s.
        clock.loop.advanceInSteps(150, 1);
        signalReady();
        waitForTheEnd();
    }

    // Every other scenario: a run being recorded for 45 s and an edit made since the last save.
    session.startRun(task);
    // Shorter than the minimum run time of 60 set above, yet the parent expects the run to be in
    // the store.
    clock.loop.advance(45);
    // The mark the parent looks for: stored if the pending changes were saved at the signal,
    // missing if the save was given up.
    TavrinTask::create(context)->setName(QStringLiteral("Unsaved"));

    // Declared outside the branches, so that the observer added in one of them is still there when
    // the signal comes.
    Observation trap;
    if (scenario == QLatin1String("raiseInSave")) {
        // The notification is posted by the save made in answer to the parent's signal, so this
        // second SIGSEGV strikes while the first is still being handled.
        trap = NotificationCenter::defaultCenter().addObserver(ObjectContext::didSaveNotification,
            nullptr, [](const Notification&) { raise(SIGSEGV); });
    } else if (scenario == QLatin1String("faultInSave")) {
        // The same moment, but the fault comes from an instruction: the variable is not set, so
        // the call gives 0 and the write goes to address 0. A handler that simply returned would
        // run the same write again.
        trap = NotificationCenter::defaultCenter().addObserver(
            ObjectContext::didSaveNotification, nullptr, [](const Notification&) {
                // A real invalid write, which the compiler cannot see coming.
                auto* p = reinterpret_cast<volatile int*>(
                    std::uintptr_t(qEnvironmentVariableIntValue("VELMORA_NO_SUCH_VARIABLE")));
                *p = 1;
            });
    } else if (scenario == QLatin1String("hangInSave")) {
        trap = NotificationCenter::defaultCenter().addObserver(
            ObjectContext::didSaveNotification, nullptr, [](const Notification&) {
                // The save never returns, so the process can end only by something that interrupts
                // this wait.
                for (;;)
                    pause();
            });
    } else if (scenario == QLatin1String("storeBusy")) {
        // Begun on the store's own connection and left open, so a save at the signal would find
        // itself inside a transaction.
        ASSERT_TRUE(
            store.container().store()->database().executeScript(QStringLiteral("BEGIN IMMEDIATE")));
    } else if (scenario == QLatin1String("notReady")) {
        // Plays a signal that comes before the manager is fully made.
        FatalSignals::setReady(false);
    } else if (scenario == QLatin1String("terminate")) {
        signalReady();
        // Waits in Qt's event loop instead of pause: the signal has to make exec return 0, after
        // which the test ends in the usual way. A failed check here would turn the child's exit
        // status into 1, which the parent sees.
        EXPECT_EQ(QCoreApplication::exec(), 0);
        return;
    }
    // The scenario "unsaved" has no branch of its own and comes here with just the open run and
    // the unsaved task.
    signalReady();
    waitForTheEnd();
}

// --- the parent's side ------------------------------------------------------------------------

class CrashRecoveryTest : public ::testing::Test {
protected:
    // This process starts without a manager, so that a test which asks for the shared one gets it
    // made over the store the child left.
    void SetUp() override { TavrinManager::replaceShared(nullptr); }
    void TearDown() override { TavrinManager::replaceShared(nullptr); }

    QString storePath() const
    {
        return QDir(dir.path()).filePath(QStringLiteral("Velmora.sqlite"));
    }

    // Starts the child, waits until it is ready, sends `signalNumber` and waits for its end.
    std::optional<int> runChild(
        const QString& scenario, int signalNumber, double* seconds = nullptr)
    {
        ChildProcess child(childTest, scenario, dir.path());
        EXPECT_TRUE(child.started());
        // A signal sent any earlier could hit the child before its manager, its run or its
        // observer exists, and the test would show something else.
        if (!child.waitReady(60)) {
            ADD_FAILURE() << "the child did not get ready: " << describeStatus(child.waitExit(0));
            return std::nullopt;
        }
        // Timed from the sending, so the child's start and the wait for it do not count against
        // the limits the tests set.
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(child.send(signalNumber));
        const auto status = child.waitExit(10);
        if (seconds)
            *seconds
                = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        return status;
    }

    QTemporaryDir dir;
};

TEST_F(CrashRecoveryTest, AKilledRecordingCostsAtMostTheLastMinute)
{
    // SIGKILL cannot be caught, so no handler gets to save anything.
    const auto status = runChild(QStringLiteral("record"), SIGKILL);
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << describeStatus(status);

    // The dead process left its run marked running, with the last autosave as its end.
    auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].isRunning);

    // The next launch.
    ScopedVirtualLoop clock { childStart + 3600 };
    ScopedDefaults defaults;
    ScopedAppStore store(dir.path());
    // Making the manager is what closes the run left behind. The file is read again afterwards, so
    // the repair has to be saved and not just made in memory.
    TavrinManager::shared();

    stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].isRunning);
    const double length = stored[0].endDate - stored[0].startDate;
    // At least 60 shows that an autosave reached the file, and 150 is all that the child recorded.
    // A run closed at the time of this launch would be 3600 s long.
    EXPECT_GE(length, 60);
    EXPECT_LE(length, 150);

    const auto tasks = TavrinTask::fetchAll(store.context());
    ASSERT_EQ(tasks.size(), 1u);
    const double worked = tasks[0]->workedTime();
    EXPECT_DOUBLE_EQ(worked, length);
    // A run still taken as running would grow with the clock; a day makes that plain.
    clock.loop.advance(86400);
    EXPECT_DOUBLE_EQ(tasks[0]->workedTime(), worked) << "worked time stops growing";
}

struct FatalCase {
    std::string name;
    int signalNumber;
};
// GoogleTest finds this through the argument's namespace and prints the name instead of the bytes
// of the struct.
void PrintTo(const FatalCase& c, std::ostream* os)
{
    *os << c.name;
}

class FatalSignalSave : public CrashRecoveryTest,
                        public ::testing::WithParamInterface<FatalCase> { };

TEST_P(FatalSignalSave, SavesThePendingChangeAndEndsWithStatus1)
{
    double seconds = 0;
    const auto status = runChild(QStringLiteral("unsaved"), GetParam().signalNumber, &seconds);
    // WIFEXITED tells an exit by the process itself from a death by the signal: the handler has to
    // end the process with status 1.
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << describeStatus(status);
    EXPECT_LT(seconds, 3.0);

    // Unsaved was never saved by the child's test, so its row shows that the save at the signal
    // went through.
    EXPECT_EQ(storedTaskNames(storePath()),
        (QStringList { QStringLiteral("Book"), QStringLiteral("Unsaved") }));
    const auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].endDate, childStart + 45) << "the recording run ends at the crash";
}

// The last argument names each case after its signal, so a failure shows which one it was.
// GoogleTest wants such names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachSignal, FatalSignalSave,
    ::testing::Values(FatalCase { "SIGABRT", SIGABRT }, FatalCase { "SIGILL", SIGILL },
        FatalCase { "SIGSEGV", SIGSEGV }, FatalCase { "SIGFPE", SIGFPE },
        FatalCase { "SIGBUS", SIGBUS }, FatalCase { "SIGPIPE", SIGPIPE }),
    [](const auto& info) { return info.param.name; });

struct GiveUpCase {
    std::string name;
    QString scenario;
};
void PrintTo(const GiveUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class FaultInsideTheHandler : public CrashRecoveryTest,
                              public ::testing::WithParamInterface<GiveUpCase> { };

TEST_P(FaultInsideTheHandler, StillEndsWithStatus1)
{
    double seconds = 0;
    // The sent SIGSEGV starts the handling and the scenario's observer faults again inside its
    // save; neither a death by signal nor an endless round of faults may follow.
    const auto status = runChild(GetParam().scenario, SIGSEGV, &seconds);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << describeStatus(status);
    EXPECT_LT(seconds, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FaultInsideTheHandler,
    ::testing::Values(GiveUpCase { "RaisedSIGSEGV", QStringLiteral("raiseInSave") },
        GiveUpCase { "InvalidWrite", QStringLiteral("faultInSave") }),
    [](const auto& info) { return info.param.name; });

TEST_F(CrashRecoveryTest, AHangInsideTheHandlerEndsByTheAlarm)
{
    double seconds = 0;
    // The save hangs for good, so an end within the limit has to come from the alarm.
    const auto status = runChild(QStringLiteral("hangInSave"), SIGBUS, &seconds);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << describeStatus(status);
    EXPECT_LT(seconds, 3.0);
}

class FatalSignalGivesUp : public CrashRecoveryTest,
                           public ::testing::WithParamInterface<GiveUpCase> { };

TEST_P(FatalSignalGivesUp, EndsAtOnceWithoutTouchingTheStore)
{
    double seconds = 0;
    const auto status = runChild(GetParam().scenario, SIGSEGV, &seconds);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << describeStatus(status);
    EXPECT_LT(seconds, 1.0) << "no alarm to wait for";
    // Book was saved before the scenario began. The transaction left open by storeBusy ends with
    // the process and does not stand in the way of this read.
    EXPECT_EQ(storedTaskNames(storePath()), QStringList { QStringLiteral("Book") });
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalSignalGivesUp,
    ::testing::Values(GiveUpCase { "StoreInsideATransaction", QStringLiteral("storeBusy") },
        GiveUpCase { "ManagerNotFullyMade", QStringLiteral("notReady") }),
    [](const auto& info) { return info.param.name; });

class TerminationSignal : public CrashRecoveryTest,
                          public ::testing::WithParamInterface<FatalCase> { };

TEST_P(TerminationSignal, SavesAndExitsCleanly)
{
    const auto status = runChild(QStringLiteral("terminate"), GetParam().signalNumber);
    // Unlike the fatal signals, these end with status 0, through the event loop and the normal end
    // of the child's test, with the same changes saved.
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << describeStatus(status);
    EXPECT_EQ(storedTaskNames(storePath()),
        (QStringList { QStringLiteral("Book"), QStringLiteral("Unsaved") }));
    const auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].endDate, childStart + 45);
}

INSTANTIATE_TEST_SUITE_P(EachSignal, TerminationSignal,
    ::testing::Values(FatalCase { "SIGTERM", SIGTERM }, FatalCase { "SIGINT", SIGINT },
        FatalCase { "SIGHUP", SIGHUP }),
    [](const auto& info) { return info.param.name; });

} // namespace
