#pragma once

#include "desktop/CommandHandlers.h"
#include "desktop/Presenter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TavrinTask;

// The commands a task list offers on its tasks: adding one, deleting one after asking,
// starting, moving, resuming and pausing the timer from a row's Start/Stop button, a minute
// more or less of worked time, the row menu and the sessions log. Everything is passed on to
// TavrinManager; the list shows the results when the manager's events come back.
//
// The commands keep no state of their own. They reach the list through Host, so that the main
// window, the tray popover and tests can each provide theirs.
class TaskCommands : public QObject, public CommandHandlers {
    Q_OBJECT

public:
    // What the commands need of the task list they act for.
    class Host {
    public:
        virtual ~Host() = default;
        // Ends the edit in progress; false when it refuses to end.
        virtual bool commitEditing() = 0;
        // The row of a control of the list when it holds a listed task, else none.
        virtual std::optional<int> validRowOf(QObject* control) const = 0;
        // A task was added: the table reloads and the welcome view goes.
        virtual void taskWasAdded() = 0;
        // Opens the active task's name for editing.
        virtual void beginTaskNameEditing() = 0;
        // Shows the task's sessions log (its open window, or a new one).
        virtual void showTaskLog(const std::shared_ptr<TavrinTask>& task) = 0;
    };

    // The tags of the row menu's items.
    enum MenuTag { toggleComplete = 1, reset = 2, remove = 3, sessionsLog = 4 };

    // The name field opens this long after a task was added.
    static constexpr double nameEditingDelay = 0.5;

    // The identities of the delete confirmation's buttons.
    static QString cancelIdentity() { return QStringLiteral("cancel"); }
    static QString deleteIdentity() { return QStringLiteral("delete"); }

    // The selectors answered here.
    static QStringList commands();

    // `host` must outlive this object.
    explicit TaskCommands(Host& host, QObject* parent = nullptr);
    ~TaskCommands() override;

    // Registers every command of this object in `handlers` (the controller the responder
    // chain reaches), forwarding to this object. This object must outlive `handlers`' use.
    void installIn(CommandHandlers& handlers);

    // "addTask:"
    void addNewTask();
    // Asks, then deletes the task in one undo step.
    void confirmDeleteTask(const std::shared_ptr<TavrinTask>& task);
    // The alert confirmConfirmDeleteTask shows.
    static AlertRequest deleteConfirmation(const TavrinTask& task);
    // "taskAction:": `sender` is the row's two-state Start/Stop button, already flipped.
    void startOrPauseTask(QObject* sender);
    // "subtractMinuteAction:" / "addMinuteAction:": a minus or plus button of a row, or of
    // the header (no row), which acts on the active task.
    void subtractMinute(QObject* sender);
    void addMinute(QObject* sender);
    // Completes the task, or takes it back into progress.
    void toggleTaskComplete(const std::shared_ptr<TavrinTask>& task);
    // Ends the edit in progress, then deletes every session of the task in one undo step.
    void resetTask(const std::shared_ptr<TavrinTask>& task);
    // "popupButtonAction:": the row menu's item with `tag` was chosen.
    void handleTaskMenu(QObject* sender, int tag);
    // "logButton:"
    void showTaskLogForRow(QObject* sender);

    // The task of a control's row, or null.
    std::shared_ptr<TavrinTask> taskOf(QObject* control) const;

private:
    // The row task of `sender`, else (the header) the active task.
    std::shared_ptr<TavrinTask> rowOrActiveTask(QObject* sender) const;

    Host& m_host;
};
