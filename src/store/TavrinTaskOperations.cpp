/*
 * Carries out the changes a user makes to tasks and runs, and tells the rest of the program about
 * them. Tasks are listed through a lazily made controller over the view context, while the active
 * task, its cached worked time and the timer set are references to the manager's own members. An
 * operation that would disturb a task holding the session first stops the recording and then runs
 * again from a callback. Deletions, resets and added runs are wrapped in an undoable change, whose
 * refresh handlers post events after an undo or a redo. Callbacks hold this object weakly and do
 * nothing once it is gone.
 */
#include "store/TavrinTaskOperations.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/TextCompare.h"
#include "platform/UserDefaults.h"
#include "store/AppDelegate.h"
#include "store/RecentTaskDescriptions.h"
#include "store/RunNeighbours.h"
#include "store/TaskFilter.h"
#include "store/TaskLogView.h"
#include "store/TasksController.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "store/UndoableChange.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {
const QString lastActiveTaskKey = QStringLiteral("lastActiveTaskID");
const QString filterStringKey = QStringLiteral("filterString");

// A missing text equals nothing, not even an empty string, so setting "" on a task without a name
// still counts as a change.
bool sameText(const std::optional<QString>& current, const QString& text)
{
    return current && TextCompare::canonicallyEqual(*current, text);
}

// The work runs of the task, latest end first (a run without an end first of all).
RunList candidates(const RunList& runs)
{
    RunList work;
    for (const auto& run : runs) {
        if (run->mode() == Mode::Work)
            work.push_back(run);
    }
    sortRunsByEndDescending(work);
    return work;
}
} // namespace

// The last three members are bound to the manager's own, so assigning to them here changes the
// manager's state.
TavrinTaskOperations::TavrinTaskOperations(TavrinManager& manager)
    : m_manager(manager)
    , m_tavrinSet(manager.m_tavrinSet)
    , m_activeTask(manager.m_activeTask)
    , m_cachedTaskWorkedTime(manager.m_cachedTaskWorkedTime)
{
}

// ---- Tasks ------------------------------------------------------------------------------

ObjectContext& TavrinTaskOperations::viewContext()
{
    return AppDelegate::shared().persistentContainer().viewContext();
}

// Made on first use, because building it needs the application's view context and the saved
// filter. Later calls return the same controller.
TasksController& TavrinTaskOperations::tasksController() const
{
    if (!m_tasksController)
        m_tasksController
            = std::make_shared<TasksController>(viewContext(), TasksController::filterPredicate());
    return *m_tasksController;
}

std::vector<std::shared_ptr<TavrinTask>> TavrinTaskOperations::tasks() const
{
    return tasksController().arrangedObjects();
}

// Reads every task from the context whatever the filter hides, unlike tasks(). A failed read ends
// the program instead of passing for an empty list.
std::vector<std::shared_ptr<TavrinTask>> TavrinTaskOperations::fetchTasks() const
{
    StoreResult error;
    auto tasks = TavrinTask::fetchAll(viewContext(), &error);
    if (!error.ok)
        fatal(error.message);
    return tasks;
}

std::optional<int> TavrinTaskOperations::indexOfTask(const std::shared_ptr<TavrinTask>& task) const
{
    // Without the application there is no store, so nothing lists the task.
    if (!task || (!m_tasksController && !AppDelegate::isRegistered()))
        return std::nullopt;
    return tasksController().indexOf(task.get());
}

// The order of the tests decides when several hold: a recording task is Running even if complete,
// and a complete task is Done even if it is the active one.
TavrinTaskState TavrinTaskOperations::taskState(const TavrinTask& task) const
{
    if (isRecording(task))
        return TavrinTaskState::Running;
    if (task.complete())
        return TavrinTaskState::Done;
    if (m_activeTask.get() == &task)
        return TavrinTaskState::Active;
    return TavrinTaskState::Idle;
}

bool TavrinTaskOperations::isRecording(const TavrinTask& task) const
{
    const auto& run = m_tavrinSet->session->currentRun;
    return run && run->task().get() == &task;
}

