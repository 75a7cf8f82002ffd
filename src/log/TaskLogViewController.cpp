/*
 * Runs the log of one task: builds its view, keeps the table in step with the manager's events and
 * opens the editors of days and sessions. A task must be set before the view is asked for. Events
 * end in reloadRuns, which gathers requests into one performReloadRuns: the sessions are filtered,
 * grouped and put into the model, the selection is restored by session, and a waiting completion
 * runs last. The day dial and the table follow each other's selection, with m_selectingQuietly
 * keeping the log's own changes from being taken for the user's. Closing the window closes the
 * popovers before the observers and binders go.
 */
#include "log/TaskLogViewController.h"

#include "app/ApplicationDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "editors/RunSliceEditor.h"
#include "editors/TavrinRunEditor.h"
#include "kit/HeaderedView.h"
#include "kit/LoadedView.h"
#include "kit/Popover.h"
#include "kit/WindowFrameAutosave.h"
#include "log/DateRangeView.h"
#include "log/DeleteTableView.h"
#include "log/DoubleClickableText.h"
#include "log/RunGroupRow.h"
#include "log/TaskLogItemDelegate.h"
#include "log/TaskLogTableModel.h"
#include "log/TaskLogWindow.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/RunGroupsOfSessions.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace {

// Sessions the filter lets through, earliest start first (a session without a start first).
RunList arrange(RunList sessions, const TaskLogViewController::RunFilter& filter)
{
    // Without a filter the list is taken as it is.
    if (filter)
        std::erase_if(sessions,
            [&filter](const std::shared_ptr<TavrinRun>& run) { return !run || !filter(*run); });
    // Each start is read once: reading it goes through the stored values.
    std::vector<std::pair<std::optional<Date>, std::shared_ptr<TavrinRun>>> keyed;
    keyed.reserve(sessions.size());
    for (auto& run : sessions)
        keyed.emplace_back(run->startDate(), std::move(run));
    // Two sessions without a start compare as equal, which the sort needs for a consistent order,
    // and being stable it leaves them as they came. Starts of none, 9:00 and 8:00 become none,
    // 8:00, 9:00.
    std::stable_sort(keyed.begin(), keyed.end(),
        [](const auto& a, const auto& b) { return b.first && (!a.first || *a.first < *b.first); });
    // The loop above moved the sessions out and left null pointers behind. Both lists have the
    // same length, so each place is filled again.
    for (std::size_t i = 0; i < keyed.size(); ++i)
        sessions[i] = std::move(keyed[i].second);
    return sessions;
}

// Tells all observers that the task's sessions were edited. It is posted and not sent at once, so
// callers can finish their own work before anyone reacts.
void postRunsEdited(const std::shared_ptr<TavrinTask>& task)
{
    if (task)
        TavrinManager::shared().postTaskEventAsync(TavrinManager::TaskEvent::runsEdited(task));
}

} // namespace

// ---- Identifiers and registration -------------------------------------------------------------

const QString& TaskLogViewController::segueIdentifier()
{
    static const QString identifier = QStringLiteral("TaskLogSegue");
    return identifier;
}

const QString& TaskLogViewController::runSliceEditorSegue()
{
    static const QString identifier = QStringLiteral("RunSliceEditorSegue");
    return identifier;
}

const QString& TaskLogViewController::tavrinRunEditorSegue()
{
    static const QString identifier = QStringLiteral("TavrinRunEditorSegue");
    return identifier;
}

const QString& TaskLogViewController::runGroupRowIdentifier()
{
    static const QString identifier = QStringLiteral("RunGroupRow");
    return identifier;
}

void TaskLogViewController::registerScene(SceneRegistry& registry)
{
    registry.registerScene(
        sceneIdentifier(), [] { return std::unique_ptr<QObject>(new TaskLogViewController); });
    registry.registerSegue(segueIdentifier(), sceneIdentifier(),
        [](std::unique_ptr<QObject> destination, SegueSource*, const std::any&) {
            // The scene stays with its unique_ptr until the cast has succeeded: an object of
            // another type is destroyed on return and not leaked.
            auto* log = qobject_cast<TaskLogViewController*>(destination.get());
            if (!log)
                return;
            destination.release();
            auto* application = dynamic_cast<ApplicationDelegate*>(&AppDelegate::shared());
            TaskLogWindow::present(std::unique_ptr<TaskLogViewController>(log),
                application ? &application->menus() : nullptr);
        });
}

QColor TaskLogViewController::runningLabelColor(Mode mode)
{
    return mode == Mode::Break ? QColor::fromRgbF(0.749f, 0.352f, 0.949f, 1)
                               : QColor::fromRgbF(0.137f, 0.47f, 0.745f, 1);
}

// ---- Life cycle -------------------------------------------------------------------------------

TaskLogViewController::TaskLogViewController(QObject* parent)
    : QObject(parent)
{
    WindowController::answerUndoCommands(*this);
    // The delete command works on the selection of sessions. The second function answers whether
    // it applies now, which is false while the view has not been loaded and there is no table.
    on(
        DeleteTableView::deleteCommand(), [this](QObject* sender) { deleteSelectedRuns(sender); },
        [this](QAction*) -> std::optional<bool> {
            return m_runsTable && canDeleteSelection(*m_runsTable);
        });
    on(MainMenu::Command::focusFilter, [this](QObject*) { focusFilter(); });
}

TaskLogViewController::~TaskLogViewController()
{
    *m_alive = false;
    if (m_runEditorPopover)
        m_runEditorPopover->close();
    // The table can outlive the log when the view sits in a window. It is cut off from the
    // delegates, the signals and the model before those are deleted, or its next painting would
    // reach into freed objects.
    if (m_runsTable) {
        m_runsTable->setDeleteDelegate(nullptr);
        m_runsTable->disconnect(this);
        m_runsTable->setModel(nullptr);
        m_runsTable->setItemDelegate(nullptr);
    }
    delete m_itemDelegate;
    delete m_model;
    // A view never put in a window is the controller's own.
    if (m_view && !m_view->parentWidget())
        delete m_view.data();
}

