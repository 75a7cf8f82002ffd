/*
 * Checks how a TavrinSession opens, takes up and closes the runs of a task, and what of that
 * reaches the store. Two tables drive startRun() and stopRun() through their limits, and single
 * tests cover the setter between them, a save that fails and a run without a context. Time passes
 * only when a test advances the virtual clock, so ends and lengths can be compared exactly. Many
 * checks are made twice, on the object in the context and on the rows read back from the file,
 * because a change that was never saved would pass the first alone.
 */
#include "timer/TavrinSession.h"

#include "../store/LifecycleTestSupport.h"

#include "platform/PersistentStore.h"
#include "store/Settings.h"
#include "timer/SessionDurations.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class SessionRunsTest : public LifecycleTest {
protected:
    // The stop table is built on this minimum of 60 s, so a change here shifts its limits.
    void SetUp() override { Settings::setMinimumRunTime(60); }

    TavrinSession session;
};

// --- startRun -------------------------------------------------------------------------------

struct StartCase {
    // The defaults describe a run that is resumed: work of the same description that ended 100 s
    // ago. A case sets only what differs from that.
    std::string name;
    Mode mode = Mode::Work;
    // The last run: ended `endedAgo` seconds before now after lasting `lasted` seconds.
    bool hasRun = true;
    double endedAgo = 100;
    double lasted = 1200;
    std::optional<QString> kind = QStringLiteral("work");
    std::optional<QString> runDescription = QStringLiteral("Chapter 3");
    std::optional<QString> taskDescription = QStringLiteral("Chapter 3");
    bool leftRunning = false;
    bool resumed = true;
};
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class StartRunTable : public SessionRunsTest, public ::testing::WithParamInterface<StartCase> { };

// The four tests are the gap since the last end, the length the run could reach, its kind and its
// description. A single failure is enough for a new run.
TEST_P(StartRunTable, ResumesOnlyWhenAllFourTestsPass)
{
    const StartCase& c = GetParam();
    // Both lengths are set for every case, so the window has to follow the mode: a twentieth of
    // 3000 s is 150 s for work, a twentieth of 600 s is 30 s for a break.
    session.workDuration = 3000;
    session.breakDuration = 600;
    session.mode = c.mode;
    auto task = makeTask(QStringLiteral("Book"), c.taskDescription);
    std::shared_ptr<TavrinRun> last;
    const Date lastEnd = t() - c.endedAgo;
    if (c.hasRun) {
        last = makeRun(task, lastEnd - c.lasted, lastEnd, c.kind, c.runDescription);
        // Set after the run is made, to imitate a run that nobody closed.
        last->setIsRunning(c.leftRunning);
    }
    save();

    session.startRun(task);

    const auto& current = session.currentRun;
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isRunning());
    EXPECT_FALSE(context().hasChanges()) << "the started run is saved";
    if (c.resumed) {
        EXPECT_EQ(current, last);
        EXPECT_EQ(current->startDate(), lastEnd - c.lasted) << "a resumed run keeps its start";
        EXPECT_EQ(task->sessions().size(), 1u);
    } else {
        EXPECT_NE(current, last);
        EXPECT_EQ(current->startDate(), t());
        // A new run starts with length zero, its end equal to its start.
        EXPECT_EQ(current->endDate(), t());
        EXPECT_EQ(current->kind(), rawValue(c.mode));
        // A task without a description gives its run an empty one, not a missing one. Such a run
        // can therefore be resumed later, whereas a run whose description is missing cannot.
        EXPECT_EQ(current->runDescription(), c.taskDescription.value_or(QString()));
        EXPECT_EQ(current->task(), task);
        EXPECT_EQ(task->sessions().size(), c.hasRun ? 2u : 1u);
    }
    const auto stored = storedRuns(storePath());
    // Two rows only where a run existed and was not resumed. The started run is the last one and
    // is stored as running.
    ASSERT_EQ(stored.size(), c.hasRun && !c.resumed ? 2u : 1u);
    EXPECT_TRUE(stored.back().isRunning);
}