// Wider than isRecording(): a paused task has no need of a current run but still owns the session,
// so it must be stopped before the task is deleted, reset or completed.
bool TavrinTaskOperations::holdsSession(const TavrinTask& task) const
{
    return isRecording(task) || pausedTask().get() == &task;
}

// Keeps three things in step: the cached worked time, the active task and the id saved in the user
// defaults. Activating the task that is already active changes none of them, so its cached time is
// not read again.
void TavrinTaskOperations::activate(std::shared_ptr<TavrinTask> task)
{
    if (task == m_activeTask)
        return;
    if (!task) {
        m_cachedTaskWorkedTime.reset();
        setActiveTask(nullptr);
        UserDefaults::standard().remove(lastActiveTaskKey);
        return;
    }
    // Set before the active task changes, so whatever setActiveTask() sets off already finds the
    // time of the new task.
    m_cachedTaskWorkedTime = task->workedTime();
    setActiveTask(task);
    UserDefaults::standard().setString(lastActiveTaskKey, task->uri());
}

std::shared_ptr<TavrinTask> TavrinTaskOperations::newTask()
{
    ObjectContext& context = viewContext();
    TasksController& controller = tasksController();
    auto task = TavrinTask::create(context);

    // The new task is skipped because the controller may list it already, with an index that is
    // not yet its own. Without other listed tasks there is no highest value.
    auto highest = [&] {
        std::optional<int> top;
        for (const auto& listed : controller.arrangedObjects()) {
            if (listed != task && (!top || listed->index() > *top))
                top = listed->index();
        }
        return top;
    };
    std::optional<int> top = highest();
    if (top && *top >= std::numeric_limits<int16_t>::max()) {
        // The index is 16 bits: number the tasks 1...n from the bottom of their order
        // instead of wrapping to negative values.
        std::vector<std::shared_ptr<TavrinTask>> all = fetchTasks();
        // The new task takes no part in the renumbering; it gets its index afterwards, above the
        // others.
        std::erase(all, task);
        // Highest index first, and the lower row id first among equals, so the visible order
        // survives. Indexes 32767, 5 and 5 become 3, 2 and 1, and the new task then gets 4.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            if (a->index() != b->index())
                return a->index() > b->index();
            return a->rowId() < b->rowId();
        });
        const int count = int(all.size());
        for (int i = 0; i < count; ++i)
            all[i]->setIndex(
                int16_t(std::min<int>(count - i, std::numeric_limits<int16_t>::max())));
        // The controller must sort by the new indexes, and the highest value is then read again
        // because the old one no longer applies.
        controller.rearrangeObjects();
        top = highest();
    }
    // The first task gets 1. The clamp covers the case where the highest value is still at the
    // limit after renumbering.
    const int index = std::min<int>(top ? *top + 1 : 1, std::numeric_limits<int16_t>::max());
    task->setIndex(int16_t(index));
    task->setName(localized("Task", "Task") + QLatin1Char(' ') + QString::number(index));
    task->setTaskDescription(Localization::language().startsWith(QLatin1String("it"))
            ? QStringLiteral("Attività varie")
            : QStringLiteral("General Activity"));
    controller.addObject(task);

    // A failed save is logged and keeps the task pending for the autosave.
    (void)saveStore();

    // The content is replaced from a fresh fetch before the event goes out, so listeners that read
    // the list find the new task in its place. Activation comes last for the same reason.
    controller.setContent(fetchTasks());
    controller.rearrangeObjects();
    postEvent(Event::sessionModified());
    activate(task);
    return task;
}

