/*
 * Drives the task manager through its list, filter, naming, completion, reset and deletion
 * operations and checks the results in the object context, the user defaults and the event log.
 * Some events are posted at once and others on a later turn of the loop, so a test looks at the
 * log both before and after drain. Stopping a recording is split the same way: the engine goes
 * idle immediately, while the run is closed when the loop runs. Deleting and resetting a task are
 * undoable, and their refresh has to arrive again after undo and redo.
 */
#include "store/TasksController.h"

#include "FakeTaskLogView.h"
#include "ManagerTestSupport.h"
#include "platform/UserDefaults.h"
#include "store/TaskFilter.h"

#include <gtest/gtest.h>

namespace {
using Strings = std::vector<std::string>;

class TaskOperationsTest : public ManagerTest {
protected:
    // Reads the list through the manager on each call, so it shows what a view would get at its
    // next refresh.
    std::vector<QString> listedNames()
    {
        std::vector<QString> names;
        for (const auto& task : manager->tasks())
            names.push_back(task->name().value_or(QString()));
        return names;
    }
    // The settings have to be stored first, because applyFilter takes the tag and the text from
    // the defaults.
    void setFilter(const QVariant& tag, const QString& text = {})
    {
        UserDefaults::standard().set(TaskFilter::filterTagKey, tag);
        UserDefaults::standard().setString(QStringLiteral("filterString"), text);
        manager->applyFilter();
    }
};

TEST_F(TaskOperationsTest, TaskState)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    auto b = makeTask(QStringLiteral("B"), 2);
    EXPECT_EQ(manager->taskState(*a), TavrinTaskState::Idle); // no active task
    manager->activate(a);
    EXPECT_EQ(manager->taskState(*a), TavrinTaskState::Active);
    EXPECT_EQ(manager->taskState(*b), TavrinTaskState::Idle);
    a->setComplete(true);
    // Being complete outranks being active: the task is still the active one here.
    EXPECT_EQ(manager->taskState(*a), TavrinTaskState::Done);
    auto run = makeRun(a, now(), now());
    // A current run outranks both, so a completed task that is being recorded shows as running.
    set->session->currentRun = run;
    EXPECT_EQ(manager->taskState(*a), TavrinTaskState::Running);
    EXPECT_EQ(manager->taskState(*b), TavrinTaskState::Idle);
    set->session->currentRun.reset();
}

TEST_F(TaskOperationsTest, ListIsOrderedByIndexAndFollowsChanges)
{
    auto low = makeTask(QStringLiteral("low"), 1);
    auto high = makeTask(QStringLiteral("high"), 5);
    auto tieFirst = makeTask(QStringLiteral("tie first"), 3);
    auto tieSecond = makeTask(QStringLiteral("tie second"), 3);
    // Highest index first; the two tasks with index 3 keep the order in which they were made.
    EXPECT_EQ(listedNames(),
        (std::vector<QString> { QStringLiteral("high"), QStringLiteral("tie first"),
            QStringLiteral("tie second"), QStringLiteral("low") }));
    EXPECT_EQ(manager->indexOfTask(low), 3);

    // A changed index rearranges the list at the next read.
    low->setIndex(9);
    EXPECT_EQ(manager->indexOfTask(low), 0);
    // So does a changed filter key.
    setFilter(TaskFilter::InProgress);
    // Completed after the filter was applied, so the task has to drop out at the next read without
    // another applyFilter. Three of the four tasks remain.
    high->setComplete(true);
    EXPECT_EQ(manager->indexOfTask(high), std::nullopt);
    EXPECT_EQ(manager->tasks().size(), 3u);
}

