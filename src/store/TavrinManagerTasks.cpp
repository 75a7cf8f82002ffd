// The task list and the task operations of the manager.
#include "store/TavrinManager.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/TextCompare.h"
#include "platform/UserDefaults.h"
#include "store/AppDelegate.h"
#include "store/RecentTaskDescriptions.h"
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

namespace {
const QString lastActiveTaskKey = QStringLiteral("lastActiveTaskID");
const QString filterStringKey = QStringLiteral("filterString");

// A missing text differs from any text, even an empty one. Canonical equality ignores how a letter
// is encoded: "é" as one code point equals "e" followed by a combining accent.
bool sameText(const std::optional<QString>& current, const QString& text)
{
    return current && TextCompare::canonicallyEqual(*current, text);
}
} // namespace

ObjectContext& TavrinManager::viewContext()
{
    return AppDelegate::shared().persistentContainer().viewContext();
}

// Creates the controller on first use and then keeps it, so a changed filter takes effect only
// when `applyFilter` replaces the predicate.
TasksController& TavrinManager::tasksController() const
{
    if (!m_tasksController)
        m_tasksController
            = std::make_shared<TasksController>(viewContext(), TasksController::filterPredicate());
    return *m_tasksController;
}

// The filtered and arranged list, the one that row numbers refer to; `fetchTasks` reads from the
// context without that filter.
std::vector<std::shared_ptr<TavrinTask>> TavrinManager::tasks() const
{
    return tasksController().arrangedObjects();
}

std::vector<std::shared_ptr<TavrinTask>> TavrinManager::fetchTasks() const
{
    StoreResult error;
    auto tasks = TavrinTask::fetchAll(viewContext(), &error);
    if (!error.ok)
        fatal(error.message);
    return tasks;
}

RunList TavrinManager::fetchRuns() const
{
    StoreResult error;
    auto runs = TavrinRun::fetchAll(viewContext(), &error);
    if (!error.ok)
        fatal(error.message);
    return runs;
}

RunList TavrinManager::fetchRuns(const DateInterval& interval) const
{
    StoreResult error;
    auto runs = TavrinRun::fetchMeeting(viewContext(), interval, &error);
    if (!error.ok)
        fatal(error.message);
    return runs;
}

// The order of the tests sets the priority: a recording task is Running even when it is complete,
// and a complete task is Done even when it is the active one.
TavrinTaskState TavrinManager::taskState(const TavrinTask& task) const
{
    if (isRecording(task))
        return TavrinTaskState::Running;
    if (task.complete())
        return TavrinTaskState::Done;
    if (m_activeTask.get() == &task)
        return TavrinTaskState::Active;
    return TavrinTaskState::Idle;
}

bool TavrinManager::isRecording(const TavrinTask& task) const
{
    const auto& run = m_tavrinSet->session->currentRun;
    return run && run->task().get() == &task;
}

// A paused session may have no current run, so `isRecording` alone would miss it.
bool TavrinManager::holdsSession(const TavrinTask& task) const
{
    return isRecording(task) || pausedTask().get() == &task;
}

void TavrinManager::activate(std::shared_ptr<TavrinTask> task)
{
    if (task == m_activeTask)
        return;
    if (!task) {
        m_cachedTaskWorkedTime.reset();
        setActiveTask(nullptr);
        UserDefaults::standard().remove(lastActiveTaskKey);
        return;
    }
    // The cached time is replaced before the active task, so it already belongs to the new task
    // when that one is set.
    m_cachedTaskWorkedTime = task->workedTime();
    setActiveTask(task);
    UserDefaults::standard().setString(lastActiveTaskKey, task->uri());
}

