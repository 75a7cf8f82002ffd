// The list controller's answers to the manager's events.
#include "app/ViewController.h"

#include "app/TaskTableCellView.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/TodayDial.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QFrame>

// Can be called again: the old observation goes first, so an event is not handled twice. The
// callback holds a QPointer and does nothing once the controller is destroyed. It calls the
// virtual handleManagerEvent, so a subclass's override sees the events too.
void ViewController::observeManagerEvents()
{
    m_tavrinManagerNotificationObserver.reset();
    QPointer<ViewController> self(this);
    m_tavrinManagerNotificationObserver
        = manager().observeEvents([self](const TavrinManager::Event& event) {
              if (self)
                  self->handleManagerEvent(event);
          });
}

void ViewController::stopObservingManagerEvents()
{
    m_tavrinManagerNotificationObserver.reset();
}

// Sends an event to the one hook that answers its kind; other kinds are ignored. A session event
// without details says only that something changed, so everything is refreshed.
void ViewController::handleManagerEvent(const TavrinManager::Event& event)
{
    using Event = TavrinManager::Event;
    if (const auto* session = event.as<Event::SessionModified>()) {
        if (!session->session)
            refreshAll();
        else
            handleSessionEvent(*session->session);
    } else if (const auto* task = event.as<Event::TaskModified>()) {
        handleTaskEvent(task->task);
    } else if (const auto* run = event.as<Event::RunModified>()) {
        runDidChange(run->run);
    } else if (const auto* mode = event.as<Event::ModeSwitched>()) {
        modeDidSwitch(mode->mode);
    } else if (const auto* duration = event.as<Event::DurationChanged>()) {
        durationDidChange(duration->mode, duration->seconds);
    } else if (const auto* state = event.as<Event::StateChanged>()) {
        showWorkState(state->state);
    } else if (const auto* tick = event.as<Event::TimerFired>()) {
        timerDidFire(tick->timeRemaining, tick->runningTime);
    } else if (event.as<Event::SearchPerformed>()) {
        // A search changes which tasks are listed, so the table is reloaded whole and the total,
        // which counts listed tasks, is computed again.
        updateSearchField();
        updateFilterMenus();
        if (m_tasksTableView)
            m_tasksTableView->reloadData();
        updateTotalWorkedTime();
    }
}

void ViewController::handleSessionEvent(const TavrinManager::SessionEvent& event)
{
    using SessionEvent = TavrinManager::SessionEvent;
    if (const auto* started = event.as<SessionEvent::Started>())
        sessionDidStart(started->task, started->duration);
    else if (const auto* paused = event.as<SessionEvent::Paused>())
        // The pause closed the run as a stop does, and may have dropped it as too short.
        sessionDidStop(paused->task);
    else if (const auto* resumed = event.as<SessionEvent::Resumed>())
        sessionDidResume(resumed->task);
    else if (const auto* stopped = event.as<SessionEvent::Stopped>())
        sessionDidStop(stopped->task);
    else if (event.as<SessionEvent::ResetCompleted>())
        showSessionCountReset();
}

// Activation and deactivation change only the header, the cell's state and the dial, so they
// return before any reload or new total. Kinds not named here count as a change of the task itself
// and go to taskDidChange.
void ViewController::handleTaskEvent(const TavrinManager::TaskEvent& event)
{
    using TaskEvent = TavrinManager::TaskEvent;
    if (const auto* activated = event.as<TaskEvent::Activated>()) {
        showActiveTask(activated->task);
        // The newly active task's row shows its box.
        showCellState(activated->task);
        return;
    }
    if (const auto* deactivated = event.as<TaskEvent::Deactivated>()) {
        taskDidDeactivate(deactivated->task);
        return;
    }
    if (event.as<TaskEvent::RunAdded>() || event.as<TaskEvent::RunDeleted>()) {
        // The task's worked time changed with its sessions (added or deleted on a dial or a
        // log, or by an undo after they closed).
        if (const auto& task = event.task()) {
            reloadRowOrTable(task, event.index());
            // Sessions do not alter the name or description, so only the header's details are
            // shown again.
            if (task == manager().activeTask())
                showActiveTaskDetails(task);
        }
        updateTotalWorkedTime();
        return;
    }
    taskDidChange(event.task(), event.index());
}