// The same word in two encodings: here an e followed by a combining accent, below one composed
// character. A comparison by code units would call them different.
const QString decomposed = QStringLiteral("Cafe\u0301");
const QString composed = QStringLiteral("Caf\u00e9");

// The cases come in pairs around each limit. A gap of 150 s resumes and 151 s does not; for breaks
// the same holds at 30 and 31 s. A run that lasted maxRunDuration minus 3000 s is refused, since
// with a full session it would reach the maximum, while 25740 s still passes. A kind that is
// missing or unknown is treated as work. The run left running ended 5000 s ago, so its mark alone
// does not make it resumable.
INSTANTIATE_TEST_SUITE_P(WorkLength3000, StartRunTable,
    ::testing::Values(StartCase { .name = "Ended100sAgo" },
        StartCase { .name = "Ended150sAgoIsTheEdge", .endedAgo = 150 },
        StartCase { .name = "Ended151sAgo", .endedAgo = 151, .resumed = false },
        StartCase { .name = "Lasted7h10m",
            .endedAgo = 10,
            .lasted = maxRunDuration - 3000,
            .resumed = false },
        StartCase { .name = "Lasted7h9m", .endedAgo = 10, .lasted = 7 * 3600 + 9 * 60 },
        StartCase {
            .name = "BreakAfterWork", .mode = Mode::Break, .endedAgo = 10, .resumed = false },
        StartCase { .name = "BreakAfterBreak",
            .mode = Mode::Break,
            .endedAgo = 30,
            .kind = QStringLiteral("break") },
        StartCase { .name = "BreakWindowIsATwentiethOf600",
            .mode = Mode::Break,
            .endedAgo = 31,
            .kind = QStringLiteral("break"),
            .resumed = false },
        StartCase { .name = "MissingKindCountsAsWork", .kind = std::nullopt },
        StartCase { .name = "OtherKindCountsAsWork", .kind = QStringLiteral("meeting") },
        StartCase { .name = "MissingRunDescriptionNeverResumes",
            .runDescription = std::nullopt,
            .taskDescription = std::nullopt,
            .resumed = false },
        StartCase { .name = "EmptyDescriptionsMatch",
            .runDescription = QString(),
            .taskDescription = std::nullopt },
        StartCase { .name = "OtherDescription",
            .runDescription = QStringLiteral("Chapter 2"),
            .resumed = false },
        StartCase { .name = "CanonicallyEqualDescriptions",
            .runDescription = decomposed,
            .taskDescription = composed },
        StartCase { .name = "RunLeftRunningByADeadProcess",
            .endedAgo = 5000,
            .lasted = 600,
            .leftRunning = true,
            .resumed = false },
        StartCase { .name = "TaskWithoutRuns", .hasRun = false, .resumed = false }),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionRunsTest, TheCurrentRunResumesItselfAndKeepsItsStart)
{
    auto task = makeTask(QStringLiteral("Book"));
    session.startRun(task);
    const auto run = session.currentRun;
    const Date start = t();
    // A new run ends where it starts, so by now its end looks 2000 s old. The current run is taken
    // up all the same, without a second one being opened.
    clock.loop.advance(2000);

    session.startRun(task);

    EXPECT_EQ(session.currentRun, run);
    EXPECT_EQ(run->startDate(), start);
    EXPECT_TRUE(run->isRunning());
    EXPECT_EQ(task->sessions().size(), 1u);
}

TEST_F(SessionRunsTest, AStartWithoutTheApplicationIsAFatalStop)
{
    auto task = makeTask(QStringLiteral("Book"));
    // The statement runs in a child process, so the cleared delegate and the abort do not touch
    // this one.
    EXPECT_DEATH(
        {
            AppDelegate::setShared(nullptr);
            session.startRun(task);
        },
        "Invalid app delegate");
}

// --- the setter -----------------------------------------------------------------------------

