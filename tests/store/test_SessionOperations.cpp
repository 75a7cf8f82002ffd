/*
 * Checks how the manager edits a task's recorded runs: adding and taking time, creating and
 * deleting runs with undo and redo, and the limits that neighbouring runs set. Runs normally
 * change during the call, while the events that tell the views wait in the loop until drain(), so
 * the tests look at the runs first and at the events after. Deleting a run that is being recorded
 * is the exception, since it is closed first and deleted in the loop. Neighbouring runs keep half
 * a second between them, which decides several of the expected times.
 */
#include "store/TasksController.h"

#include "ManagerTestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

class SessionOperationsTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Evening of the day on which the tests place their runs, so the runs built at fixed hours
        // lie in the past.
        setNow(rome(2024, 3, 2, 18));
        // Events carry a number along with the task: in these tests 0 for other and 1 for task.
        other = makeTask(QStringLiteral("other"), 2);
        task = makeTask(QStringLiteral("task"), 1);
    }
    // Equal start and end times give a run of no length, used for runs that are then marked as
    // running or lose their end.
    std::shared_ptr<TavrinRun> at(
        int h1, int m1, int h2, int m2, const QString& kind = QStringLiteral("work"))
    {
        return makeRun(task, rome(2024, 3, 2, h1, m1), rome(2024, 3, 2, h2, m2), kind);
    }
    int totalChangedCount() const
    {
        int n = 0;
        // as<>() gives null for an event of another kind, so the comparison adds 0 or 1.
        for (const auto& e : taskEvents())
            n += e.as<TaskEvent::TotalChanged>() != nullptr;
        return n;
    }

    std::shared_ptr<TavrinTask> other;
    std::shared_ptr<TavrinTask> task;
};

TEST_F(SessionOperationsTest, AddingMinutesFillsTheRoomBeforeTheNextRun)
{
    auto first = at(10, 0, 10, 30);
    auto second = at(11, 0, 11, 30);
    // The first run may grow until half a second before the next start, 10:59:59.5. From 10:30
    // that is 1799.5 s, room for 29 whole minutes, which end at 10:59.
    for (int i = 0; i < 29; ++i)
        manager->addTime(task, 60);
    EXPECT_EQ(first->end(), rome(2024, 3, 2, 10, 59));
    EXPECT_EQ(second->end(), rome(2024, 3, 2, 11, 30));
    // 59.5 s of room left, which does not exceed 60.
    manager->addTime(task, 60);
    EXPECT_EQ(first->end(), rome(2024, 3, 2, 10, 59));
    drain();
    // The thirtieth call changed nothing and so posted nothing.
    EXPECT_EQ(totalChangedCount(), 29);
    EXPECT_EQ(taskEvents().back(), TaskEvent::totalChanged(task, 1));
}

TEST_F(SessionOperationsTest, WhichRunAnAddedMinuteLengthens)
{
    // A build that returns null expects every run to keep its end.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<TavrinRun>()> build; // returns the run expected to grow
        double seconds;
    };
    const std::vector<Case> cases = {
        { "the only work run is the latest: no later run bounds it",
            [this] {
                // Room is measured up to the start of the next run. With no next run nothing is
                // added, rather than the room being taken as endless.
                at(10, 0, 10, 30);
                return nullptr;
            },
            60 },
        { "half an hour does not fit in half an hour less the gap",
            [this] {
                // 1800 s are asked for, but only 1799.5 s are free between 10:30 and 11:00.
                at(10, 0, 10, 30);
                at(11, 0, 11, 30);
                return nullptr;
            },
            1800 },
        { "a break is never lengthened, but its start bounds the work run before it",
            [this] {
                // Between 10:30 and 10:31 only 59.5 s are free, just short of the 60 asked for.
                auto work = at(10, 0, 10, 30);
                at(10, 31, 11, 0, QStringLiteral("break"));
                return nullptr;
            },
            60 },
        { "the break leaves room",
            [this] {
                // Ten minutes less the gap leave 599.5 s, so the minute fits.
                auto work = at(10, 0, 10, 30);
                at(10, 40, 11, 0, QStringLiteral("break"));
                return work;
            },
            60 },
        { "a running run is never adjusted",
            [this] {
                // The 10:00 run has no later run to bound it and the 9:00 one is running, which
                // leaves the 8:00 run, with room up to 9:00.
                at(10, 0, 10, 30);
                auto running = at(9, 0, 9, 0);
                running->setIsRunning(true);
                return std::shared_ptr<TavrinRun>(at(8, 0, 8, 30));
            },
            60 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs left by the previous case could bound the ones built here, and its events would be
        // counted below.
        manager->resetTask(task);
        drain();
        clearEvents();
        auto grows = c.build();
        // The ends are noted before the call, so the check covers the runs that must not move as
        // well as the one that grows.
        std::vector<std::pair<std::shared_ptr<TavrinRun>, Date>> before;
        for (const auto& run : task->sessions())
            before.emplace_back(run, run->end());
        manager->addTime(task, c.seconds);
        for (const auto& [run, end] : before)
            EXPECT_EQ(run->end(), run == grows ? end + c.seconds : end);
        drain();
        EXPECT_EQ(totalChangedCount(), grows ? 1 : 0);
    }
}