// Asks the manager for the state at the time of the call, so it must run after the manager has
// changed it. Without a cell there is nothing to do: viewForRow configures the cell when the row
// is next shown.
void ViewController::showCellState(const std::shared_ptr<TavrinTask>& task)
{
    if (!task)
        return;
    TaskTableCellView* cell = cellView(task);
    if (!cell)
        return;
    const TavrinTaskState state = manager().taskState(*task);
    cell->stateBinder().update(state);
    cell->showBoxForState(state);
}

// Rebuilds one row if the list, the table and the model all agree that `index` is this task's,
// else the whole table. For example, an event for row 2 that arrives after a task was inserted
// above finds another task at 2, and everything reloads. The bounds are tested before either list
// is indexed, so keep the order of the conditions.
void ViewController::reloadRowOrTable(
    const std::shared_ptr<TavrinTask>& task, std::optional<int> index)
{
    if (!m_tasksTableView || !m_model)
        return;
    const auto& listed = manager().tasks();
    // A deferred event may find its row holding another task by now: then the whole table.
    const bool sameRow = index && *index >= 0 && *index < int(listed.size())
        && *index < m_tasksTableView->numberOfRows() && listed[std::size_t(*index)] == task
        && m_model->task(*index) == task;
    // The table may also refuse to reload a single row; the full reload then takes over.
    if (!sameRow || !m_tasksTableView->reloadDataForRow(*index))
        m_tasksTableView->reloadData();
}

void ViewController::taskDidChange(
    const std::shared_ptr<TavrinTask>& task, std::optional<int> index)
{
    // Taking the mark clears it, so just one reload is skipped. The header and the total below are
    // still brought up to date.
    if (!takeTaskEditing(task))
        reloadRowOrTable(task, index);
    if (task && task == manager().activeTask())
        showActiveTask(task);
    // A reset, an edit of its runs or a change of what is listed.
    updateTotalWorkedTime();
}

void ViewController::taskDidDeactivate(const std::shared_ptr<TavrinTask>& task)
{
    if (!task)
        return;
    if (TaskTableCellView* cell = cellView(task)) {
        cell->stateBinder().update(TavrinTaskState::Idle);
        cell->box()->hide();
    }
    // The dial is opened for the active task, which this one no longer is. It closes even when the
    // table shows no cell for the task.
    m_todayDial->dismiss();
}

// The total is updated even without a task. The stored time is written last, over whatever live
// time the header and the cell were showing.
void ViewController::sessionDidStop(const std::shared_ptr<TavrinTask>& task)
{
    showCellState(task);
    updateTotalWorkedTime();
    if (!task)
        return;
    // What the store holds now, not the last tick's live time (a short run is gone).
    const double worked = task->workedTime();
    taskWorkedTimeBinder().update(worked);
    if (TaskTableCellView* cell = cellView(task))
        cell->showWorkedTime(worked);
}

void ViewController::sessionDidStart(const std::shared_ptr<TavrinTask>& task, double)
{
    showCellState(task);
}

void ViewController::sessionDidResume(const std::shared_ptr<TavrinTask>& task)
{
    showCellState(task);
}

void ViewController::timerDidFire(double, double) { }

// Break sessions and sessions without a task leave the list as it is. A task that is not listed
// has no row here and no share in the total.
void ViewController::runDidChange(const std::shared_ptr<TavrinRun>& run)
{
    if (!run || run->kind() == QLatin1String("break"))
        return;
    const auto task = run->task();
    if (!task)
        return;
    const auto row = manager().indexOfTask(task);
    if (!row)
        return;
    reloadRowOrTable(task, row);
    updateTotalWorkedTime();
    if (task == manager().activeTask()) {
        showActiveTask(task);
        m_todayDial->refresh(run);
    }
}

// The row comes from the manager's list, but the cell from the table, which may not have reloaded
// since the list changed. Comparing with the model keeps a caller from writing one task's state
// into another task's cell. Callers must expect null.
TaskTableCellView* ViewController::cellView(const std::shared_ptr<TavrinTask>& task)
{
    if (!task || !m_tasksTableView || !m_model)
        return nullptr;
    const auto row = manager().indexOfTask(task);
    if (!row || m_model->task(*row) != task)
        return nullptr;
    return m_tasksTableView->viewAtRow(*row, true);
}