void TaskLogViewController::setRepresentedObject(std::any object)
{
    m_representedObject = std::move(object);
    // The pointer form of any_cast gives null for an object of another type instead of throwing.
    // The log then has no task, and the first call of requireTask ends the program.
    const auto* task = std::any_cast<std::shared_ptr<TavrinTask>>(&m_representedObject);
    m_task = task ? *task : nullptr;
}

std::shared_ptr<TavrinTask> TaskLogViewController::task() const
{
    return m_task;
}

// The guard for everything that cannot work without a task: it does not return when there is none,
// so callers use the result unchecked.
const std::shared_ptr<TavrinTask>& TaskLogViewController::requireTask() const
{
    if (!m_task)
        fatal(QStringLiteral("The activity log has no task"));
    return m_task;
}

// The view is made at the first call and kept. viewDidLoad fills what loadView has built, so the
// two are not called separately.
QWidget* TaskLogViewController::view()
{
    return loadViewOnce(
        m_view, [this] { return loadView(); }, [this] { viewDidLoad(); });
}

// Builds the widgets from top to bottom (header, table, footer) and the toolbar beside them, then
// connects them. Nothing is filled with the task's data here; viewDidLoad does that.
QWidget* TaskLogViewController::loadView()
{
    requireTask();
    const auto [root, layout, header, headerLayout]
        = HeaderedView::make(QStringLiteral("taskLogView"), QMargins(12, 8, 12, 8));
    m_taskNameLabel = new QLineEdit(header);
    m_taskNameLabel->setObjectName(QStringLiteral("taskNameLabel"));
    m_taskNameLabel->setFrame(false);
    setTitleFont(m_taskNameLabel, 1.3);
    m_taskNameLabel->setAccessibleName(
        localized("Task name", "Accessible name of the activity log's task name"));
    headerLayout->addWidget(m_taskNameLabel, 1);
    m_taskStateStackView = new QWidget(header);
    m_taskStateStackView->setObjectName(QStringLiteral("taskStateStackView"));
    auto* state = new QHBoxLayout(m_taskStateStackView);
    state->setContentsMargins(0, 0, 0, 0);
    m_completedCheckBox
        = new QCheckBox(localized("logCompletedCheckBox", "Activity log: the task is completed"),
            m_taskStateStackView);
    m_completedCheckBox->setObjectName(QStringLiteral("completedCheckBox"));
    state->addWidget(m_completedCheckBox);
    // The label and the check box share this place in the header, and updateTaskHeader shows one
    // of them at a time. The label starts hidden.
    m_runningLabel = new DoubleClickableText(m_taskStateStackView);
    m_runningLabel->setObjectName(QStringLiteral("runningLabel"));
    m_runningLabel->setText(localized(
        "Session running", "Activity log: shown while a session of the task is recorded"));
    m_runningLabel->setToolTip(localized("Double click to show or hide the main window",
        "Tooltip of the activity log's running label"));
    QFont runningFont = m_runningLabel->font();
    runningFont.setBold(true);
    m_runningLabel->setFont(runningFont);
    m_runningLabel->hide();
    state->addWidget(m_runningLabel);
    headerLayout->addWidget(m_taskStateStackView);
    layout->addWidget(header);

    m_runsTable = new DeleteTableView(root);
    m_runsTable->setObjectName(QStringLiteral("runsTable"));
    layout->addWidget(m_runsTable, 1);

    m_footerView = new QWidget(root);
    m_footerView->setObjectName(QStringLiteral("footerView"));
    auto* footer = new QHBoxLayout(m_footerView);
    footer->setContentsMargins(2, 0, 12, 0);
    m_dateRangeView = new DateRangeView(m_footerView);
    connect(m_dateRangeView->clearDateRangeButton(), &QToolButton::clicked, this,
        [this] { clearDateRangeAction(); });
    footer->addWidget(m_dateRangeView, 1);
    footer->addWidget(makeTotals(m_footerView));
    layout->addWidget(m_footerView);

    m_toolbar = new QToolBar;
    m_toolbar->setObjectName(QStringLiteral("taskLogToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->addWidget(makeFilterControls());
    // The share button at the toolbar's far end.
    auto* spacer = new QWidget;
    spacer->setObjectName(QStringLiteral("toolbarSpacer"));
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolbar->addWidget(spacer);
    m_sessionsExport = new TaskLogExport(*this);
    m_toolbar->addWidget(m_sessionsExport->shareButton());

    configureRunsTable();
    m_runningLabel->setDoubleClickAction([this] { showMainWindowFromRunningLabel(); });
    connect(m_taskNameLabel, &QLineEdit::editingFinished, this, [this] { taskNameAction(); });
    // clicked comes from the user alone. toggled would also fire when updateTaskHeader sets the
    // box from the task, and would write the state back.
    connect(m_completedCheckBox, &QCheckBox::clicked, this, [this] { completedCheckBoxAction(); });
    return root;
}

void TaskLogViewController::configureRunsTable()
{
    m_model = new TaskLogTableModel;
    m_itemDelegate = new TaskLogItemDelegate(*this);
    m_groupRowView = std::make_unique<RunGroupRow>();
    m_groupRowView->setObjectName(runGroupRowIdentifier());
    DeleteTableView& table = *m_runsTable;
    // The model goes in first: the header has no sections to resize before it, and setting it
    // gives the table the selection model that is connected further down.
    table.setModel(m_model);
    table.setItemDelegate(m_itemDelegate);
    table.setDeleteDelegate(this);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A double click is not among the triggers, as it opens the session editor or the day dial. A
    // description is edited with the edit key or by a click on a row already selected.
    table.setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.setContextMenuPolicy(Qt::CustomContextMenu);
    table.setAccessibleName(
        localized("logTableName", "Accessible name of the activity log's table"));
    QHeaderView* rows = table.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(24);
    QHeaderView* columns = table.horizontalHeader();
    columns->setStretchLastSection(true);
    columns->setHighlightSections(false);
    columns->resizeSection(TaskLogTableModel::KindColumn, 90);
    columns->resizeSection(TaskLogTableModel::StartColumn, 80);
    columns->resizeSection(TaskLogTableModel::EndColumn, 80);
    columns->resizeSection(TaskLogTableModel::DurationColumn, 90);
    // The columns as the user left them, by the task's name.
    const QString autosaveName
        = requireTask()->name().value_or(QString()) + QStringLiteral(" log table");
    const QByteArray saved = UserDefaults::standard().dataForKey(autosaveName);
    // Applied after the widths set above, so a saved state wins over them and a log without one
    // keeps them.
    if (!saved.isEmpty())
        columns->restoreState(saved);
    const QPointer<QHeaderView> header(columns);
    // The header is held weakly and the key by value, so the function does not depend on the table
    // still being there.
    auto saveColumns = [header, autosaveName] {
        if (header)
            UserDefaults::standard().setData(autosaveName, header->saveState());
    };
    // Connected after the widths are set and restored: setting up the columns is not stored as if
    // the user had done it.
    connect(columns, &QHeaderView::sectionResized, this, saveColumns);
    connect(columns, &QHeaderView::sectionMoved, this, saveColumns);

    connect(&table, &QAbstractItemView::doubleClicked, this,
        [this](const QModelIndex& index) { doubleClickAction(index.row()); });
    connect(&table, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { showContextMenu(position); });
    // The table gets a new selection model with each setModel, so this has to come after the model
    // is set and would have to be repeated if the model were exchanged.
    connect(table.selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { tableSelectionDidChange(); });
    connect(m_model, &TaskLogTableModel::descriptionEdited, this,
        [this](int row) { runDescriptionAction(row); });
}

// Fills the loaded view. The observer comes first, so a change during the rest of the loading is
// not missed. Should the filter have queued a reload, the direct one below clears the pending flag
// and the queued turn finds nothing to do.
void TaskLogViewController::viewDidLoad()
{
    addManagerObserver();
    updateTaskHeader();
    updateFilterPredicate();
    // At once, so that the first painting shows the sessions.
    performReloadRuns();
    // The binders start from the state of no range, so the range controls agree with the
    // unfiltered list.
    if (const auto binder = dateRangeBinder())
        binder->update(std::nullopt);
    if (const auto binder = presetRangeBinder())
        binder->update(PresetRange::clear());
}

void TaskLogViewController::viewWillAppear(QWidget* window)
{
    if (!window)
        return;
    // Set before the calls below: the title is written to m_window, and the header update in
    // viewDidLoad may have run while there was none.
    m_window = window;
    window->installEventFilter(this);
    if (m_toolbar)
        m_toolbar->setVisible(!m_toolbar->actions().isEmpty());
    auto* frame = new WindowFrameAutosave(window, requireTask()->uri());
    // A window without a stored frame is placed by the cascade. The save afterwards records the
    // place in either case.
    if (!frame->restore())
        TaskLogWindow::cascade(window);
    frame->save();
    updateWindowTitle();
}

void TaskLogViewController::viewDidAppear()
{
    focusRunsTableLater();
}

// Gives the table the keyboard once the window has settled. The second post puts it behind
// whatever the first turn itself queues.
void TaskLogViewController::focusRunsTableLater()
{
    const QPointer<TaskLogViewController> self(this);
    RunLoop::main().post([self] {
        RunLoop::main().post([self] {
            if (!self || !self->m_runsTable || !self->m_window)
                return;
            // A window that is not active is left alone, so a log opened behind another does not
            // change where the keyboard goes. The window and the table are looked up again, as
            // both may be gone two turns later.
            if (self->m_window->isActiveWindow())
                self->m_runsTable->setFocus(Qt::OtherFocusReason);
        });
    });
}

void TaskLogViewController::windowWillClose()
{
    // The session editor writes its edit back while the log is still there.
    if (m_runEditorPopover)
        m_runEditorPopover->close();
    if (m_runSliceEditorPopover)
        m_runSliceEditorPopover->close();
    if (m_dateRangePopover)
        m_dateRangePopover->close();
    if (m_durationRangePopover)
        m_durationRangePopover->close();
    // After the popovers: what their closing writes still reaches a log that listens. From here on
    // manager events no longer arrive.
    removeManagerObserver();
    dropBinders();
    // The action holds a plain pointer to the log, and the label may live on with the window's
    // view. An empty action leaves it nothing to call.
    if (m_runningLabel)
        m_runningLabel->setDoubleClickAction({});
}

void TaskLogViewController::close()
{
    if (m_window)
        m_window->close();
}

void TaskLogViewController::showWindow()
{
    if (!m_window)
        return;
    // show() alone does not bring a window to the front that is already visible behind others, so
    // it is also raised and made active.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// ---- Header -----------------------------------------------------------------------------------

QString TaskLogViewController::windowTitleText() const
{
    return formatted(localized("%@ Sessions", "Activity window title"),
        { requireTask()->name().value_or(QString()) });
}

void TaskLogViewController::updateWindowTitle()
{
    if (m_window)
        m_window->setWindowTitle(windowTitleText());
}

// Brings the title, the name, the check box and the running label in line with the task and the
// current session. It may be called before the view exists: the title is then brought up to date
// and the rest is left.
void TaskLogViewController::updateTaskHeader()
{
    updateWindowTitle();
    const auto& task = requireTask();
    if (!m_view)
        return;
    m_taskNameLabel->setText(task->name().value_or(QString()));
    m_completedCheckBox->setCheckState(task->complete() ? Qt::Checked : Qt::Unchecked);
    const auto& session = TavrinManager::shared().tavrinSet()->session;
    // Running means that the session being recorded belongs to this very task object. A recording
    // for another task leaves the check box in place.
    const bool running = session->currentRun && session->currentRun->task() == task;
    if (running) {
        m_completedCheckBox->hide();
        QPalette palette = m_runningLabel->palette();
        // The colour follows the kind of session, so it is set anew each time the label appears.
        palette.setColor(QPalette::WindowText, runningLabelColor(session->mode));
        m_runningLabel->setPalette(palette);
        m_runningLabel->show();
    } else {
        m_completedCheckBox->show();
        m_runningLabel->hide();
    }
}

void TaskLogViewController::taskNameAction()
{
    const auto& task = requireTask();
    const QString text = m_taskNameLabel->text();
    // The field reports a finished edit on Return and again when it loses the focus. An unchanged
    // text must not become a renaming, which would send out an event and take up an undo step for
    // nothing.
    if (text == task->name().value_or(QString()))
        return;
    TavrinManager::shared().renameTask(task, text);
}

void TaskLogViewController::completedCheckBoxAction()
{
    if (m_window) {
        // Taking the focus away ends a name edit in progress, and taskNameAction then renames the
        // task before its completion is changed.
        if (QWidget* focus = m_window->focusWidget())
            focus->clearFocus();
    }
    TavrinManager::shared().setTask(
        requireTask(), m_completedCheckBox->checkState() != Qt::Unchecked);
}

void TaskLogViewController::showMainWindowFromRunningLabel()
{
    auto* application = dynamic_cast<ApplicationDelegate*>(&AppDelegate::shared());
    if (!application)
        fatal(QStringLiteral("Invalid app delegate"));
    application->toggleMainWindow(this);
}

// ---- Manager events ---------------------------------------------------------------------------

void TaskLogViewController::addManagerObserver()
{
    // The manager lives longer than a log, so its observer holds the log weakly and does nothing
    // once it is gone.
    const QPointer<TaskLogViewController> self(this);
    m_tavrinManagerNotificationObserver
        = TavrinManager::shared().observeEvents([self](const TavrinManager::Event& event) {
              if (self)
                  self->handleManagerEvent(event);
          });
}

void TaskLogViewController::removeManagerObserver()
{
    m_tavrinManagerNotificationObserver.reset();
}

// Sorts an event by its subject. Changes to a single session come first and are judged by what the
// table lists; task and session events are dropped unless they concern this log's task.
void TaskLogViewController::handleManagerEvent(const TavrinManager::Event& event)
{
    using Event = TavrinManager::Event;
    using TaskEvent = TavrinManager::TaskEvent;
    using SessionEvent = TavrinManager::SessionEvent;
    const auto& task = requireTask();
    if (const auto* changed = event.as<Event::RunModified>()) {
        handleChangedRun(changed->run);
        return;
    }
    if (const TaskEvent* e = event.taskEvent()) {
        // The comparison is by object, not by name: two tasks of the same name do not update each
        // other's logs.
        if (e->task() != task)
            return;
        if (e->as<TaskEvent::RunAdded>() || e->as<TaskEvent::RunDeleted>()) {
            updateTaskHeader();
            reloadRuns();
        } else if (e->as<TaskEvent::Reset>()) {
            updateTaskHeader();
            reloadRuns();
            // The dial was opened on a group made before the reset, so it is closed and not left
            // showing it.
            if (RunSliceEditor* dial = dayEditor())
                dial->dismiss();
        } else if (e->as<TaskEvent::NameChanged>()) {
            if (m_taskNameLabel)
                m_taskNameLabel->setText(task->name().value_or(QString()));
        } else if (e->as<TaskEvent::CompleteChanged>()) {
            if (m_completedCheckBox)
                m_completedCheckBox->setCheckState(task->complete() ? Qt::Checked : Qt::Unchecked);
        }
        return;
    }
    if (const SessionEvent* s = event.sessionEvent()) {
        // The other session events change nothing in the header or the table and pass without a
        // reload.
        const bool change = s->as<SessionEvent::Started>() || s->as<SessionEvent::Paused>()
            || s->as<SessionEvent::Resumed>() || s->as<SessionEvent::Stopped>();
        if (change && s->task() == task) {
            updateTaskHeader();
            reloadRuns();
        }
    }
}

// Decides how much to redo after one session has changed: the values alone when it still sits
// under the same days, or the whole grouping when it may have moved.
void TaskLogViewController::handleChangedRun(const std::shared_ptr<TavrinRun>& run)
{
    if (!run) {
        reloadRuns();
        return;
    }
    const RunGroupRowIndex& index = rowIndex();
    const std::optional<RunIndexPath> first = index.indexPath(*run);
    if (m_durationBounds) {
        const auto [lower, upper] = *m_durationBounds;
        const bool listed = first.has_value();
        const double duration = run->duration();
        // Both bounds count as inside. With bounds of 600 and 1800 seconds, a session of exactly
        // 600 is in range and one of 599 is not.
        const bool inRange = lower <= duration && duration <= upper;
        if (inRange == listed)
            return;
        if (listed) {
            reloadRuns();
            return;
        }
        const QPointer<TaskLogViewController> self(this);
        // The session has just come into range and has no row yet, so selecting it waits for the
        // reload. Here a session that grew from 500 to 700 seconds, with a lower bound of 600,
        // appears and is selected.
        m_reloadDataCompletion = [self, run] {
            if (!self)
                return;
            if (const auto row = self->row(*run))
                self->selectRows({ *row });
            self->m_reloadDataCompletion = nullptr;
        };
        reloadRuns();
        return;
    }
    if (!first) {
        reloadRuns();
        return;
    }
    // A session is listed under the day it starts and, when it ends on a later day, the next.
    bool startSeen = false;
    bool endSeen = false;
    const DateInterval interval = run->dateInterval();
    for (int section = first->section; section < int(index.groups().size()); ++section) {
        const RunGroup& group = *index.groups()[std::size_t(section)];
        // The walk ends at the first day that does not list the session, belongs to another task
        // or no longer meets its interval. The days after it are not looked at.
        if (!group.contains(*run))
            break;
        if (group.task() && run->task() != group.task())
            break;
        if (!groupDayIntersects(group, interval))
            break;
        startSeen = startSeen || group.window().contains(run->start());
        endSeen = endSeen || group.window().contains(run->end());
    }
    if (startSeen && endSeen)
        reloadTableAndTotals();
    else
        reloadRuns();
}

// ---- Sessions and groups ----------------------------------------------------------------------

void TaskLogViewController::reloadRuns()
{
    requireTask();
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    const QPointer<TaskLogViewController> self(this);
    RunLoop::main().post([self] {
        // The flag may have been cleared by a direct performReloadRuns in the meantime; the queued
        // turn then has nothing left to do.
        if (self && self->m_reloadPending)
            self->performReloadRuns();
    });
}

// The reload itself, also called directly when the rows are needed at once. The steps build on
// each other: sessions, groups, table with totals, range field, completion.
void TaskLogViewController::performReloadRuns()
{
    // Cleared first, so a change made during the reload can ask for another one.
    m_reloadPending = false;
    const auto& task = requireTask();
    m_arrangedRuns = arrange(task->sessions(), m_runFilter);
    const std::optional<Date> from
        = m_dateRange ? std::optional<Date>(m_dateRange->start) : std::nullopt;
    // The groups get the sessions through a function that sorts them by end, while m_arrangedRuns
    // stays sorted by start. With a date range its start is passed on as well.
    m_groups = makeRunGroups(task, m_filteredMode, from, [this] { return sortedRuns(); });
    // Tells the table step below that the groups are new, so it resets the rows instead of
    // refreshing their values.
    m_groupsChanged = true;
    reloadTableAndTotals();
    // Without a date range the field tells the span of the days listed now.
    if (!m_dateRange)
        updateDateRangeField(std::nullopt);
    // After the table: a completion finds the rows as they are now shown, and always runs.
    if (m_reloadDataCompletion) {
        // Called through a copy: completions set m_reloadDataCompletion to null while they run,
        // which would otherwise destroy the function and its captures in the middle of the call.
        const auto completion = m_reloadDataCompletion;
        completion();
    }
}

// Shows the current groups, or the same rows with changed values, and keeps the selection. Row
// numbers mean nothing across a reset, so the selection is remembered as sessions and looked up
// again afterwards.
void TaskLogViewController::reloadTableAndTotals()
{
    if (!m_model)
        return;
    // The sessions as the table lists them now, before its rows change.
    RunList remembered;
    for (int selected : selectedRows()) {
        if (auto run = m_model->rowIndex().run(selected))
            remembered.push_back(std::move(run));
    }
    if (m_groupsChanged) {
        m_groupsChanged = false;
        m_model->setRowIndex(RunGroupRowIndex(m_groups));
        // After the new index is in place, since it asks that index for the day rows.
        applyRowHeightsAndSpans();
    } else {
        m_model->refreshValues();
    }
    showTotals();
    if (remembered.empty())
        return;
    QList<int> rows;
    // A session that is no longer listed finds no row and drops out of the selection. If none is
    // left, the empty list clears it.
    for (const auto& run : remembered) {
        if (const auto found = row(*run))
            rows.append(*found);
    }
    setSelectionQuietly(rows);
}

RunList TaskLogViewController::sortedRuns() const
{
    RunList runs = m_arrangedRuns;
    sortRunsByEnd(runs);
    return runs;
}

void TaskLogViewController::applyRowHeightsAndSpans()
{
    if (!m_runsTable)
        return;
    // Spans go by row number. With day rows at 0 and 4 before and at 0 and 6 now, an old span
    // would stretch the session in row 4 across all columns.
    m_runsTable->clearSpans();
    QHeaderView* rows = m_runsTable->verticalHeader();
    // Without updates a resize does not place its section on screen, which would reckon the
    // positions of all rows anew for each day.
    const bool updates = rows->updatesEnabled();
    rows->setUpdatesEnabled(false);
    for (int row : groupRowIndexes()) {
        m_runsTable->setSpan(row, 0, 1, TaskLogTableModel::ColumnCount);
        rows->resizeSection(row, RunGroupRow::rowHeight);
    }
    // Put back to what it was and not simply to true, in case a caller had updates turned off.
    rows->setUpdatesEnabled(updates);
}

// ---- The rows ---------------------------------------------------------------------------------

const RunGroupRowIndex& TaskLogViewController::rowIndex() const
{
    static const RunGroupRowIndex none;
    return m_model ? m_model->rowIndex() : none;
}

int TaskLogViewController::numberOfRows() const
{
    return rowIndex().numberOfRows();
}

const std::vector<int>& TaskLogViewController::groupRowIndexes() const
{
    return rowIndex().groupRowIndexes();
}

bool TaskLogViewController::isGroupRow(int row) const
{
    return rowIndex().isGroupRow(row);
}

std::optional<RunIndexPath> TaskLogViewController::indexPath(int row) const
{
    return rowIndex().indexPath(row);
}

std::optional<RunIndexPath> TaskLogViewController::indexPath(const TavrinRun& run) const
{
    return rowIndex().indexPath(run);
}

std::optional<int> TaskLogViewController::row(const TavrinRun& run) const
{
    return rowIndex().row(run);
}

int TaskLogViewController::sectionIndex(int row) const
{
    return rowIndex().sectionIndex(row);
}

std::shared_ptr<TavrinRun> TaskLogViewController::runForRow(int row) const
{
    return rowIndex().run(row);
}

std::shared_ptr<TavrinRun> TaskLogViewController::run(RunIndexPath path) const
{
    return rowIndex().run(path);
}

// What a cell stands for: the day's group when no column is named, a picture name and a text for
// the kind, and the session itself for the other columns. An empty result means that the row or
// its session was not found.
std::any TaskLogViewController::objectValue(const std::optional<QString>& column, int row) const
{
    const auto path = indexPath(row);
    if (!path)
        return {};
    if (!column) {
        if (auto group = rowIndex().group(path->section))
            return group;
        return {};
    }
    const auto session = run(*path);
    if (!session)
        return {};
    if (*column == TaskLogTableModel::columnIdentifier(TaskLogTableModel::KindColumn))
        return QVariantMap { { QStringLiteral("image"),
                                 TaskLogTableModel::kindImageName(*session) },
            { QStringLiteral("kind"), session->localizedKind() } };
    return session;
}

// Sets up the one view that draws all day rows and returns it, or null for a row that is no day.
// The result is good until the next call, which may fill it with another day.
RunGroupRow* TaskLogViewController::rowView(int row)
{
    if (!m_groupRowView || !isGroupRow(row))
        return nullptr;
    const auto group = rowIndex().group(sectionIndex(row));
    if (!group)
        return nullptr;
    // Painting asks for the same day again and again. Its duration may have grown meanwhile and is
    // brought up to date without setting the whole row up anew.
    if (m_groupRowView->group() != group)
        m_groupRowView->setGroup(group);
    else
        m_groupRowView->updateDuration();
    const QPointer<TaskLogViewController> self(this);
    // Set on each call, as the shared view last belonged to another row or the same day may have
    // moved to a different number.
    m_groupRowView->setOpenDayActivity([self, row] {
        if (self)
            self->openDayEditor(row);
    });
    return m_groupRowView.get();
}

QString TaskLogViewController::rowToolTip(int row) const
{
    return m_model ? m_model->toolTip(row) : QString();
}

int TaskLogViewController::heightOfRow(int row) const
{
    if (isGroupRow(row))
        return RunGroupRow::rowHeight;
    return m_runsTable ? m_runsTable->verticalHeader()->defaultSectionSize() : 0;
}

// Filters a proposed selection and keeps its order. With 10 rows of which row 0 is a day, the
// proposal 0, 3, 3, 12 leaves 3.
QList<int> TaskLogViewController::allowedSelection(const QList<int>& proposed) const
{
    QList<int> allowed;
    for (int row : proposed) {
        if (row >= 0 && row < numberOfRows() && !isGroupRow(row) && !allowed.contains(row))
            allowed.append(row);
    }
    return allowed;
}

void TaskLogViewController::selectRows(const QList<int>& rows)
{
    setSelectionQuietly(allowedSelection(rows));
}

// Replaces the selection without tableSelectionDidChange taking it for the user's. The rows are
// used as given; callers with unchecked rows go through allowedSelection or selectRows.
void TaskLogViewController::setSelectionQuietly(const QList<int>& rows)
{
    if (!m_runsTable || !m_model)
        return;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QItemSelection selection;
    const int last = TaskLogTableModel::ColumnCount - 1;
    // Neighbouring rows become one range: 3, 4, 5 and 8 give the ranges 3 to 5 and 8 to 8. A large
    // selection then costs a few ranges and not one per row.
    for (int i = 0; i < sorted.size();) {
        int j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        selection.select(m_model->index(sorted[i], 0), m_model->index(sorted[j], last));
        i = j + 1;
    }
    // The former value is put back at the end, so a call nested in another quiet one does not end
    // the outer one early.
    const bool was = m_selectingQuietly;
    m_selectingQuietly = true;
    QItemSelectionModel* model = m_runsTable->selectionModel();
    model->select(selection, QItemSelectionModel::ClearAndSelect);
    // Keyboard movement starts from the current row, so it goes to the last selected one. NoUpdate
    // keeps this from changing the selection just made.
    if (!sorted.isEmpty())
        model->setCurrentIndex(m_model->index(sorted.last(), 0), QItemSelectionModel::NoUpdate);
    m_selectingQuietly = was;
}

QList<int> TaskLogViewController::selectedRows() const
{
    return m_runsTable ? m_runsTable->selectedRowNumbers() : QList<int>();
}

// The selected sessions, each once. A session that runs past midnight is listed under two days;
// with both rows selected it must not be handed on for deletion twice.
RunList TaskLogViewController::selectedSessions() const
{
    RunList sessions;
    std::unordered_set<const TavrinRun*> seen;
    for (int selected : selectedRows()) {
        if (isGroupRow(selected))
            continue;
        auto session = runForRow(selected);
        if (session && seen.insert(session.get()).second)
            sessions.push_back(std::move(session));
    }
    return sessions;
}

// Lets an open dial follow the user's selection. A single session of the dial's day is selected on
// the dial as well, and the popover moves to its row. A single row of another day closes the dial,
// while an empty or multiple selection leaves it alone.
void TaskLogViewController::tableSelectionDidChange()
{
    if (m_selectingQuietly)
        return;
    const QList<int> rows = selectedRows();
    RunSliceEditor* dial = dayEditor();
    if (!dial || rows.size() != 1)
        return;
    const int selected = rows.first();
    const auto session = runForRow(selected);
    if (session && dial->selectedGroup() == rowIndex().group(sectionIndex(selected))) {
        dial->selectedRunBinder().update(session);
        m_popoverRow = selected;
        movePopover(selected);
    } else {
        dial->dismiss();
    }
}

// ---- Double click, dial and session editor ----------------------------------------------------

void TaskLogViewController::doubleClickAction(int row)
{
    if (isGroupRow(row))
        openDayEditor(row);
    else
        openSessionEditor(row);
}

// The rectangle of a whole row in screen coordinates, which popovers are placed by. Empty for a
// row outside the table.
QRect TaskLogViewController::rowRect(int row) const
{
    if (!m_runsTable || !m_model || row < 0 || row >= numberOfRows())
        return {};
    const QRect first = m_runsTable->visualRect(m_model->index(row, 0));
    const QRect last
        = m_runsTable->visualRect(m_model->index(row, TaskLogTableModel::ColumnCount - 1));
    const QRect inViewport = first.united(last);
    return QRect(m_runsTable->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
}

// Hands out the stored anchor once. It is cleared so that the next popover, opened from elsewhere,
// falls back to its own place and not to an old row.
QRect TaskLogViewController::takePopoverRect(const QRect& fallback)
{
    const QRect rect = m_popoverPositioningRect.value_or(fallback);
    m_popoverPositioningRect.reset();
    return rect;
}

void TaskLogViewController::openDayEditor(int row)
{
    const auto path = indexPath(row);
    if (row < 0 || !path)
        return;
    m_popoverRow = row;
    // The row and the anchor are stored before the segue, which presents the dial at once and
    // takes the anchor on the way.
    m_popoverPositioningRect = rowRect(row);
    if (isGroupRow(row))
        setSelectionQuietly({});
    if (const auto group = rowIndex().group(path->section))
        performSegue(runSliceEditorSegue(), group);
}

void TaskLogViewController::openSessionEditor(int row)
{
    const auto session = runForRow(row);
    if (!session)
        return;
    // Read when the segue presents the editor; without it the popover would point at the whole
    // window.
    m_popoverPositioningRect = rowRect(row);
    performSegue(tavrinRunEditorSegue(), session);
}

// The open dial, or null when there is no popover or it holds something else. Callers use it as
// the test for whether a dial is open.
RunSliceEditor* TaskLogViewController::dayEditor() const
{
    return m_runSliceEditorPopover
        ? qobject_cast<RunSliceEditor*>(m_runSliceEditorPopover->contentViewController())
        : nullptr;
}

// Opens what an identifier names. The sender has to hold exactly the type expected, a shared
// pointer to a group for the dial or to a session for the session editor: std::any converts
// nothing, and a mismatch ends the program.
void TaskLogViewController::performSegue(const QString& identifier, const std::any& sender)
{
    if (identifier == runSliceEditorSegue()) {
        if (!std::any_cast<std::shared_ptr<RunGroup>>(&sender))
            fatal(QStringLiteral("Bad sender for RunSliceEditorSegue"));
        Segue segue { identifier, this,
            SceneRegistry::main().instantiate(
                RunSliceEditor::sceneIdentifier(), QStringLiteral("Unknown segue identifier")) };
        // The dial gets its group and its delegate before it is presented, so it is complete when
        // it first appears.
        prepareForSegue(segue, sender);
        auto* dial = qobject_cast<RunSliceEditor*>(segue.destination.get());
        if (!dial)
            return;
        // Ownership passes from the segue to presentDayEditor here. Before this point an early
        // return leaves the destination to the segue, which destroys it.
        segue.destination.release();
        presentDayEditor(std::unique_ptr<RunSliceEditor>(dial));
        return;
    }
    if (identifier == tavrinRunEditorSegue()) {
        const auto* session = std::any_cast<std::shared_ptr<TavrinRun>>(&sender);
        if (!session || !*session)
            fatal(QStringLiteral("Bad sender for TavrinRunEditorSegue"));
        const QRect anchor = takePopoverRect(m_window ? m_window->geometry() : QRect());
        m_runEditorPopover = TavrinRunEditor::presentInPopover(*session, *this, anchor);
        return;
    }
    if (identifier == dateRangePickerSegue()) {
        presentDateRangePicker();
        return;
    }
    if (identifier == durationRangeSegue()) {
        presentDurationRange();
        return;
    }
    fatal(QStringLiteral("Unknown segue identifier"));
}

void TaskLogViewController::prepareForSegue(Segue& segue, const std::any& sender)
{
    if (segue.identifier == runSliceEditorSegue()) {
        const auto* group = std::any_cast<std::shared_ptr<RunGroup>>(&sender);
        if (!group || !*group)
            fatal(QStringLiteral("Bad sender for RunSliceEditorSegue"));
        if (auto* dial = qobject_cast<RunSliceEditor*>(segue.destination.get())) {
            // The dial takes a list of groups; the log gives it the one day that was opened.
            dial->setRepresentedObject(RunGroupList { *group });
            dial->setDelegate(this);
        }
        return;
    }
    if (segue.identifier == tavrinRunEditorSegue()) {
        const auto* session = std::any_cast<std::shared_ptr<TavrinRun>>(&sender);
        if (!session || !*session)
            fatal(QStringLiteral("Bad sender for TavrinRunEditorSegue"));
        if (auto* editor = qobject_cast<TavrinRunEditor*>(segue.destination.get()))
            editor->setRepresentedObject(*session);
        return;
    }
    fatal(QStringLiteral("Unknown segue identifier"));
}

// Takes over the dial and shows it beside the stored row, or beside the window when no row was
// stored. The observer is registered before the popover is shown.
void TaskLogViewController::presentDayEditor(std::unique_ptr<RunSliceEditor> dial)
{
    const QRect anchor = takePopoverRect(m_window ? m_window->geometry() : QRect());
    const std::weak_ptr<bool> alive = m_alive;
    const QPointer<TaskLogViewController> self(this);
    m_popoverWillCloseObserver = NotificationCenter::defaultCenter().addObserver(
        Popover::willCloseNotification(), nullptr, [self, alive](const Notification& notification) {
            // The token goes with the log's members, while a QPointer is cleared later, in
            // QObject's destructor. Testing both covers a popover that closes in between.
            if (alive.expired() || !self)
                return;
            self->popoverWillClose(static_cast<const Popover*>(notification.object));
        });
    m_runSliceEditorPopover = RunSliceEditor::presentInPopover(std::move(dial), anchor);
}

void TaskLogViewController::popoverWillClose(const Popover* popover)
{
    // The notification comes for any popover, so it is matched by address before the dial's state
    // is dropped.
    if (popover && popover == m_runSliceEditorPopover.data()) {
        m_runSliceEditorPopover.clear();
        // The other windows redraw what was edited on the dial.
        postRunsEdited(requireTask());
        m_popoverRow.reset();
    }
    // One closing only, whichever popover it was.
    m_popoverWillCloseObserver.reset();
}

// Moves the dial's popover to another row in its present size, kept within the free area of the
// screen it is on. A popover not on screen or a row without a rectangle leaves it where it is.
void TaskLogViewController::movePopover(int row)
{
    Popover* popover = m_runSliceEditorPopover;
    if (!popover || !popover->isShown())
        return;
    const QRect anchor = rowRect(row);
    const QScreen* screen = popover->screen();
    if (!screen || anchor.isNull())
        return;
    popover->move(
        Popover::placement(anchor, popover->size(), screen->availableGeometry()).topLeft());
}

// Answers a selection made on the dial. The table selects the session's row and the popover moves
// there. Without a session, or with one that is not listed, the popover goes to the day row and
// the selection is cleared.
void TaskLogViewController::dayEditorDidSelectRun(const std::shared_ptr<TavrinRun>& run)
{
    std::optional<int> target;
    if (run)
        target = row(*run);
    if (!target) {
        const QList<int> rows = selectedRows();
        if (rows.isEmpty() || isGroupRow(rows.last()))
            return;
        // Day rows are listed by section: with days at rows 0 and 3, a selected row 4 is in
        // section 1 and leads to row 3.
        target = groupRowIndexes()[std::size_t(sectionIndex(rows.last()))];
    }
    m_popoverRow = *target;
    movePopover(*target);
    // A day row does not pass allowedSelection, so in that case the list is empty and nothing
    // stays selected. The change is quiet, or it would come back to the dial as a selection by the
    // user.
    setSelectionQuietly(allowedSelection({ *target }));
}

// ---- Deleting ---------------------------------------------------------------------------------

std::vector<TaskLogViewController::RowAction> TaskLogViewController::rowActions(int row)
{
    if (!runForRow(row))
        return {};
    const QPointer<TaskLogViewController> self(this);
    return { RowAction { localized("Delete", "Delete"), true, [self, row] {
                            if (self)
                                self->deleteRun(row);
                        } } };
}

void TaskLogViewController::showContextMenu(const QPoint& position)
{
    if (!m_runsTable)
        return;
    // The position is in the viewport's coordinates, as rowAt expects. Below the last row it gives
    // -1, which has no session and so no menu.
    const std::vector<RowAction> actions = rowActions(m_runsTable->rowAt(position.y()));
    if (actions.empty())
        return;
    auto* menu = new QMenu(m_runsTable);
    menu->setObjectName(QStringLiteral("rowActionMenu"));
    // The menu is shown without waiting for a choice, so it has to delete itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const RowAction& action : actions)
        menu->addAction(action.title, this, action.handler);
    menu->popup(m_runsTable->viewport()->mapToGlobal(position));
}

void TaskLogViewController::deleteRun(int row)
{
    if (isGroupRow(row))
        return;
    const auto session = runForRow(row);
    if (!session)
        return;
    // Cleared before the session goes, so the reload that follows the deletion has no selected row
    // to look up again.
    setSelectionQuietly({});
    // A copy of the pointer, not a reference: the completion may run after the log is gone and
    // still needs the task.
    const auto task = requireTask();
    TavrinManager::shared().deleteRuns({ session }, this, [task] { postRunsEdited(task); });
}

void TaskLogViewController::deleteSelectedRuns(QObject* sender)
{
    // Collected before the selection is cleared, which would leave nothing to delete.
    const RunList sessions = selectedSessions();
    setSelectionQuietly({});
    if (sessions.empty())
        return;
    // As the row's action: the other windows redraw the task once the sessions are gone.
    const auto task = requireTask();
    TavrinManager::shared().deleteRuns(sessions, sender, [task] { postRunsEdited(task); });
}

// True as soon as one session is selected. Day rows in the selection do not stand in the way, as
// deleteSelectedRuns skips them.
bool TaskLogViewController::canDeleteSelection(DeleteTableView&)
{
    const QList<int> rows = selectedRows();
    return std::any_of(rows.begin(), rows.end(), [this](int row) { return !isGroupRow(row); });
}

// ---- RunGroupEditorDelegate -------------------------------------------------------------------

std::shared_ptr<TavrinRun> TaskLogViewController::selectedRun() const
{
    const QList<int> rows = selectedRows();
    // With several rows selected the last one counts, as it does in dayEditorDidSelectRun.
    return rows.isEmpty() ? nullptr : runForRow(rows.last());
}

void TaskLogViewController::setSelectedRun(const std::shared_ptr<TavrinRun>& run)
{
    dayEditorDidSelectRun(run);
}

// Has the manager create a session for an editor and calls back when it is done. With the log
// still there, the callback waits for the next reload, so the new session can be found and
// selected before the editor hears of it.
void TaskLogViewController::addSessions(bool isBreak, Date start, Date end,
    const std::shared_ptr<TavrinTask>& task, EventSender sender,
    std::function<void(const std::shared_ptr<TavrinRun>&)> completion)
{
    const QPointer<TaskLogViewController> self(this);
    TavrinManager::shared().createRun(isBreak ? Mode::Break : Mode::Work, start, end, task,
        std::move(sender), [self, completion](const std::shared_ptr<TavrinRun>& run) {
            // There is no table left to wait for, so the editor is told at once.
            if (!self) {
                if (completion)
                    completion(run);
                return;
            }
            // After the reload that runAdded brings: the new row is selected when it is
            // listed, and the dial hears of the session in any case.
            self->m_reloadDataCompletion = [self, run, completion] {
                if (self) {
                    // A session kept out by a filter has no row; the selection then stays as it
                    // is.
                    if (const auto found = self->row(*run))
                        self->selectRows({ *found });
                    self->m_reloadDataCompletion = nullptr;
                }
                if (completion)
                    completion(run);
            };
        });
}

// Deletes on behalf of an editor. Unlike the log's own deletions it posts no runsEdited: the
// caller's completion is passed on as it is, and popoverWillClose posts the event when the dial
// closes.
void TaskLogViewController::deleteRuns(
    RunList runs, EventSender sender, std::function<void()> completion)
{
    setSelectionQuietly({});
    TavrinManager::shared().deleteRuns(std::move(runs), std::move(sender), std::move(completion));
}

// ---- Descriptions -----------------------------------------------------------------------------

QStringList TaskLogViewController::completions(const QString& text, int location, int length) const
{
    // The range has to lie within the text, its end included: in "report", location 2 and length 3
    // give "por", and location 4 with length 3 gives no completions.
    if (location < 0 || length < 0 || location + length > text.size())
        return {};
    return requireTask()->descriptionCompletions(text.mid(location, length), location, length);
}

void TaskLogViewController::runDescriptionAction(int row)
{
    RunSliceEditor* dial = dayEditor();
    // The description was edited in the table while the dial stands at that row, so the dial is
    // built anew to show it. Edits in other rows leave it alone.
    if (dial && m_popoverRow && *m_popoverRow == row)
        dial->rebuildDayView();
}

void TaskLogViewController::controlTextDidEndEditing(QObject*)
{
    // The cell writes the description; its delegate commits it as the edit ends.
}