TEST_F(SessionOperationsTest, TakingAMinuteShortensTheLatestLongEnoughWorkRun)
{
    auto older = at(9, 0, 9, 30);
    auto exact = at(10, 0, 10, 1);
    auto pause = at(11, 0, 11, 30, QStringLiteral("break"));
    auto running = at(12, 0, 12, 0);
    running->setIsRunning(true);
    // Seen from the latest, the 12:00 run is running, the 11:00 one is a break, and the 10:00 one
    // lasts exactly 60 s. A run must be longer than the time taken, so the 9:00 run gives the
    // minute.
    manager->subtractTime(task, 60);
    EXPECT_EQ(exact->end(), rome(2024, 3, 2, 10, 1));
    EXPECT_EQ(pause->end(), rome(2024, 3, 2, 11, 30));
    EXPECT_EQ(older->end(), rome(2024, 3, 2, 9, 29));
    drain();
    EXPECT_EQ(totalChangedCount(), 1);

    clearEvents();
    // No finished work run is longer than an hour, so none is changed and no event goes out.
    manager->subtractTime(task, 3600);
    drain();
    EXPECT_EQ(totalChangedCount(), 0);
    EXPECT_EQ(older->end(), rome(2024, 3, 2, 9, 29));
}

// A finished run without an end date counts up to now; shortening its "end" would give it an
// end two thousand years away.
TEST_F(SessionOperationsTest, TakingAMinuteSkipsARunWithoutAnEnd)
{
    auto older = at(9, 0, 9, 30);
    auto open = at(10, 0, 10, 0);
    // Counted up to now, 18:00, this run would last 8 hours and, as the latest, be chosen before
    // the older one. Its missing end is what rules it out.
    open->setEndDate(std::nullopt);
    manager->subtractTime(task, 60);
    EXPECT_EQ(open->endDate(), std::nullopt);
    EXPECT_EQ(older->end(), rome(2024, 3, 2, 9, 29));
}

TEST_F(SessionOperationsTest, CreateRunUndoAndRedo)
{
    QObject dial;
    manager->tasks();
    task->setTaskDescription(QStringLiteral("Design"));
    std::shared_ptr<TavrinRun> created;
    bool seenInEvent = false;
    auto watch = manager->observeEvents([&](const Event& e) {
        // When the views hear of the run, it must already be in the task, with its undo group
        // closed and registration off, so that changes made by a listener do not join the undo
        // stack.
        if (const TaskEvent* t = e.taskEvent(); t && t->as<TaskEvent::RunAdded>()) {
            seenInEvent = created && task->sessions() == RunList { created }
                && undo().groupingLevel() == 0 && !undo().isUndoRegistrationEnabled();
        }
    });
    // The completion runs inside createRun, before any event is delivered. The dial is passed
    // along and comes back in the event.
    manager->createRun(Mode::Break, rome(2024, 3, 2, 9), rome(2024, 3, 2, 9, 30), task, &dial,
        [&](const std::shared_ptr<TavrinRun>& run) {
            created = run;
            EXPECT_TRUE(log.empty());
        });
    ASSERT_TRUE(created);
    EXPECT_EQ(created->kind(), QStringLiteral("break"));
    EXPECT_EQ(created->start(), rome(2024, 3, 2, 9));
    EXPECT_EQ(created->end(), rome(2024, 3, 2, 9, 30));
    EXPECT_EQ(created->runDescription(), QStringLiteral("Design"));
    EXPECT_FALSE(created->isRunning());
    EXPECT_EQ(created->task(), task);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("1 Add Session(s)"));
    EXPECT_TRUE(log.empty());
    drain();
    EXPECT_TRUE(seenInEvent);
    EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::runAdded(task, 1, &dial) });

    // Undo: the run goes, and runDeleted follows two turns later.
    clearEvents();
    undo().undo();
    EXPECT_TRUE(created->isDeleted());
    // Posted right after the undo, this runs in the next turn. An event already queued for that
    // turn would be logged first, so its place after "turn 1" shows the extra turn.
    clock.loop.post([&] { log.push_back("turn 1"); });
    drain();
    EXPECT_EQ(log, (Strings { "turn 1", "runDeleted" }));
    EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::runDeleted(task, 1) });

    // Redo: the same run is back, and the views hear of it.
    clearEvents();
    undo().redo();
    EXPECT_FALSE(created->isDeleted());
    EXPECT_EQ(task->sessions(), RunList { created });
    drain();
    EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::runAdded(task, 1) });
    // After an undo and a redo the context must still be able to write the run.
    ASSERT_TRUE(context().save().ok);
}