TEST_F(TaskOperationsTest, RereadingTheListComparesTheTasksOnlyAfterAChange)
{
    // The list is read many times while it is shown; with nothing changed in between, a
    // read must not compare every task again.
    auto a = makeTask(QStringLiteral("A"), 1);
    auto b = makeTask(QStringLiteral("B"), 2);
    auto run = makeRun(a, now() - 100, now() - 50);
    ASSERT_TRUE(context().save().ok);
    const std::vector<QString> bThenA { QStringLiteral("B"), QStringLiteral("A") };
    EXPECT_EQ(listedNames(), bThenA);
    const TasksController& list = manager->tasksController();
    // Counts how often the list has compared the tasks' keys. The reads above have settled it, so
    // the loop below must leave it as it is.
    const std::size_t walks = list.keyWalks();
    for (int i = 0; i < 20; ++i)
        manager->tasks();
    EXPECT_EQ(list.keyWalks(), walks);

    // A change elsewhere costs one comparison, then none again.
    run->setEnd(now() - 40);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(listedNames(), bThenA);
    // The changed run made the list look once, but no key differed, so the order stands and the
    // other 19 reads are free.
    EXPECT_EQ(list.keyWalks(), walks + 1);

    // Every way a task's keys change still reaches the next read.
    a->setIndex(3);
    EXPECT_EQ(listedNames(), (std::vector<QString> { QStringLiteral("A"), QStringLiteral("B") }));
    // Index 3 had put A before B with its 2; the rollback returns A to 1, and the list has to
    // notice that as well as a direct change.
    context().rollback();
    EXPECT_EQ(listedNames(), bThenA);
    context().deleteObject(b);
    EXPECT_EQ(listedNames(), std::vector<QString> { QStringLiteral("A") });
    context().rollback();
    EXPECT_EQ(listedNames(), bThenA);
    a->setName(QStringLiteral("A2"));
    // Only the name changed, so the order stays: B has index 2 and A2 has 1.
    EXPECT_EQ(listedNames(), (std::vector<QString> { QStringLiteral("B"), QStringLiteral("A2") }));
}

TEST_F(TaskOperationsTest, FirstUseSweepsRunsWithoutATask)
{
    auto task = makeTask(QStringLiteral("A"), 1);
    auto kept = makeRun(task, now() - 100, now() - 50);
    auto orphan = makeRun(nullptr, now() - 100, now() - 50);
    ASSERT_TRUE(context().save().ok);
    // The first read of the list is what triggers the sweep, so the orphan run has to exist before
    // it.
    EXPECT_EQ(manager->tasks().size(), 1u);
    EXPECT_TRUE(orphan->isDeleted());
    EXPECT_FALSE(kept->isDeleted());
}

