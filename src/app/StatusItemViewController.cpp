/*
 * Adapts the general task list to a popover that is shown and hidden many times. loadView() wraps
 * the list in a background widget, and that widget's Hide event is what ends the observing that
 * viewWillAppear() starts. Since changes go unnoticed while hidden, refreshAll() reads the setting
 * and the session's mode again. Actions that concern the main window, such as adding a task or
 * repeating a reorder, go through the application delegate.
 */
#include "app/StatusItemViewController.h"

#include "app/ApplicationDelegate.h"
#include "app/MainWindow.h"
#include "app/StatusItemVisualEffectView.h"
#include "app/TaskTableCellView.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/WindowController.h"
#include "app/WorkBreakCircles.h"
#include "desktop/SceneRegistry.h"
#include "platform/Log.h"
#include "store/Settings.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

// A missing delegate and one of another type both end as null here and so in fatal(). Callers get
// a reference and need no check; the dereference relies on fatal() not returning.
ApplicationDelegate& applicationDelegate()
{
    auto* delegate = AppDelegate::isRegistered()
        ? dynamic_cast<ApplicationDelegate*>(&AppDelegate::shared())
        : nullptr;
    if (!delegate)
        fatal("Invalid app delegate");
    return *delegate;
}

} // namespace

void StatusItemViewController::registerScene(SceneRegistry& registry)
{
    registry.registerScene(
        sceneIdentifier(), [] { return std::unique_ptr<QObject>(new StatusItemViewController); });
}

StatusItemViewController::StatusItemViewController(QObject* parent)
    : ViewController(parent)
{
}

StatusItemViewController::~StatusItemViewController()
{
    // m_background is a QPointer, so it is null here if the widget was deleted first.
    if (m_background)
        m_background->removeEventFilter(this);
}

QWidget* StatusItemViewController::loadView()
{
    QWidget* list = ViewController::loadView();
    // The list's own background would hide the popover's.
    list->setAutoFillBackground(false);
    auto* background = new StatusItemVisualEffectView;
    auto* layout = new QVBoxLayout(background);
    // One pixel on each side keeps the list off the border line that the background paints.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list);
    if (TaskTableModel* model = taskTableModel()) {
        model->setCompactOnly(true);
        // The plain cell puts the description under the name: it needs the large height.
        model->setRowHeights(
            TaskTableModel::defaultLargeRowHeight, TaskTableModel::defaultLargeRowHeight);
    }
    // The background is the view handed out, so its Hide event stands for the whole popover
    // content.
    background->installEventFilter(this);
    setStatusItemVisualEffectView(background);
    return background;
}

void StatusItemViewController::setStatusItemVisualEffectView(StatusItemVisualEffectView* view)
{
    if (!view)
        fatal("The status item popover has no background view");
    m_background = view;
    // The action is stored in the widget, which may outlive this controller; the QPointer turns a
    // late double click into nothing.
    QPointer<StatusItemViewController> self(this);
    view->setDoubleClickAction([self] {
        if (self)
            applicationDelegate().toggleMainWindow(self);
    });
}

bool StatusItemViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Qt also sends Hide to a visible child when its window is hidden, so closing the popover
    // arrives here.
    if (watched == m_background && event->type() == QEvent::Hide)
        viewWillDisappear();
    return ViewController::eventFilter(watched, event);
}

void StatusItemViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    // Anew: the registration made at load goes first, so one is held at a time.
    observeManagerEvents();
    observeShowTotalWorkedTime();
}

void StatusItemViewController::viewWillDisappear()
{
    stopObservingManagerEvents();
    stopObservingShowTotalWorkedTime();
}

void StatusItemViewController::setUpAfterLoad()
{
    // The popover shows the session's mode as it is; the main window starts on work.
    setTotalVisible(Settings::showTotalWorkedTime());
    modeDidSwitch(manager().tavrinSet()->session->mode);
    refreshAll();
}

void StatusItemViewController::refreshAll()
{
    // Both may have changed while the popover was hidden and nothing was observed.
    setTotalVisible(Settings::showTotalWorkedTime());
    modeDidSwitch(manager().tavrinSet()->session->mode);
    ViewController::refreshAll();
}

void StatusItemViewController::timerDidFire(double remaining, double runningTime)
{
    ViewController::timerDidFire(remaining, runningTime);
    // Without a live worked time the base class's update is all that happens; the header and the
    // row keep their last values.
    const std::optional<double> worked = WorkBreakCircles::liveWorkedTime(runningTime);
    if (!worked)
        return;
    taskWorkedTimeBinder().update(*worked);
    // There may be no cell for the active task, hence the check.
    if (TaskTableCellView* cell = cellView(manager().activeTask()))
        cell->showWorkedTime(*worked);
}

void StatusItemViewController::addTaskFromWelcomeView()
{
    ApplicationDelegate& delegate = applicationDelegate();
    // The popover is closed before the main window is brought forward. The check for a loaded view
    // comes first, as there is no window to close without one.
    if (QWidget* popover = isViewLoaded() ? view()->window() : nullptr)
        popover->close();
    delegate.unhideMe();
    if (WindowController* window = delegate.windowController())
        window->sendToContent(QStringLiteral("addTask:"), this);
}

std::vector<TaskRowAction> StatusItemViewController::rowActions(
    TasksTableView& table, int row, RowActionEdge edge)
{
    std::vector<TaskRowAction> actions = ViewController::rowActions(table, row, edge);
    // Only the titles are emptied; the rest of each action stays as the base class made it.
    for (TaskRowAction& action : actions)
        action.title.clear();
    return actions;
}

bool StatusItemViewController::acceptDrop(
    TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation)
{
    // A refused drop changed nothing, so the other list is reloaded only after success.
    if (!ViewController::acceptDrop(table, info, row, operation))
        return false;
    reloadMainWindowList();
    return true;
}

void StatusItemViewController::reloadMainWindowList()
{
    WindowController* windowController = applicationDelegate().windowController();
    ViewController* list = windowController ? windowController->listController() : nullptr;
    // The main window may be absent or its table not yet made; then there is nothing to reload.
    if (list && list != this && list->tasksTableView())
        list->tasksTableView()->reloadData();
}