void TavrinTaskOperations::deleteTask(std::shared_ptr<TavrinTask> task)
{
    if (!task)
        return;
    // When the task holds the session, this call ends here and deleteTask() is called again once
    // the recording has stopped.
    if (deferWhileRecording(task, &TavrinTaskOperations::deleteTask))
        return;
    // Done before the removal, so neither the active task, the cached time nor the saved id refers
    // to a deleted task.
    if (task == m_activeTask) {
        m_cachedTaskWorkedTime.reset();
        setActiveTask(nullptr);
        UserDefaults::standard().remove(lastActiveTaskKey);
    }
    // A start already scheduled for this task must not fire once the task is gone.
    cancelSessionStart(*task);

    std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
    // The list is read again from the store: after an undo the task is back, after a redo gone.
    auto reloadList = [self] {
        // Posted to the run loop rather than done at once, so the list is read after the undo or
        // redo step that called this has returned.
        RunLoop::main().post([self] {
            auto ops = self.lock();
            if (!ops)
                return;
            ops->tasksController().setContent(ops->fetchTasks());
            ops->tasksController().rearrangeObjects();
            ops->postEvent(Event::sessionModified());
        });
    };
    auto afterRedo = [self, task, reloadList] {
        // An undo brings the task back and it may have been made active since; a redo deletes it
        // again, so it must first stop being active.
        if (auto ops = self.lock(); ops && task == ops->m_activeTask)
            ops->activate(nullptr);
        reloadList();
    };
    ObjectContext& context = viewContext();
    UndoableChange change(context, localized("Delete Task", "Delete Task"));
    // Registered before the removal and ahead of close(), which ends the change. The first handler
    // serves undo and the second redo.
    change.registerRefresh(reloadList, afterRedo);
    tasksController().removeObject(task);
    change.close();

    postEvent(Event::sessionModified());
    // The log window shows a task that no longer exists, so it is closed if there is one.
    if (TaskLogView* log = AppDelegate::shared().taskLogWindow(task))
        log->close();
}

void TavrinTaskOperations::resetTask(std::shared_ptr<TavrinTask> task)
{
    if (!task)
        return;
    if (deferWhileRecording(task, &TavrinTaskOperations::resetTask))
        return;
    cancelSessionStart(*task);

    std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
    // Undo and redo share this handler, as both change the task's whole set of runs. The row is
    // looked up when the event is posted, since the list may have changed by then.
    auto postReset = [self, task] {
        RunLoop::main().post([self, task] {
            if (auto ops = self.lock())
                ops->postTaskEventAsync(TaskEvent::reset(task, ops->indexOfTask(task)));
        });
    };
    ObjectContext& context = viewContext();
    UndoableChange change(context, localized("Reset Task", "Reset Task"));
    change.registerRefresh(postReset, postReset);
    // sessions() returns a vector of its own, so deleting runs does not disturb the loop. The task
    // itself and its attributes stay.
    for (const auto& run : task->sessions())
        context.deleteObject(run);
    change.close();

    postTaskEventAsync(TaskEvent::reset(task, indexOfTask(task)));
}

void TavrinTaskOperations::renameTask(const std::shared_ptr<TavrinTask>& task, const QString& name)
{
    if (!task || sameText(task->name(), name))
        return;
    task->setName(name);
    postTaskEventAsync(TaskEvent::nameChanged(task, indexOfTask(task)));
}

// The row refers to the filtered list as it is now. It is also the row sent with the event, so no
// second lookup is needed.
void TavrinTaskOperations::renameTask(int row, const QString& name)
{
    const auto list = tasks();
    if (row < 0 || row >= int(list.size()))
        return;
    const std::shared_ptr<TavrinTask> task = list[row];
    if (sameText(task->name(), name))
        return;
    task->setName(name);
    postTaskEventAsync(TaskEvent::nameChanged(task, row));
}

// Returns whether the text changed and posts no event itself; the overload that takes a row does
// so when this returns true.
bool TavrinTaskOperations::setTaskDescription(
    const std::shared_ptr<TavrinTask>& task, const QString& description)
{
    if (!task || sameText(task->taskDescription(), description))
        return false;
    task->setTaskDescription(description);
    if (isRecording(*task))
        m_tavrinSet->session->currentRun->setRunDescription(description);
    RecentTaskDescriptions::shared().add(description);
    return true;
}