TEST_F(TaskOperationsTest, FilterSettings)
{
    makeTask(QStringLiteral("Écrire"), 1)->setComplete(true);
    makeTask(QStringLiteral("Other"), 2)->setTaskDescription(QStringLiteral("Revisione ÈPICA"));
    // The description is replaced because the usual one, General Activity, contains an e and would
    // make this task match the searches below.
    makeTask(QStringLiteral("Plain"), 3)->setTaskDescription(QStringLiteral("Mix"));
    struct Case {
        const char* name;
        QVariant tag;
        QString text;
        std::vector<QString> listed;
        qint64 storedTag;
    };
    // The tasks have indexes 1, 2 and 3, so an unfiltered list runs Plain, Other, Écrire. A text
    // matches in the name or the description, and the last text must be searched for literally and
    // so finds nothing.
    const std::vector<Case> cases = {
        { "all", 1, {},
            { QStringLiteral("Plain"), QStringLiteral("Other"), QStringLiteral("Écrire") }, 1 },
        { "tag 0 is all", 0, {},
            { QStringLiteral("Plain"), QStringLiteral("Other"), QStringLiteral("Écrire") }, 1 },
        { "tag 7 is all", 7, {},
            { QStringLiteral("Plain"), QStringLiteral("Other"), QStringLiteral("Écrire") }, 1 },
        { "in progress", 2, {}, { QStringLiteral("Plain"), QStringLiteral("Other") }, 2 },
        { "completed", 3, {}, { QStringLiteral("Écrire") }, 3 },
        // One accented lower-case letter finds the upper-case letter without the accent.
        { "accent and case ignored in the name", 1, QStringLiteral("é"),
            { QStringLiteral("Other"), QStringLiteral("Écrire") }, 1 },
        { "in the description", 1, QStringLiteral("epic"), { QStringLiteral("Other") }, 1 },
        { "text and filter together", 2, QStringLiteral("e"), { QStringLiteral("Other") }, 2 },
        { "text that is SQL", 1, QStringLiteral("%' OR 1=1 --"), {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearEvents();
        setFilter(c.tag, c.text);
        EXPECT_EQ(listedNames(), c.listed);
        // An unknown tag is replaced in the defaults too: 0 and 7 are stored back as 1.
        EXPECT_EQ(UserDefaults::standard().integerForKey(TaskFilter::filterTagKey), c.storedTag);
        // Applying a filter posts one event, whether or not the list changed.
        EXPECT_EQ(log, Strings { "searchPerformed" });
    }
    // Nothing stored as the text is written back as the empty text.
    UserDefaults::standard().remove(QStringLiteral("filterString"));
    manager->applyFilter();
    EXPECT_EQ(UserDefaults::standard().object(QStringLiteral("filterString")), QVariant(QString()));
}

TEST_F(TaskOperationsTest, ActivateRemembersTheTask)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    makeRun(a, now() - 3600, now() - 1800);
    auto b = makeTask(QStringLiteral("B"), 2);
    manager->activate(a);
    EXPECT_EQ(manager->activeTask(), a);
    // The run lasted from 3600 to 1800 seconds ago, which makes 1800 seconds of work.
    EXPECT_EQ(manager->cachedTaskWorkedTime(), 1800.0);
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("lastActiveTaskID")), a->uri());
    // Activating the task that is already active posts nothing.
    manager->activate(a);
    manager->activate(b);
    manager->activate(nullptr);
    // One event for A, a pair for the switch to B and a pair for the switch to no task. Clearing
    // the active task therefore also posts activated.
    EXPECT_EQ(
        log, (Strings { "activated", "deactivated", "activated", "deactivated", "activated" }));
    // The key is removed and not left empty, so a later start finds no task to reactivate.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("lastActiveTaskID")));
    EXPECT_EQ(manager->cachedTaskWorkedTime(), std::nullopt);
}

TEST_F(TaskOperationsTest, NewTasksAreNumberedSavedAndActive)
{
    auto first = manager->newTask();
    EXPECT_EQ(first->index(), 1);
    EXPECT_EQ(first->name(), QStringLiteral("Task 1"));
    EXPECT_EQ(first->taskDescription(), QStringLiteral("General Activity"));
    EXPECT_EQ(manager->activeTask(), first);
    // newTask saves by itself; the caller has nothing left to save.
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(log, (Strings { "sessionModified(nil)", "activated" }));

    auto second = manager->newTask();
    EXPECT_EQ(second->index(), 2);
    // The new index is one above the highest, which puts the new task at the top of the list.
    EXPECT_EQ(manager->tasks().front(), second);

    Localization::setLanguage(QStringLiteral("it"));
    auto third = manager->newTask();
    // Name and description are fixed in the language in use when the task is made; the earlier
    // tasks keep their English texts.
    EXPECT_EQ(third->name(), localized("Task") + QStringLiteral(" 3"));
    EXPECT_EQ(third->taskDescription(), QStringLiteral("Attività varie"));
}

TEST_F(TaskOperationsTest, NewTaskIndexComesFromTheVisibleTasks)
{
    makeTask(QStringLiteral("hidden"), 9)->setComplete(true);
    makeTask(QStringLiteral("shown"), 4);
    setFilter(TaskFilter::InProgress);
    // The completed task with index 9 is filtered out, so the highest visible index is 4 and the
    // new one 5.
    EXPECT_EQ(manager->newTask()->index(), 5);
}

