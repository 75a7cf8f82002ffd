#pragma once

#include "app/HeaderEditing.h"
#include "app/TaskFilterMenus.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/TasksTableViewDelegate.h"
#include "app/TotalAndSearchBar.h"
#include "app/TotalWorkedTimeStackView.h"
#include "desktop/CommandHandlers.h"
#include "desktop/SceneRegistry.h"
#include "platform/Binder.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationCenter.h"
#include "store/TavrinManager.h"
#include "timer/Mode.h"
#include "timer/TavrinWork.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class HeaderEditing;
class MainDescriptionButton;
class QLabel;
class QWidget;
class TaskFilterMenus;
class TaskCommands;
class TaskSearchField;
class TaskTableCellView;
class TotalAndSearchBar;
class TaskTableModel;
class TasksTableView;
class TavrinRun;
class TodayDial;
class TavrinTask;
class TotalWorkedTimeStackView;

// The controller of a task list: the tasks the manager lists, a header with the active task
// (name, description, worked time) and a welcome view while the store holds no task. It
// changes nothing in the store itself: commands go to TavrinManager, and every change the
// manager announces comes back through its events and is shown here at once (a task event
// with a row rebuilds that row only; one without reloads the table).
//
// It is the data source and delegate of its task table. The base of the main window's content
// (MainViewController) and of the tray popover's list.
//
// The view is made on first use of view() (viewDidLoad then runs); the controller does not own
// it once it is put in a window, but must be destroyed before it.
class ViewController : public QObject,
                       public CommandHandlers,
                       public TasksTableViewDelegate,
                       public SegueSource {
    Q_OBJECT

public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return m_view != nullptr; }

    // ---- Outlets (valid once the view is loaded) ----
    QLabel* taskNameLabel() const { return m_taskNameLabel; }
    QLabel* taskDescriptionLabel() const { return m_taskDescriptionLabel; }
    QWidget* welcomeMessageView() const { return m_welcomeMessageView; }
    TasksTableView* tasksTableView() const { return m_tasksTableView; }
    TaskTableModel* taskTableModel() const { return m_model.data(); }
    TotalWorkedTimeStackView* taskWorkedTimeStackView() const { return m_taskWorkedTimeStackView; }
    // The header's recent-descriptions button, found beside the description label; may be null.
    MainDescriptionButton* mainDescriptionButton() const;
    // The bar under the list (total and search field), its search field, and the parts that
    // drive them and the header's editing.
    TotalAndSearchBar* totalAndSearchBackgroundView() const { return m_totalAndSearchBar; }
    TaskSearchField* searchField() const;
    TaskFilterMenus* filterMenus() const { return m_filterMenus; }
    HeaderEditing* headerEditing() const { return m_headerEditing; }

    // Set when a cell's description was just sent to the store: the next change of that task
    // then skips its reload (the cell being edited is not rebuilt under the user). Changes of
    // other tasks reload as usual.
    bool taskEditing() const { return m_taskEditing; }
    const std::shared_ptr<TavrinTask> taskEditingTask() const { return m_taskEditingTask.lock(); }
    void setTaskEditing(const std::shared_ptr<TavrinTask>& task);
    // false clears the mark; true marks without a task, so the next change of any task takes
    // it.
    void setTaskEditing(bool editing);
    // Whether a change of `task` is the one the mark waits for; if so the mark goes.
    bool takeTaskEditing(const std::shared_ptr<TavrinTask>& task);

    // Ends any edit in the view's window (committing it); false when an edit refuses to end.
    bool commitEditing();

    // ---- Life cycle ----
    virtual void viewDidLoad();
    virtual void viewWillAppear();

    // ---- Manager events ----
    virtual void observeManagerEvents();
    virtual void handleManagerEvent(const TavrinManager::Event& event);
    virtual void stopObservingManagerEvents();
    bool isObservingManagerEvents() const { return bool(m_tavrinManagerNotificationObserver); }
    // The total follows the `showTotalWorkedTime` setting while this observes it.
    void observeShowTotalWorkedTime();
    void stopObservingShowTotalWorkedTime();
    bool isObservingShowTotalWorkedTime() const { return bool(m_showTotalWorkedTimeObserver); }

    virtual void setUpAfterLoad();
    // Everything anew: welcome view, circles, work state, header, search field, table, total.
    virtual void refreshAll();
    // The header's name and description of `task` (or none), then its details.
    virtual void showActiveTask(const std::shared_ptr<TavrinTask>& task);
    // The header's worked time and description button (the circles without a task).
    virtual void showActiveTaskDetails(const std::shared_ptr<TavrinTask>& task);
    // Reloads the task's row (`index` checked against the list) or the table, then the header
    // when it is the active task.
    virtual void taskDidChange(const std::shared_ptr<TavrinTask>& task, std::optional<int> index);
    virtual void taskDidDeactivate(const std::shared_ptr<TavrinTask>& task);
    // A session stopped or paused on `task`: its cell state, the total, and the worked time
    // the store holds in the header and its row.
    virtual void sessionDidStop(const std::shared_ptr<TavrinTask>& task);
    // An editor changed one session: the task's row, the total and, for the active task, the
    // header.
    virtual void runDidChange(const std::shared_ptr<TavrinRun>& run);
    // Tab goes from the list through its rows' controls in row order, then to the search field.
    void updateTabOrder();
    // The cell of the task's row, or null when the table does not show it.
    virtual TaskTableCellView* cellView(const std::shared_ptr<TavrinTask>& task);
    // The cell of `task` shows its state, and its box for the active and the running task.
    void showCellState(const std::shared_ptr<TavrinTask>& task);
    // Whether the store holds any task, listed or not.
    bool hasTasks() const;

    // The worked time in the header: get gives the active task's, update shows a value.
    const RequiredBinder<double>& taskWorkedTimeBinder();

    // ---- The day dial of today ----
    // The dial opened for the active task while its popover is open, and its segue.
    TodayDial& todayDial() const { return *m_todayDial; }
    // Opens the dial of today for the active task beside `control`; nothing without an active
    // task.
    void showTodayDial(QWidget* control);
    // "TodayRunSliceEditorSegue" prepares the dial, "TaskLogSegue" (a task as sender, anything
    // else is the fatal stop "Bad sender for ShowLogSegue") gives the log its task; other
    // segues need nothing.
    void prepareForSegue(Segue& segue, const std::any& sender) override;

    // ---- Task commands ----
    // The commands on the list's tasks; the cells' controls and the row actions use them.
    TaskCommands& taskCommands() const { return *m_taskCommands; }
    // The welcome view's link: a new task, as "addTask:" makes one. Nothing in this class.
    virtual void addTaskFromWelcomeView() { }

    // ---- Hooks of the circles, the filter and the total, the header editing ----
    // The bodies here do only what the list itself needs; the circles, the filter bar and the
    // recent-descriptions button fill them in.
    virtual void titleCircleButtons() { }
    virtual void showWorkState(TavrinWork::State state) { (void)state; }
    virtual void timerDidFire(double remaining, double runningTime);
    virtual void sessionDidStart(const std::shared_ptr<TavrinTask>& task, double duration);
    virtual void sessionDidResume(const std::shared_ptr<TavrinTask>& task);
    virtual void durationDidChange(Mode mode, double seconds)
    {
        (void)mode;
        (void)seconds;
    }
    virtual void modeDidSwitch(Mode mode) { (void)mode; }
    virtual void showSessionCountReset() { }
    virtual void showIdleCircles() { }
    virtual void setTotalVisible(bool visible);
    virtual void updateSearchField();
    virtual void updateFilterMenus();
    virtual void updateTotalWorkedTime();
    virtual void refreshRecentDescriptionsMenu();
    // The total worked time of the listed tasks, in seconds.
    double computeTotalWorkedTime() const;

    // ---- The header's editing ----
    virtual void beginTaskNameEditing();
    virtual void beginDescriptionEditing();
    // Builds the menu of recent descriptions for the header's button.
    virtual void buildRecentDescriptionsMenu(MainDescriptionButton* button);
    // "taskDescriptionAction:" (body setDescriptionFromCell): a cell's description field ended
    // an edit; `sender` is that field.
    void taskDescriptionAction(QObject* sender);
    virtual void setDescriptionFromCell(QObject* sender);

    // The row of a control in the table when it is a listed task's row, else none.
    std::optional<int> validRowOf(QObject* control) const;

    // ---- Table data source ----
    // The listed tasks, as untyped objects.
    ManagedObject::ObjectList objects() const;
    // Gives the tasks among `objects` the indexes of their new order (top n - 1 ... bottom 0),
    // straight on the objects: no undo step, no event. Then reloads the table.
    void setObjects(const ManagedObject::ObjectList& objects);

    QWidget* viewForRow(TasksTableView& table, int row) override;
    bool shouldSelectRow(TasksTableView& table, int row) override;
    std::vector<TaskRowAction> rowActions(
        TasksTableView& table, int row, RowActionEdge edge) override;
    bool writeRows(
        TasksTableView& table, const std::vector<int>& rows, QMimeData& pasteboard) override;
    DragOperation validateDrop(
        TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation) override;
    bool acceptDrop(
        TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation) override;

