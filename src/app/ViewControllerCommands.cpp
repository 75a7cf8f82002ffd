// The commands a task list offers on its tasks; each is passed on to the manager.
#include "app/ViewController.h"

#include "app/ExpandedTaskTableCellView.h"
#include "app/TaskCommands.h"
#include "app/TaskTableCellView.h"
#include "app/TasksTableView.h"
#include "desktop/Presenters.h"
#include "platform/Localization.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QAbstractButton>

// Finds the row of the table that holds `control`, which may sit deep inside a cell. The row is
// checked against the manager's list as well, because the table can still show rows the list has
// lost until it reloads. A null control, or one outside the table, gives none.
std::optional<int> ViewController::validRowOf(QObject* control) const
{
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget || !m_tasksTableView)
        return std::nullopt;
    const int row = m_tasksTableView->rowForView(widget);
    if (row < 0 || row >= int(manager().tasks().size()))
        return std::nullopt;
    return row;
}

void ViewController::taskAction(QObject* sender)
{
    startOrPauseTask(sender);
}

void ViewController::subtractMinuteAction(QObject* sender)
{
    subtractMinute(sender);
}

void ViewController::addMinuteAction(QObject* sender)
{
    addMinute(sender);
}

void ViewController::popupButtonAction(QObject* sender, int tag)
{
    handleTaskMenu(sender, tag);
}

void ViewController::startOrPauseTask(QObject* sender)
{
    auto* button = qobject_cast<QAbstractButton*>(sender);
    if (!button || !commitEditing())
        return;
    // The click has already flipped the button: off is a click on "Stop".
    if (!button->isChecked()) {
        manager().requestPause();
        return;
    }
    // Looked up only after commitEditing, since a committed edit can come back as a manager event
    // that reloads the table.
    const auto row = validRowOf(sender);
    if (!row)
        return;
    const std::shared_ptr<TavrinTask> task = manager().tasks()[std::size_t(*row)];
    // One session exists at a time, so the state decides what a click on "Start" means: idle
    // begins a break or work by the current mode, running hands the session over to this task, and
    // paused resumes it on this task, which need not be the one it was paused on.
    switch (manager().state()) {
    case TavrinWork::State::idle:
        if (manager().tavrinSet()->session->mode == Mode::Break)
            manager().startBreak(task);
        else
            manager().startWork(task);
        break;
    case TavrinWork::State::running:
        manager().moveSession(task);
        break;
    case TavrinWork::State::paused:
        manager().resumeSession(task);
        break;
    }
}

void ViewController::subtractMinute(QObject* sender)
{
    if (const auto row = validRowOf(sender))
        manager().subtractTime(manager().tasks()[std::size_t(*row)], 60);
    else if (const auto& active = manager().activeTask())
        // The header's worked time: the active task, as for the plus button.
        manager().subtractTime(active, 60);
}

void ViewController::addMinute(QObject* sender)
{
    if (const auto row = validRowOf(sender))
        manager().addTime(manager().tasks()[std::size_t(*row)], 60);
    else if (const auto& active = manager().activeTask())
        manager().addTime(active, 60);
}

// An unknown tag, or a sender outside the listed rows, does nothing. Reset goes ahead only once
// open edits have ended.
void ViewController::handleTaskMenu(QObject* sender, int tag)
{
    const auto row = validRowOf(sender);
    if (!row)
        return;
    const std::shared_ptr<TavrinTask> task = manager().tasks()[std::size_t(*row)];
    switch (tag) {
    case ExpandedTaskTableCellView::CompleteTag:
        manager().setTask(task, !task->complete());
        break;
    case ExpandedTaskTableCellView::ResetTag:
        if (commitEditing())
            manager().resetTask(task);
        break;
    case ExpandedTaskTableCellView::DeleteTag:
        confirmDeleteTask(task);
        break;
    default:
        break;
    }
}

// `task` is used again after the alert has been answered, so callers should pass a pointer they
// hold themselves, as handleTaskMenu does, not a reference into a list that may change meanwhile.
// Any answer but the delete button's keeps the task.
void ViewController::confirmDeleteTask(const std::shared_ptr<TavrinTask>& task)
{
    if (!task || !commitEditing())
        return;
    if (Presenters::current().runAlert(TaskCommands::deleteConfirmation(*task))
        == TaskCommands::deleteIdentity())
        manager().deleteTask(task);
}