// The index is 16 bits: adding past 32767 would wrap to -32768 and put the task last.
TEST_F(TaskOperationsTest, NewTaskNeverWrapsTheIndex)
{
    auto top = makeTask(QStringLiteral("top"), 32767);
    auto middle = makeTask(QStringLiteral("middle"), 40);
    auto bottom = makeTask(QStringLiteral("bottom"), -3);
    auto added = manager->newTask();
    // As there is no room above 32767, the existing tasks are renumbered from the bottom: -3
    // becomes 1, 40 becomes 2 and 32767 becomes 3. Their order is kept and the new task gets 4.
    EXPECT_EQ(top->index(), 3);
    EXPECT_EQ(middle->index(), 2);
    EXPECT_EQ(bottom->index(), 1);
    EXPECT_EQ(added->index(), 4);
    EXPECT_EQ(added->name(), QStringLiteral("Task 4"));
    EXPECT_EQ(listedNames(),
        (std::vector<QString> { QStringLiteral("Task 4"), QStringLiteral("top"),
            QStringLiteral("middle"), QStringLiteral("bottom") }));
}

TEST_F(TaskOperationsTest, RenameAndDescribe)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    auto bRun = makeRun(b, now() - 100, now() - 50);
    const QStringList recentBefore = RecentTaskDescriptions::shared().descriptions();

    // These calls must change nothing: the name or description is the same as before, or the
    // position is outside the list of two tasks. The drain afterwards would bring out an event
    // that was merely deferred.
    manager->renameTask(a, QStringLiteral("A"));
    manager->renameTask(0, QStringLiteral("A"));
    manager->renameTask(5, QStringLiteral("X"));
    manager->renameTask(-1, QStringLiteral("X"));
    EXPECT_FALSE(manager->setTaskDescription(a, QStringLiteral("General Activity")));
    manager->setTaskDescription(7, QStringLiteral("X"));
    drain();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions(), recentBefore);

    // A task can be given as an object or by its position. B has the lower index and so sits at
    // position 1, A at 0, and the events below carry these positions.
    manager->renameTask(b, QStringLiteral("Bee"));
    manager->renameTask(0, QStringLiteral("Ay"));
    auto run = makeRun(a, now(), now());
    // Makes this the run being recorded, so the new description has to reach it as well as the
    // task.
    set->session->currentRun = run;
    manager->setTaskDescription(0, QStringLiteral("Writing"));
    EXPECT_TRUE(log.empty()); // deferred
    drain();
    ASSERT_EQ(taskEvents().size(), 3u);
    EXPECT_EQ(taskEvents()[0], TaskEvent::nameChanged(b, 1));
    EXPECT_EQ(taskEvents()[1], TaskEvent::nameChanged(a, 0));
    EXPECT_EQ(taskEvents()[2], TaskEvent::descriptionChanged(a, 0));
    EXPECT_EQ(run->runDescription(), QStringLiteral("Writing"));
    EXPECT_EQ(RecentTaskDescriptions::shared().descriptions().first(), QStringLiteral("Writing"));

    EXPECT_TRUE(manager->setTaskDescription(b, QStringLiteral("Other")));
    // A finished run keeps the description it was recorded under, even when its task gets a new
    // one.
    EXPECT_EQ(bRun->runDescription(), QStringLiteral("General Activity"));
    set->session->currentRun.reset();
}

TEST_F(TaskOperationsTest, CompletingTheRecordingTaskStopsTheTimer)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    // The task is not complete anyway, so no event may follow.
    manager->setTask(a, false);
    drain();
    EXPECT_TRUE(log.empty());

    auto run = record(a, true);
    // Completing a different task leaves the recording alone.
    manager->setTask(b, true);
    EXPECT_EQ(manager->tavrinWork()->state(), TavrinWork::State::running);
    manager->setTask(a, true);
    // The engine is idle before the loop runs; the session control hears of the stop and the run
    // is closed only after the drain below.
    EXPECT_EQ(manager->tavrinWork()->state(), TavrinWork::State::idle);
    EXPECT_TRUE(a->complete());
    drain();
    EXPECT_EQ(control->stops, 1);
    EXPECT_FALSE(run->isRunning());
    EXPECT_EQ(taskEvents().back(), TaskEvent::completeChanged(a, 0));
}