void TavrinTaskOperations::setTaskDescription(int row, const QString& description)
{
    const auto list = tasks();
    if (row < 0 || row >= int(list.size()))
        return;
    const std::shared_ptr<TavrinTask> task = list[row];
    if (setTaskDescription(task, description))
        postTaskEventAsync(TaskEvent::descriptionChanged(task, row));
}

void TavrinTaskOperations::setTask(const std::shared_ptr<TavrinTask>& task, bool complete)
{
    if (!task || task->complete() == complete)
        return;
    // Applies in both directions, so marking the task as not complete stops its session too. The
    // empty function means that nothing waits for the stop: the flag is set right away, even if
    // the session control finishes later.
    if (holdsSession(*task))
        stopRecordingThen({});
    task->setComplete(complete);
    postTaskEventAsync(TaskEvent::completeChanged(task, indexOfTask(task)));
}

void TavrinTaskOperations::applyFilter()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The predicate is renewed from the defaults before the event is posted, so listeners that
    // read the list see the filtered one.
    tasksController().setPredicate(TasksController::filterPredicate(defaults));
    defaults.setInteger(TaskFilter::filterTagKey, TaskFilter::current(defaults).tag());
    defaults.setString(filterStringKey, defaults.stringForKey(filterStringKey));
    postEvent(Event::searchPerformed());
}

// Runs `start` after the delay unless cancelSessionStart() was called for the task in between.
// Several starts may be pending for one task, and a single cancel stops them all.
void TavrinTaskOperations::scheduleSessionStart(
    std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start)
{
    if (!task || !start)
        return;
    // The counter is remembered, not a flag. Scheduled at 0 and cancelled once, the callback finds
    // 1 and returns, while a start scheduled after the cancel remembers 1 and still runs.
    const uint64_t cancels = m_sessionStartCancels[task.get()];
    std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
    // The callback owns the task, so its address, which is the key in the map, cannot pass to
    // another task while the start is pending.
    RunLoop::main().after(delay, [self, task, cancels, start = std::move(start)] {
        auto ops = self.lock();
        if (!ops || task->isDeleted() || !task->context())
            return;
        auto it = ops->m_sessionStartCancels.find(task.get());
        if (it != ops->m_sessionStartCancels.end() && it->second != cancels)
            return;
        start();
    });
}

void TavrinTaskOperations::cancelSessionStart(const TavrinTask& task)
{
    ++m_sessionStartCancels[&task];
}

// Returns true when the operation was put off, and the caller must then return without doing
// anything. The task is dereferenced here, so callers check it for null first.
bool TavrinTaskOperations::deferWhileRecording(
    const std::shared_ptr<TavrinTask>& task, void (TavrinTaskOperations::*operation)(TaskPtr))
{
    if (!holdsSession(*task))
        return false;
    std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
    stopRecordingThen([self, task, operation] {
        if (auto ops = self.lock()) {
            // The stop may leave the task's run in place. Closing it here keeps the repeated
            // operation from finding the task still recording and putting itself off again.
            if (ops->isRecording(*task))
                ops->closeRecordingRunWithoutSessionControl();
            (ops.get()->*operation)(task);
        }
    });
    return true;
}

// `then` may run after this returns when a session control is attached, and runs before it returns
// otherwise. Callers therefore must not rely on the recording having ended when the call comes
// back.
void TavrinTaskOperations::stopRecordingThen(std::function<void()> then)
{
    const std::shared_ptr<TavrinWork>& work = tavrinWork();
    if (work->delegate()) {
        // The session control ends and records the run, then calls `then`.
        work->stop(std::move(then));
        return;
    }
    // Without a delegate nobody records the end of the run, so the timer is stopped first and the
    // run closed by hand.
    if (work->state() != TavrinWork::State::idle)
        work->stop();
    closeRecordingRunWithoutSessionControl();
    if (then)
        then();
}