// Gives the task the highest listed index plus one: after 1, 2 and 5 it gets 6, which also ends
// its name; in an empty list it gets 1. The task is saved and the list read again before the
// change is announced and the task activated.
std::shared_ptr<TavrinTask> TavrinManager::newTask()
{
    ObjectContext& context = viewContext();
    TasksController& controller = tasksController();
    auto task = TavrinTask::create(context);

    auto highest = [&] {
        std::optional<int> top;
        for (const auto& listed : controller.arrangedObjects()) {
            // The new task may already be listed, and its own index must not count.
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
        // The new task is taken out because it gets its index separately, above all the others.
        std::erase(all, task);
        // Highest index first, with the row id deciding ties so that the result does not depend on
        // the fetch order. Position i then gets count - i: indices 32767, 40 and 7 become 3, 2 and
        // 1, and the new task gets 4.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            if (a->index() != b->index())
                return a->index() > b->index();
            return a->rowId() < b->rowId();
        });
        const int count = int(all.size());
        for (int i = 0; i < count; ++i)
            all[i]->setIndex(
                int16_t(std::min<int>(count - i, std::numeric_limits<int16_t>::max())));
        controller.rearrangeObjects();
        top = highest();
    }
    // The cap keeps the cast to 16 bits from wrapping to a negative index.
    const int index = std::min<int>(top ? *top + 1 : 1, std::numeric_limits<int16_t>::max());
    task->setIndex(int16_t(index));
    task->setName(localized("Task", "Task") + QLatin1Char(' ') + QString::number(index));
    task->setTaskDescription(Localization::language().startsWith(QLatin1String("it"))
            ? QStringLiteral("Attività varie")
            : QStringLiteral("General Activity"));
    controller.addObject(task);

    // A failed save is logged and keeps the task pending for the autosave.
    (void)saveStore();

    controller.setContent(fetchTasks());
    controller.rearrangeObjects();
    postEvent(Event::sessionModified());
    activate(task);
    return task;
}

void TavrinManager::deleteTask(std::shared_ptr<TavrinTask> task)
{
    if (!task)
        return;
    // True means the task holds a session: this call ends here, and the method runs again once the
    // recording has stopped.
    if (deferWhileRecording(task, &TavrinManager::deleteTask))
        return;
    // Cleared before the deletion, so that neither the active task nor the stored id refers to a
    // deleted task.
    if (task == m_activeTask) {
        m_cachedTaskWorkedTime.reset();
        setActiveTask(nullptr);
        UserDefaults::standard().remove(lastActiveTaskKey);
    }
    // A start still waiting on its delay must not fire, not even if an undo brings the task back
    // before then.
    cancelSessionStart(*task);

    std::weak_ptr<TavrinManager> self = weak_from_this();
    // The list is read again from the store: after an undo the task is back, after a redo gone.
    auto reloadList = [self] {
        RunLoop::main().post([self] {
            auto manager = self.lock();
            if (!manager)
                return;
            manager->tasksController().setContent(manager->fetchTasks());
            manager->tasksController().rearrangeObjects();
            manager->postEvent(Event::sessionModified());
        });
    };
    // The task may have been activated again after the undo, so a redo has to clear it before the
    // list is reloaded.
    auto afterRedo = [self, task, reloadList] {
        if (auto manager = self.lock(); manager && task == manager->m_activeTask)
            manager->activate(nullptr);
        reloadList();
    };
    ObjectContext& context = viewContext();
    UndoableChange change(context, localized("Delete Task", "Delete Task"));
    change.registerRefresh(reloadList, afterRedo);
    tasksController().removeObject(task);
    change.close();

    postEvent(Event::sessionModified());
    if (TaskLogView* log = AppDelegate::shared().taskLogWindow(task))
        log->close();
}

// Deletes all runs of the task but keeps the task itself, as one undoable change. Like
// `deleteTask`, it first waits for a session on the task to stop.
void TavrinManager::resetTask(std::shared_ptr<TavrinTask> task)
{
    if (!task)
        return;
    if (deferWhileRecording(task, &TavrinManager::resetTask))
        return;
    cancelSessionStart(*task);

    std::weak_ptr<TavrinManager> self = weak_from_this();
    auto postReset = [self, task] {
        RunLoop::main().post([self, task] {
            if (auto manager = self.lock())
                manager->postTaskEventAsync(TaskEvent::reset(task, manager->indexOfTask(task)));
        });
    };
    ObjectContext& context = viewContext();
    UndoableChange change(context, localized("Reset Task", "Reset Task"));
    // Undo and redo share one refresh, because the reset event only names the task and its row,
    // not what happened to the runs.
    change.registerRefresh(postReset, postReset);
    for (const auto& run : task->sessions())
        context.deleteObject(run);
    change.close();

    postTaskEventAsync(TaskEvent::reset(task, indexOfTask(task)));
}

void TavrinManager::renameTask(const std::shared_ptr<TavrinTask>& task, const QString& name)
{
    if (!task || sameText(task->name(), name))
        return;
    task->setName(name);
    postTaskEventAsync(TaskEvent::nameChanged(task, indexOfTask(task)));
}

// Takes a row of the filtered list and ignores one out of range. The same row goes into the event,
// so no second lookup is needed.
void TavrinManager::renameTask(int row, const QString& name)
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

