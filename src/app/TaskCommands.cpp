/*
 * Carries out the task commands that buttons and menus send, for whichever list plays the host.
 * The constructor binds each command name to a method, and installIn() offers the same names to a
 * set of handlers that call back into this object. A method finds its task through the host's row
 * for the sender, lets the host finish open text editing where the command needs it, and then asks
 * the shared manager to make the change. The host also does what concerns the view, such as
 * showing a log or starting a name edit.
 */
#include "app/TaskCommands.h"

#include "desktop/Presenters.h"
#include "platform/Localization.h"
#include "platform/RunLoop.h"
#include "store/RequestPause.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>

namespace {

TavrinManager& manager()
{
    return TavrinManager::shared();
}

// Actions carry the tag in data(), other senders in a “tag” property. A null sender or an absent
// tag gives 0.
int tagOf(QObject* sender)
{
    if (auto* action = qobject_cast<QAction*>(sender))
        return action->data().toInt();
    return sender ? sender->property("tag").toInt() : 0;
}

} // namespace

QStringList TaskCommands::commands()
{
    // installIn() walks this list, so a command bound in the constructor but absent here would not
    // reach the handlers.
    return { QStringLiteral("addTask:"), QStringLiteral("taskAction:"),
        QStringLiteral("subtractMinuteAction:"), QStringLiteral("addMinuteAction:"),
        QStringLiteral("popupButtonAction:"), QStringLiteral("logButton:") };
}

TaskCommands::TaskCommands(Host& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{
    on(QStringLiteral("addTask:"), [this](QObject*) { addNewTask(); });
    on(QStringLiteral("taskAction:"), [this](QObject* sender) { startOrPauseTask(sender); });
    on(QStringLiteral("subtractMinuteAction:"),
        [this](QObject* sender) { subtractMinute(sender); });
    on(QStringLiteral("addMinuteAction:"), [this](QObject* sender) { addMinute(sender); });
    on(QStringLiteral("popupButtonAction:"),
        [this](QObject* sender) { handleTaskMenu(sender, tagOf(sender)); });
    on(QStringLiteral("logButton:"), [this](QObject* sender) { showTaskLogForRow(sender); });
}

TaskCommands::~TaskCommands() = default;

void TaskCommands::installIn(CommandHandlers& handlers)
{
    for (const QString& command : commands()) {
        // The name is copied into both callbacks, but this object is captured by pointer: it must
        // live as long as the handlers may call it.
        handlers.on(
            command, [this, command](QObject* sender) { performCommand(command, sender); },
            [this, command](QAction* action) { return validateCommand(command, action); });
    }
}

std::shared_ptr<TavrinTask> TaskCommands::taskOf(QObject* control) const
{
    const std::optional<int> row = m_host.validRowOf(control);
    if (!row)
        return nullptr;
    const auto tasks = manager().tasks();
    // The host's row is checked against the present list too, which may have changed. With three
    // tasks, rows 0 to 2 pass and row 3 gives null.
    if (*row < 0 || *row >= static_cast<int>(tasks.size()))
        return nullptr;
    return tasks[static_cast<size_t>(*row)];
}

std::shared_ptr<TavrinTask> TaskCommands::rowOrActiveTask(QObject* sender) const
{
    // A sender without a row, such as a menu bar command, acts on the active task. The result is
    // null when there is none either.
    if (auto task = taskOf(sender))
        return task;
    return manager().activeTask();
}

void TaskCommands::addNewTask()
{
    // If the host cannot finish the open edit, no task is made.
    if (!m_host.commitEditing())
        return;
    manager().newTask();
    m_host.taskWasAdded();
    QPointer<TaskCommands> self(this);
    // Editing starts after a delay, by which time this object may be gone; the QPointer covers
    // that.
    RunLoop::main().after(nameEditingDelay, [self] {
        if (self)
            self->m_host.beginTaskNameEditing();
    });
}

AlertRequest TaskCommands::deleteConfirmation(const TavrinTask& task)
{
    AlertRequest request;
    request.style = AlertStyle::Informational;
    request.messageText = localized("Eliminazione compito", "Delete task confirmation title");
    // One key with the name as its argument, so that every language has its text; it does not
    // call the deletion final, since Undo brings the task back.
    request.informativeText = formatted(
        localized("deleteTaskConfirmationMessage", "Delete task confirmation message"),
        { task.name().value_or(QString()) });
    // Cancel is the default button, so confirming without reading does not delete.
    request.buttons = {
        AlertButton { cancelIdentity(), localized("Annulla", "Cancel button"), true },
        AlertButton { deleteIdentity(), localized("Elimina", "Delete button"), false },
    };
    // No parent: the alert is application-modal, not a sheet.
    return request;
}

void TaskCommands::confirmDeleteTask(const std::shared_ptr<TavrinTask>& task)
{
    if (!task || !m_host.commitEditing())
        return;
    // The callback holds the task alive until the answer. The task may have been deleted by other
    // means while the alert was open, hence the second check.
    Presenters::current().showAlert(deleteConfirmation(*task), [task](const QString& identity) {
        if (identity == deleteIdentity() && !task->isDeleted())
            manager().deleteTask(task);
    });
}

void TaskCommands::startOrPauseTask(QObject* sender)
{
    if (!m_host.commitEditing())
        return;
    auto* button = qobject_cast<QAbstractButton*>(sender);
    if (!button)
        return;
    // A checkable button has already changed state when its click arrives, so unchecked means that
    // it was on before.
    if (!button->isChecked()) {
        // The user clicked "Stop".
        requestPause();
        return;
    }
    std::shared_ptr<TavrinTask> task = taskOf(sender);
    if (!task)
        return;
    TavrinManager& m = manager();
    // The clicked row decides the task in each state. Idle starts a work or break session on it by
    // the session's mode, running moves the current session to it, and paused resumes the session
    // with it.
    switch (m.state()) {
    case TavrinWork::State::idle:
        if (m.tavrinSet()->session->mode == Mode::Break)
            m.startBreak(task);
        else
            m.startWork(task);
        break;
    case TavrinWork::State::running:
        m.moveSession(task);
        break;
    case TavrinWork::State::paused:
        m.resumeSession(task);
        break;
    }
}

void TaskCommands::subtractMinute(QObject* sender)
{
    if (auto task = rowOrActiveTask(sender))
        manager().subtractTime(task, 60);
}

void TaskCommands::addMinute(QObject* sender)
{
    if (auto task = rowOrActiveTask(sender))
        manager().addTime(task, 60);
}

void TaskCommands::toggleTaskComplete(const std::shared_ptr<TavrinTask>& task)
{
    // The task is not checked for null here; handleTaskMenu() has done so before calling.
    manager().setTask(task, !task->complete());
}

void TaskCommands::resetTask(const std::shared_ptr<TavrinTask>& task)
{
    if (m_host.commitEditing())
        manager().resetTask(task);
}

void TaskCommands::handleTaskMenu(QObject* sender, int tag)
{
    // Uses taskOf() without the fallback to the active task: a row that has vanished must not
    // reset or delete another task.
    std::shared_ptr<TavrinTask> task = taskOf(sender);
    if (!task)
        return;
    switch (tag) {
    case toggleComplete:
        toggleTaskComplete(task);
        break;
    case reset:
        resetTask(task);
        break;
    case remove:
        confirmDeleteTask(task);
        break;
    case sessionsLog:
        m_host.showTaskLog(task);
        break;
    default:
        break;
    }
}

void TaskCommands::showTaskLogForRow(QObject* sender)
{
    // A sender without a valid row shows no log.
    if (auto task = taskOf(sender))
        m_host.showTaskLog(task);
}