protected:
    TavrinManager& manager() const { return TavrinManager::shared(); }
    // Makes the view and its outlets.
    virtual QWidget* loadView();
    // A new cell for the table (the main window's expanded cell, the popover's plain one).
    virtual TaskTableCellView* makeCell();
    virtual QString cellIdentifier() const;
    // Joins a new cell's controls to the actions above.
    virtual void connectCell(TaskTableCellView* cell);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleSessionEvent(const TavrinManager::SessionEvent& event);
    void handleTaskEvent(const TavrinManager::TaskEvent& event);
    // The row reloads when `index` still holds the task, else the table.
    void reloadRowOrTable(const std::shared_ptr<TavrinTask>& task, std::optional<int> index);

    class CommandsHost;
    std::unique_ptr<CommandsHost> m_commandsHost;
    std::unique_ptr<TaskCommands> m_taskCommands;
    QPointer<QWidget> m_view;
    Observation m_tavrinManagerNotificationObserver;
    Observation m_showTotalWorkedTimeObserver;
    Observation m_recentDescriptionsObserver;
    bool m_taskEditing = false;
    bool m_taskEditingKeyed = false;
    std::weak_ptr<TavrinTask> m_taskEditingTask;
    QPointer<TotalAndSearchBar> m_totalAndSearchBar;
    QPointer<TaskFilterMenus> m_filterMenus;
    QPointer<HeaderEditing> m_headerEditing;
    QPointer<QLabel> m_taskNameLabel;
    QPointer<QLabel> m_taskDescriptionLabel;
    QPointer<QWidget> m_welcomeMessageView;
    QPointer<TasksTableView> m_tasksTableView;
    QPointer<TaskTableModel> m_model;
    QPointer<TotalWorkedTimeStackView> m_taskWorkedTimeStackView;
    std::optional<RequiredBinder<double>> m_taskWorkedTimeBinder;
    std::unique_ptr<TodayDial> m_todayDial;
};