// Returns whether the text changed and posts no event itself; the overload for a row does that,
// and other callers have to announce the change on their own.
bool TavrinManager::setTaskDescription(
    const std::shared_ptr<TavrinTask>& task, const QString& description)
{
    if (!task || sameText(task->taskDescription(), description))
        return false;
    task->setTaskDescription(description);
    // The run being recorded follows the new text; finished runs keep the description they have.
    if (isRecording(*task))
        m_tavrinSet->session->currentRun->setRunDescription(description);
    RecentTaskDescriptions::shared().add(description);
    return true;
}

void TavrinManager::setTaskDescription(int row, const QString& description)
{
    const auto list = tasks();
    if (row < 0 || row >= int(list.size()))
        return;
    const std::shared_ptr<TavrinTask> task = list[row];
    if (setTaskDescription(task, description))
        postTaskEventAsync(TaskEvent::descriptionChanged(task, row));
}

void TavrinManager::setTask(const std::shared_ptr<TavrinTask>& task, bool complete)
{
    if (!task || task->complete() == complete)
        return;
    // Both a recording and a paused session are ended before the flag changes. The empty function
    // means that nothing is left to do after the stop.
    if (holdsSession(*task))
        stopRecordingThen({});
    task->setComplete(complete);
    postTaskEventAsync(TaskEvent::completeChanged(task, indexOfTask(task)));
}

void TavrinManager::applyFilter()
{
    UserDefaults& defaults = UserDefaults::standard();
    // The new predicate is in place before the event is posted, so observers that read `tasks()`
    // get the filtered list.
    tasksController().setPredicate(TasksController::filterPredicate(defaults));
    defaults.setInteger(TaskFilter::filterTagKey, TaskFilter::current(defaults).tag());
    defaults.setString(filterStringKey, defaults.stringForKey(filterStringKey));
    postEvent(Event::searchPerformed());
}

void TavrinManager::scheduleSessionStart(
    std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start)
{
    if (!task || !start)
        return;
    // Remembers the cancel count at scheduling time. If it is 2 now and `cancelSessionStart` makes
    // it 3, the delayed call sees the difference and does nothing, while a start scheduled after
    // that remembers 3 and goes ahead.
    const uint64_t cancels = m_sessionStartCancels[task.get()];
    std::weak_ptr<TavrinManager> self = weak_from_this();
    // The closure holds the task strongly, so its address, the key of the count, cannot pass to
    // another task while the start is pending.
    RunLoop::main().after(delay, [self, task, cancels, start = std::move(start)] {
        auto manager = self.lock();
        if (!manager || task->isDeleted() || !task->context())
            return;
        auto it = manager->m_sessionStartCancels.find(task.get());
        if (it != manager->m_sessionStartCancels.end() && it->second != cancels)
            return;
        start();
    });
}

void TavrinManager::cancelSessionStart(const TavrinTask& task)
{
    // One increment cancels every start still pending for this task, without keeping track of
    // timers.
    ++m_sessionStartCancels[&task];
}

// Returns false if the task holds no session and the caller may go on. Otherwise it stops the
// recording, arranges for `operation` to be called again with the task, and returns true, upon
// which the caller must return. The task must not be null.
bool TavrinManager::deferWhileRecording(
    const std::shared_ptr<TavrinTask>& task, void (TavrinManager::*operation)(TaskPtr))
{
    if (!holdsSession(*task))
        return false;
    std::weak_ptr<TavrinManager> self = weak_from_this();
    stopRecordingThen([self, task, operation] {
        if (auto manager = self.lock()) {
            // Without this the repeated operation would find the task still recording and defer
            // itself again.
            if (manager->isRecording(*task))
                manager->closeRecordingRunWithoutSessionControl();
            (manager.get()->*operation)(task);
        }
    });
    return true;
}

// Ends the session in one of two ways and then calls `then`, which may be empty. With a delegate,
// `then` is handed to the engine and may run after this method has returned; without one,
// everything happens before the return.
void TavrinManager::stopRecordingThen(std::function<void()> then)
{
    const std::shared_ptr<TavrinWork>& work = tavrinWork();
    if (work->delegate()) {
        // The session control ends and records the run, then calls `then`.
        work->stop(std::move(then));
        return;
    }
    if (work->state() != TavrinWork::State::idle)
        work->stop();
    // With no delegate to record the end of the run, it is closed here, before `then` relies on
    // it.
    closeRecordingRunWithoutSessionControl();
    if (then)
        then();
}

void TavrinManager::closeRecordingRunWithoutSessionControl()
{
    // A reference, so that the reset at the end clears the session's own pointer and not a copy.
    // With no current run the call does nothing, so repeating it is harmless.
    std::shared_ptr<TavrinRun>& run = m_tavrinSet->session->currentRun;
    if (!run)
        return;
    run->setIsRunning(false);
    run->setEnd(now());
    run.reset();
}