TEST_F(SessionRunsTest, TheSetterEndsTheOldRunAndStartsTheNewOneSavingEach)
{
    auto task = makeTask(QStringLiteral("Book"));
    auto first = makeRun(task, t(), t(), QStringLiteral("work"), QString());
    auto second = makeRun(task, t(), t(), QStringLiteral("work"), QString());
    save();

    session.setCurrentRun(first);
    EXPECT_TRUE(first->isRunning());
    // Makes the end written at the switch differ from the end the run was created with.
    clock.loop.advance(90);
    session.setCurrentRun(second);

    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(first->endDate(), t());
    EXPECT_TRUE(second->isRunning());
    const auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 2u);
    // Both changes are in the file: the old run was closed and saved, and so was the newly started
    // one.
    EXPECT_FALSE(stored[0].isRunning);
    EXPECT_EQ(stored[0].endDate, t());
    EXPECT_TRUE(stored[1].isRunning);

    clock.loop.advance(30);
    // The setter has no shortcut for an unchanged run. It closes the run, which moves the end to
    // now, and then marks it running again.
    session.setCurrentRun(second);
    EXPECT_TRUE(second->isRunning());
    EXPECT_EQ(second->endDate(), t()) << "setting the same run again ends it first";

    // Null only ends the old run; there is nothing to start.
    session.setCurrentRun(nullptr);
    EXPECT_FALSE(second->isRunning());
    EXPECT_FALSE(storedRuns(storePath())[1].isRunning);
}

TEST_F(SessionRunsTest, AFailedRunSaveIsLoggedAndKeepsEveryPendingChange)
{
    auto task = makeTask(QStringLiteral("Book"));
    save();
    // An unrelated edit that is still pending when the save fails. It shows whether the failure
    // costs more than the run.
    auto other = makeTask(QStringLiteral("Unsaved edit"));
    ASSERT_TRUE(
        store.container().store()->database().execute(QStringLiteral("PRAGMA query_only = 1")));

    ScopedLogCapture log;
    session.startRun(task);

    EXPECT_TRUE(log.contains(QStringLiteral("Error saving run: ")));
    // The changes stay pending and the run stays current, so the session goes on and a later save
    // can still write them.
    EXPECT_TRUE(context().hasChanges());
    EXPECT_FALSE(other->isDeleted());
    EXPECT_EQ(other->context(), &context()) << "no rollback of the other edits";
    ASSERT_TRUE(session.currentRun);
    EXPECT_EQ(session.currentRun->context(), &context());

    // The next save succeeds with everything.
    ASSERT_TRUE(
        store.container().store()->database().execute(QStringLiteral("PRAGMA query_only = 0")));
    save();
    EXPECT_EQ(storedTaskNames(storePath()),
        (QStringList { QStringLiteral("Book"), QStringLiteral("Unsaved edit") }));
    // The run from the failed save is stored now, once and not twice.
    EXPECT_EQ(storedRuns(storePath()).size(), 1u);
}

TEST_F(SessionRunsTest, SavingARunWithoutAContextDoesNothing)
{
    auto task = makeTask(QStringLiteral("Book"));
    auto run = makeRun(task, t(), t(), QStringLiteral("work"), QString());
    // Closing the store leaves the run without a context, which the next line confirms before the
    // calls.
    store.close();
    ASSERT_EQ(run->context(), nullptr);
    // Nothing is expected beyond returning: neither a run without a context nor a null run may
    // crash.
    TavrinSession::saveRunContext(run);
    TavrinSession::saveRunContext(nullptr);
}

// --- stopRun --------------------------------------------------------------------------------

struct StopCase {
    std::string name;
    double elapsed = 0;
    bool complete = false;
    double workDuration = 3000;
    bool kept = true;
    // For a kept run: its length afterwards.
    double length = 0;
};
void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

class StopRunTable : public SessionRunsTest, public ::testing::WithParamInterface<StopCase> { };