void TavrinTaskOperations::closeRecordingRunWithoutSessionControl()
{
    // A reference to the session's own pointer, so the reset below leaves the session without a
    // current run.
    std::shared_ptr<TavrinRun>& run = m_tavrinSet->session->currentRun;
    if (!run)
        return;
    run->setIsRunning(false);
    run->setEnd(now());
    run.reset();
}

// ---- Runs -------------------------------------------------------------------------------

RunList TavrinTaskOperations::fetchRuns() const
{
    StoreResult error;
    auto runs = TavrinRun::fetchAll(viewContext(), &error);
    if (!error.ok)
        fatal(error.message);
    return runs;
}

// Takes the runs that meet the interval, not only those that lie wholly within it.
RunList TavrinTaskOperations::fetchRuns(const DateInterval& interval) const
{
    StoreResult error;
    auto runs = TavrinRun::fetchMeeting(viewContext(), interval, &error);
    if (!error.ok)
        fatal(error.message);
    return runs;
}

// The limit comes from the neighbouring runs and keeps runGap() clear between them. An empty
// result is passed on as it is; only a failed read is fatal.
std::optional<Date> TavrinTaskOperations::minimumStartDate(const TavrinRun& run) const
{
    StoreResult error;
    const auto date = RunNeighbours::minimumStartDate(viewContext(), run, runGap(), &error);
    if (!error.ok)
        fatal(error.message);
    return date;
}

std::optional<Date> TavrinTaskOperations::maximumEndDate(const TavrinRun& run) const
{
    StoreResult error;
    const auto date = RunNeighbours::maximumEndDate(viewContext(), run, runGap(), &error);
    if (!error.ok)
        fatal(error.message);
    return date;
}

// Lengthens one run, the latest that has room before the next start, and leaves the task alone
// when none has. The seconds are never split over several runs.
void TavrinTaskOperations::addTime(const std::shared_ptr<TavrinTask>& task, double seconds)
{
    if (!task)
        return;
    const RunList runs = task->sessions();
    // Every start once, sorted, so that each candidate's next start is one binary search.
    const Date at = now();
    std::vector<Date> starts;
    starts.reserve(runs.size());
    for (const auto& run : runs)
        starts.push_back(run->startDate().value_or(at));
    std::sort(starts.begin(), starts.end());

    for (const auto& run : candidates(runs)) {
        if (run->isRunning())
            continue;
        const Date end = run->end();
        // Finds the first start at or after this run's end. A run with nothing after it is passed
        // over, which includes one whose end lies in the distant future.
        const auto next = std::lower_bound(starts.begin(), starts.end(), end);
        if (next == starts.end())
            continue;
        // The gap to the next run has to survive. If the next start is 500 seconds after the end,
        // the run can take 200 only when the default gap is under 300.
        if (*next - RunsManager::defaultRunGap - end > seconds) {
            run->setEnd(end + seconds);
            postTaskEventAsync(TaskEvent::totalChanged(task, indexOfTask(task)));
            return;
        }
    }
}

void TavrinTaskOperations::subtractTime(const std::shared_ptr<TavrinTask>& task, double seconds)
{
    if (!task)
        return;
    for (const auto& run : candidates(task->sessions())) {
        // A finished run without an end date measures up to now; taking time off its end
        // would put the end two thousand years away.
        const Date end = run->end();
        if (run->isRunning() || end == Dates::distantFuture)
            continue;
        // Strictly longer, so the run keeps some length: taking 300 seconds off a run of exactly
        // 300 moves on to the next earlier one.
        if (run->duration() > seconds) {
            run->setEnd(end - seconds);
            postTaskEventAsync(TaskEvent::totalChanged(task, indexOfTask(task)));
            return;
        }
    }
}