TEST_F(SessionOperationsTest, DeleteFiveSessionsUndoAndRedo)
{
    QObject log_;
    RunList five;
    for (int i = 0; i < 5; ++i)
        five.push_back(at(8 + i, 0, 8 + i, 30));
    auto kept = makeRun(other, rome(2024, 3, 2, 14), rome(2024, 3, 2, 15));
    manager->tasks();
    bool completed = false;
    // With no recording run in the list, the deletion is finished when the call returns, and the
    // completion comes before the event.
    manager->deleteRuns(five, &log_, [&] {
        completed = true;
        EXPECT_TRUE(log.empty());
    });
    EXPECT_TRUE(completed);
    for (const auto& run : five)
        EXPECT_TRUE(run->isDeleted());
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("5 Delete Session(s)"));
    EXPECT_EQ(undo().undoMenuItemTitle(), QStringLiteral("Undo 5 Delete Session(s)"));
    drain();
    // Five runs of one task make a single event, and the other task hears nothing because its run
    // stays.
    EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::runDeleted(task, 1, &log_) });

    // The second round shows that undo and redo each leave the way back open, not just the first
    // time.
    for (int round = 0; round < 2; ++round) {
        clearEvents();
        undo().undo();
        EXPECT_EQ(task->sessions().size(), 5u);
        drain();
        // Every listed task hears runAdded, two turns after the undo.
        EXPECT_EQ(taskEvents(),
            (std::vector<TaskEvent> {
                TaskEvent::runAdded(other, 0), TaskEvent::runAdded(task, 1) }));

        clearEvents();
        undo().redo();
        EXPECT_TRUE(task->sessions().empty());
        drain();
        EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::runDeleted(task, 1) });
    }
    EXPECT_FALSE(undo().canRedo());
}

TEST_F(SessionOperationsTest, DeleteRunsCountsEachRunOnceAndPostsOncePerTask)
{
    auto a = at(8, 0, 8, 30);
    auto b = at(9, 0, 9, 30);
    auto c = makeRun(other, rome(2024, 3, 2, 14), rome(2024, 3, 2, 15));
    // Two of the runs are listed twice. The three distinct ones belong to two tasks, hence the 3
    // in the action name and the two events.
    manager->deleteRuns({ a, b, a, c, b });
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("3 Delete Session(s)"));
    drain();
    ASSERT_EQ(taskEvents().size(), 2u);
    // The order of the two events is left open, so each task is looked up instead of compared by
    // position.
    std::vector<std::shared_ptr<TavrinTask>> posted;
    for (const auto& e : taskEvents()) {
        EXPECT_NE(e.as<TaskEvent::RunDeleted>(), nullptr);
        posted.push_back(e.task());
    }
    EXPECT_NE(std::find(posted.begin(), posted.end(), task), posted.end());
    EXPECT_NE(std::find(posted.begin(), posted.end(), other), posted.end());

    undo().undo();
    EXPECT_FALSE(a->isDeleted());
    EXPECT_FALSE(b->isDeleted());
    EXPECT_FALSE(c->isDeleted());
    ASSERT_TRUE(context().save().ok);
}

TEST_F(SessionOperationsTest, DeletingTheRecordingRunClosesItFirst)
{
    auto done = at(8, 0, 8, 30);
    auto run = record(task, true);
    bool completed = false;
    manager->deleteRuns({ done, run }, nullptr, [&] { completed = true; });
    // The recording run has to be closed before it can go, so it still exists when the call
    // returns, although the work is already idle. The completion waits for the loop as well.
    EXPECT_FALSE(run->isDeleted());
    EXPECT_EQ(manager->tavrinWork()->state(), TavrinWork::State::idle);
    drain();
    EXPECT_TRUE(completed);
    EXPECT_EQ(control->closedRun, run);
    EXPECT_TRUE(run->isDeleted());
    EXPECT_TRUE(done->isDeleted());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("2 Delete Session(s)"));
    undo().undo();
    // Undo brings the run back as a finished one and does not resume the recording.
    EXPECT_FALSE(run->isRunning());
    EXPECT_EQ(set->session->currentRun, nullptr);
}

TEST_F(SessionOperationsTest, NeighbourLimitsOverEveryStoredRun)
{
    // Both neighbours belong to the other task, because the limits look at the runs of every task
    // and not just the run's own.
    auto before = makeRun(other, rome(2024, 3, 2, 9), rome(2024, 3, 2, 10));
    auto moved = at(10, 15, 10, 45);
    auto after = makeRun(other, rome(2024, 3, 2, 11), rome(2024, 3, 2, 12));
    ASSERT_TRUE(context().save().ok);
    EXPECT_EQ(manager->runs(), (RunList { before, moved, after }));
    // The half-second gap applies on both sides: 10:00 plus 0.5 s for the start, 11:00 less 0.5 s
    // for the end.
    EXPECT_EQ(manager->minimumStartDate(*moved), rome(2024, 3, 2, 10, 0, 0.5));
    EXPECT_EQ(manager->maximumEndDate(*moved), rome(2024, 3, 2, 10, 59, 59.5));
}
} // namespace