// stopRun() ends the run at now and then compares its length with the minimum. Only a completed
// session may have a short run stretched instead of deleted.
TEST_P(StopRunTable, KeepsStretchesOrDeletesByTheMinimumRunTime)
{
    const StopCase& c = GetParam();
    session.workDuration = c.workDuration;
    auto task = makeTask(QStringLiteral("Book"));
    save();
    session.startRun(task);
    const auto run = session.currentRun;
    ASSERT_TRUE(run);
    clock.loop.advance(c.elapsed);

    // The task is returned even where the run is deleted, so the caller can still report whose
    // session ended.
    EXPECT_EQ(session.stopRun(c.complete), task) << "the task is known even for a deleted run";

    EXPECT_FALSE(session.currentRun);
    EXPECT_FALSE(run->isRunning());
    EXPECT_FALSE(context().hasChanges());
    const auto stored = storedRuns(storePath());
    if (!c.kept) {
        EXPECT_TRUE(run->isDeleted());
        EXPECT_TRUE(task->sessions().empty());
        EXPECT_TRUE(stored.empty()) << "gone from the file";
        // A deleted run has no end or length left to check.
        return;
    }
    EXPECT_EQ(task->sessions().size(), 1u);
    EXPECT_EQ(run->endDate(), t());
    // The end is now in every kept case, so a stretched run gets its length from an earlier start:
    // for 59.5 s of a 60 s session the start moves back by 0.5 s.
    EXPECT_EQ(run->duration(), c.length);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].isRunning);
    EXPECT_EQ(stored[0].endDate, t());
    EXPECT_EQ(stored[0].endDate - stored[0].startDate, c.length);
}

// The minimum itself is enough: 60 s is kept, 59 s is not. Stretching needs both a completed
// session and a session no longer than the minimum. At 59.5 s a completed 60 s session becomes 60
// s long and an uncompleted one is deleted. A completed session of 1500 s with only 59 s recorded
// is deleted too.
INSTANTIATE_TEST_SUITE_P(MinimumRunTime60, StopRunTable,
    ::testing::Values(StopCase { .name = "StoppedAt59sIsDeleted", .elapsed = 59, .kept = false },
        StopCase { .name = "StoppedAt60sIsKept", .elapsed = 60, .length = 60 },
        StopCase { .name = "Completed60sSessionAt59_5sIsStretched",
            .elapsed = 59.5,
            .complete = true,
            .workDuration = 60,
            .length = 60 },
        StopCase { .name = "Uncompleted60sSessionAt59_5sIsDeleted",
            .elapsed = 59.5,
            .workDuration = 60,
            .kept = false },
        StopCase { .name = "Completed1500sSessionAt59sIsDeleted",
            .elapsed = 59,
            .complete = true,
            .workDuration = 1500,
            .kept = false },
        StopCase { .name = "LongRunIsKept", .elapsed = 2999, .length = 2999 }),
    [](const auto& info) { return info.param.name; });

TEST_F(SessionRunsTest, StopWithoutACurrentRunChangesNothing)
{
    auto task = makeTask(QStringLiteral("Book"));
    // A closed run of 50 s, below the minimum. With no current run the stop must not fall back on
    // the task's last run and delete it.
    makeRun(task, t() - 100, t() - 50, QStringLiteral("work"), QString());
    save();

    EXPECT_EQ(session.stopRun(true), nullptr);
    EXPECT_EQ(session.stopRun(false), nullptr);

    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(task->sessions().size(), 1u);
    EXPECT_EQ(storedRuns(storePath()).size(), 1u);
}

TEST_F(SessionRunsTest, AResumedRunStopsWithItsWholeLength)
{
    auto task = makeTask(QStringLiteral("Book"), QStringLiteral("Draft"));
    save();
    session.startRun(task);
    const Date start = t();
    clock.loop.advance(600);
    session.stopRun(false);
    clock.loop.advance(100);
    session.startRun(task);
    // The second stretch lasts 30 s, less than the minimum, but the length is measured from the
    // first start: 600 + 100 + 30 = 730 s, so the run is kept. The 100 s between stop and start
    // become part of it.
    clock.loop.advance(30);
    session.stopRun(false);

    ASSERT_EQ(task->sessions().size(), 1u);
    EXPECT_EQ(task->sessions()[0]->startDate(), start);
    EXPECT_EQ(task->sessions()[0]->endDate(), t());
}

} // namespace