void TavrinTaskOperations::createRun(Mode mode, Date start, Date end,
    const std::shared_ptr<TavrinTask>& task, EventSender sender,
    std::function<void(const std::shared_ptr<TavrinRun>&)> completion)
{
    if (!task)
        return;
    ObjectContext& context = viewContext();
    std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
    UndoableChange change(
        context, formatted(localized("%d Add Session(s)", "Add Sessions"), { 1 }));
    // Undoing an added run is announced as a deletion, and redoing it as an addition. The sender
    // is not passed on, since neither comes from the original caller.
    change.registerRefresh(
        [self, task] {
            if (auto ops = self.lock())
                ops->postRunDeletedAsync(task);
        },
        [self, task] {
            RunLoop::main().post([self, task] {
                if (auto ops = self.lock())
                    ops->postTaskEventAsync(TaskEvent::runAdded(task, ops->indexOfTask(task)));
            });
        });
    auto run = TavrinRun::create(context, mode);
    run->setStartDate(start);
    run->setEnd(end);
    run->setRunDescription(task->taskDescription().value_or(QString()));
    task->addToSessions(run);
    postTaskEventAsync(TaskEvent::runAdded(task, indexOfTask(task), sender));
    // Called before the change is closed, so what the caller still sets on the run happens while
    // the change is open.
    if (completion)
        completion(run);
    change.close();
}

void TavrinTaskOperations::deleteRuns(
    RunList runs, EventSender sender, std::function<void()> completion)
{
    // Each run once, and only runs that are still there to delete.
    std::unordered_set<const TavrinRun*> seen;
    std::erase_if(runs, [&](const std::shared_ptr<TavrinRun>& run) {
        // insert() reports false for a pointer seen before, which drops duplicates. Null, deleted
        // and detached runs are dropped by the earlier tests, before they can enter the set.
        return !run || run->isDeleted() || !run->context() || !seen.insert(run.get()).second;
    });
    const auto& current = m_tavrinSet->session->currentRun;
    // A run being recorded has to end before it can be deleted. The callback closes it if the stop
    // left it current, then calls this method again; the test then no longer holds and the
    // deletion goes ahead.
    if (current && seen.count(current.get())) {
        std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
        stopRecordingThen([self, runs, sender, completion] {
            auto ops = self.lock();
            if (!ops)
                return;
            const auto& still = ops->m_tavrinSet->session->currentRun;
            if (still && std::find(runs.begin(), runs.end(), still) != runs.end())
                ops->closeRecordingRunWithoutSessionControl();
            ops->deleteRuns(runs, sender, completion);
        });
        return;
    }

    // Collected before the deletion, while the runs still lead to their tasks. Each task appears
    // once, however many of its runs go.
    std::vector<std::shared_ptr<TavrinTask>> tasks;
    for (const auto& run : runs) {
        auto task = run->task();
        if (task && std::find(tasks.begin(), tasks.end(), task) == tasks.end())
            tasks.push_back(std::move(task));
    }
    if (!runs.empty()) {
        ObjectContext& context = viewContext();
        std::weak_ptr<TavrinTaskOperations> self = weak_from_this();
        UndoableChange change(context,
            formatted(localized("%d Delete Session(s)", "Delete Sessions"), { int(runs.size()) }));
        change.registerRefresh(
            [self] {
                RunLoop::main().post([self] {
                    auto ops = self.lock();
                    if (!ops)
                        return;
                    // After an undo, each task in the filtered list gets the event, whether or not
                    // its runs were among those restored.
                    const auto list = ops->tasks();
                    for (std::size_t row = 0; row < list.size(); ++row)
                        ops->postTaskEventAsync(TaskEvent::runAdded(list[row], int(row)));
                });
            },
            [self, tasks] {
                RunLoop::main().post([self, tasks] {
                    auto ops = self.lock();
                    if (!ops)
                        return;
                    for (const auto& task : tasks)
                        ops->postTaskEventAsync(
                            TaskEvent::runDeleted(task, ops->indexOfTask(task)));
                });
            });
        for (const auto& run : runs)
            context.deleteObject(run);
        change.close();
    }
    // Sent after the change is closed, once for each task. The completion is called even when no
    // run was left to delete.
    for (const auto& task : tasks)
        postTaskEventAsync(TaskEvent::runDeleted(task, indexOfTask(task), sender));
    if (completion)
        completion();
}