TEST_F(TaskOperationsTest, DeleteTaskUndoAndRedo)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    auto run = makeRun(a, now() - 100, now() - 50);
    // Saved first, so the deletion and its undo work on stored objects.
    ASSERT_TRUE(context().save().ok);
    // Two log windows, to show that deleting a task closes its own window and leaves the other
    // open.
    FakeTaskLogView logOfA(a);
    FakeTaskLogView logOfB(b);
    app.addLogView(&logOfA);
    app.addLogView(&logOfB);
    manager->activate(a);
    clearEvents();

    manager->deleteTask(a);
    // These arrive without a drain, and the active task is let go before the list is told to
    // refresh.
    EXPECT_EQ(log, (Strings { "deactivated", "activated", "sessionModified(nil)" }));
    EXPECT_EQ(manager->activeTask(), nullptr);
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("lastActiveTaskID")));
    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(run->isDeleted());
    EXPECT_EQ(listedNames(), std::vector<QString> { QStringLiteral("B") });
    EXPECT_TRUE(logOfA.closed);
    EXPECT_FALSE(logOfB.closed);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Task"));
    // Registration is switched on for the deletion and must be off again afterwards, or later
    // plain changes would become undo steps.
    EXPECT_FALSE(undo().isUndoRegistrationEnabled());

    clearEvents();
    undo().undo();
    // Undo restores the objects right away but defers the refresh to the next turn.
    EXPECT_TRUE(log.empty());
    drain();
    EXPECT_EQ(log, Strings { "sessionModified(nil)" });
    EXPECT_FALSE(a->isDeleted());
    // The task's run comes back with it and is attached again.
    EXPECT_EQ(a->sessions(), RunList { run });
    EXPECT_EQ(listedNames(), (std::vector<QString> { QStringLiteral("A"), QStringLiteral("B") }));
    EXPECT_EQ(undo().redoActionName(), QStringLiteral("Delete Task"));

    clearEvents();
    undo().redo();
    drain();
    EXPECT_EQ(log, Strings { "sessionModified(nil)" });
    EXPECT_TRUE(a->isDeleted());
    EXPECT_EQ(listedNames(), std::vector<QString> { QStringLiteral("B") });
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Task"));

    // Again: the refresh keeps coming for every undo and redo.
    clearEvents();
    undo().undo();
    drain();
    EXPECT_EQ(log, Strings { "sessionModified(nil)" });
    EXPECT_EQ(listedNames().size(), 2u);
    ASSERT_TRUE(context().save().ok);
}

TEST_F(TaskOperationsTest, DeletingTheRecordingTaskStopsTheCountdownFirst)
{
    // Runs once with the session control listening and once with the engine alone; the deletion
    // must finish either way.
    for (bool sessionControl : { true, false }) {
        SCOPED_TRACE(sessionControl ? "with the session control" : "engine alone");
        auto task = makeTask(QStringLiteral("recording"), 1);
        manager->activate(task);
        auto run = record(task, sessionControl);
        // Empties the undo stack so that the steps counted below come from the deletion alone.
        undo().removeAllActions();
        clearEvents();

        manager->deleteTask(task);
        EXPECT_EQ(manager->tavrinWork()->state(), TavrinWork::State::idle);
        drain();
        // Checked after the drain, because the stop has to be handled before the task and its run
        // can go.
        EXPECT_TRUE(task->isDeleted());
        EXPECT_EQ(set->session->currentRun, nullptr);
        EXPECT_EQ(log.back(), "sessionModified(nil)");
        EXPECT_EQ(manager->activeTask(), nullptr);

        // One undo step; it brings back the run as it was closed, not running.
        EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Task"));
        undo().undo();
        // Closing the run must not be a step of its own, so nothing is left after one undo.
        EXPECT_FALSE(undo().canUndo());
        EXPECT_FALSE(task->isDeleted());
        EXPECT_FALSE(run->isRunning());
        // The virtual clock has not moved, so the run's end is exactly the moment of the deletion.
        EXPECT_EQ(run->endDate(), now());
        drain();
    }
}

// The recording task need not be the active one (a session started before a switch).
TEST_F(TaskOperationsTest, DeletingOrResettingARecordingTaskThatIsNotActiveStopsFirst)
{
    auto active = makeTask(QStringLiteral("active"), 2);
    auto recorded = makeTask(QStringLiteral("recorded"), 1);
    manager->activate(active);
    auto run = record(recorded, true);
    // The recorded task is given and not the active one, so the stop has to be decided by what the
    // current run belongs to.
    manager->resetTask(recorded);
    EXPECT_EQ(manager->tavrinWork()->state(), TavrinWork::State::idle);
    EXPECT_FALSE(run->isDeleted()); // not before the stop was handled
    drain();
    // The control received the closed run while it still existed; the reset removed it afterwards.
    EXPECT_EQ(control->closedRun, run);
    EXPECT_TRUE(run->isDeleted());
    EXPECT_EQ(set->session->currentRun, nullptr);

    auto second = record(recorded, true);
    manager->deleteTask(recorded);
    drain();
    EXPECT_EQ(control->stops, 2);
    EXPECT_TRUE(recorded->isDeleted());
    // Deleting a task that is not active leaves the active one in place.
    EXPECT_EQ(manager->activeTask(), active);
    EXPECT_FALSE(second->isRunning());
}

TEST_F(TaskOperationsTest, ResetTaskUndoAndRedo)
{
    auto other = makeTask(QStringLiteral("other"), 2);
    auto task = makeTask(QStringLiteral("task"), 1);
    auto r1 = makeRun(task, now() - 7200, now() - 3600);
    auto r2 = makeRun(task, now() - 3000, now() - 2000, QStringLiteral("break"));
    auto kept = makeRun(other, now() - 3000, now() - 2000);
    // Reads the list once so that its first-use work is over, then clears whatever events that
    // caused.
    manager->tasks();
    clearEvents();

    manager->resetTask(task);
    EXPECT_TRUE(task->sessions().empty());
    EXPECT_FALSE(kept->isDeleted());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Reset Task"));
    EXPECT_TRUE(log.empty());
    drain();
    // The position is 1, because the other task has the higher index and comes first.
    EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::reset(task, 1) });

    // Two rounds, since undo and redo each have to arrange the refresh for the step that follows
    // them.
    for (int round = 0; round < 2; ++round) {
        clearEvents();
        undo().undo();
        EXPECT_EQ(task->sessions().size(), 2u);
        drain();
        EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::reset(task, 1) });

        clearEvents();
        undo().redo();
        EXPECT_TRUE(task->sessions().empty());
        drain();
        EXPECT_EQ(taskEvents(), std::vector<TaskEvent> { TaskEvent::reset(task, 1) });
    }
    // The last round ended with a redo, so both runs are deleted again.
    EXPECT_TRUE(r1->isDeleted());
    EXPECT_TRUE(r2->isDeleted());
}

TEST_F(TaskOperationsTest, ADeletedOrResetTaskGetsNoDeferredStart)
{
    auto task = makeTask(QStringLiteral("task"), 1);
    int started = 0;
    auto start = [&] { ++started; };

    manager->scheduleSessionStart(task, 0.5, start);
    clock.loop.advance(0.5);
    EXPECT_EQ(started, 1);

    // The reset comes 0.2 seconds into a wait of 0.5. The clock then runs to 0.7, past the due
    // time, so a start that was not cancelled would raise the count to 2.
    manager->scheduleSessionStart(task, 0.5, start);
    clock.loop.advance(0.2);
    manager->resetTask(task);
    clock.loop.advance(0.5);
    EXPECT_EQ(started, 1);

    manager->scheduleSessionStart(task, 0.5, start);
    clock.loop.advance(0.2);
    manager->deleteTask(task);
    clock.loop.advance(0.5);
    EXPECT_EQ(started, 1);

    // Another task's start is not touched.
    auto other = makeTask(QStringLiteral("other"), 2);
    manager->scheduleSessionStart(other, 0.5, start);
    // Deleting one task cancels the start pending for that task alone, so the start for the other
    // task still fires and brings the count to 2.
    manager->deleteTask(makeTask(QStringLiteral("third"), 3));
    clock.loop.advance(0.5);
    EXPECT_EQ(started, 2);
}
} // namespace
