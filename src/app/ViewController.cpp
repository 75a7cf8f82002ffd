/*
 * Runs the main task list: it builds the header, table, welcome view and bottom bar on first use,
 * then keeps them in line with the shared manager. Clicks in the header and the cells go to
 * TaskCommands, which reaches back through CommandsHost; filters and search are delegated to
 * TaskFilterMenus, and header edits to HeaderEditing. Descriptions edited in a cell are stored
 * here and announced by an event, with a one-time mark telling the list that the change is its
 * own. view() must have run before the calls that end in fatal() when a widget is missing.
 */
#include "app/ViewController.h"

#include "app/HeaderEditing.h"
#include "app/MainDescriptionButton.h"
#include "app/TaskCommands.h"
#include "app/TaskDescriptionComboBox.h"
#include "app/TaskFilterMenus.h"
#include "app/TaskSearchField.h"
#include "app/TaskTableCellView.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "app/TodayDial.h"
#include "app/TotalAndSearchBar.h"
#include "app/TotalWorkedTimeStackView.h"
#include "kit/ElidingLabel.h"
#include "kit/HeaderedView.h"
#include "kit/KitHelpers.h"
#include "kit/LoadedView.h"
#include "kit/SecondaryLabel.h"
#include "log/TaskLogViewController.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "store/AppDelegate.h"
#include "store/RecentTaskDescriptions.h"
#include "store/Settings.h"
#include "store/TasksController.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// What the task commands need of this list.
class ViewController::CommandsHost : public TaskCommands::Host {
public:
    explicit CommandsHost(ViewController& list)
        : m_list(list)
    {
    }
    bool commitEditing() override { return m_list.commitEditing(); }
    std::optional<int> validRowOf(QObject* control) const override
    {
        return m_list.validRowOf(control);
    }
    void taskWasAdded() override
    {
        // The table and the welcome view exist once view() has built them, so a task added earlier
        // just skips both steps. There is no need for hasTasks() here, since a task has just been
        // added.
        if (m_list.tasksTableView())
            m_list.tasksTableView()->reloadData();
        if (m_list.welcomeMessageView())
            m_list.welcomeMessageView()->hide();
    }
    // The name of the active task opens in its row (the header has no name field).
    void beginTaskNameEditing() override
    {
        // Without an active task, or when its row has no cell at the moment, there is no field to
        // open and nothing happens.
        TaskTableCellView* cell = m_list.cellView(TavrinManager::shared().activeTask());
        if (!cell || !cell->textField())
            return;
        cell->textField()->setFocus(Qt::OtherFocusReason);
        cell->textField()->selectAll();
    }
    // The task's open log comes forward; otherwise a new one opens.
    void showTaskLog(const std::shared_ptr<TavrinTask>& task) override
    {
        if (auto* log
            = dynamic_cast<TaskLogViewController*>(AppDelegate::shared().taskLogWindow(task))) {
            log->showWindow();
            return;
        }
        // The task travels as the sender and comes out in prepareForSegue(), which expects exactly
        // a std::shared_ptr<TavrinTask> inside the std::any.
        SceneRegistry::main().performSegue(
            TaskLogViewController::segueIdentifier(), &m_list, std::any(task));
    }

private:
    ViewController& m_list;
};

// TaskCommands is built on a reference to the host, so the host has to be declared before it in
// the class: members are initialised in declaration order and destroyed in reverse.
ViewController::ViewController(QObject* parent)
    : QObject(parent)
    , m_commandsHost(std::make_unique<CommandsHost>(*this))
    , m_taskCommands(std::make_unique<TaskCommands>(*m_commandsHost))
    , m_todayDial(std::make_unique<TodayDial>())
{
}

ViewController::~ViewController()
{
    // The view outlives the controller in its window: it must not call back.
    if (m_tasksTableView)
        m_tasksTableView->setDelegate(nullptr);
    if (m_view)
        m_view->removeEventFilter(this);
}

// The second step needs the widgets of the first: setTotalVisible() and refreshAll(), reached from
// viewDidLoad(), end in fatal() without them.
QWidget* ViewController::view()
{
    return loadViewOnce(
        m_view, [this] { return loadView(); }, [this] { viewDidLoad(); });
}

// Creates the widgets from top to bottom and wires them, but fills in no task data; that is left
// to setUpAfterLoad(). The helpers for filters and header editing come last, as they are given
// widgets made above.
QWidget* ViewController::loadView()
{
    // The header: the active task's name and description, and its worked time.
    const auto [root, layout, header, headerLayout]
        = HeaderedView::make(QStringLiteral("taskListView"), QMargins(16, 12, 16, 12));
    auto* labels = new QWidget(header);
    labels->setObjectName(QStringLiteral("activeTaskLabels"));
    auto* labelsLayout = new QVBoxLayout(labels);
    // Room at the end for the recent-descriptions button.
    labelsLayout->setContentsMargins(0, 0, 30, 0);
    labelsLayout->setSpacing(2);
    // A long name ends in "…" (the whole name in its tooltip) rather than widen the header.
    m_taskNameLabel = new ElidingLabel(labels);
    m_taskNameLabel->setObjectName(QStringLiteral("taskNameLabel"));
    setTitleFont(m_taskNameLabel, 1.35);
    m_taskDescriptionLabel = new QLabel(labels);
    m_taskDescriptionLabel->setObjectName(QStringLiteral("taskDescriptionLabel"));
    SecondaryLabel::apply(m_taskDescriptionLabel);
    labelsLayout->addWidget(m_taskNameLabel);
    labelsLayout->addWidget(m_taskDescriptionLabel);
    headerLayout->addWidget(labels, 1);
    m_taskWorkedTimeStackView = new TotalWorkedTimeStackView(header);
    m_taskWorkedTimeStackView->setObjectName(QStringLiteral("taskWorkedTimeStackView"));
    QFont time = m_taskWorkedTimeStackView->font();
    time.setPointSizeF(time.pointSizeF() * 1.2);
    m_taskWorkedTimeStackView->totalWorkedTimeValueField()->setFont(time);
    headerLayout->addWidget(m_taskWorkedTimeStackView);
    // The minute buttons are connected straight to the commands, so this class has no part in
    // changing the worked time.
    connect(m_taskWorkedTimeStackView, &TotalWorkedTimeStackView::subtractMinuteClicked,
        m_taskCommands.get(), &TaskCommands::subtractMinute);
    connect(m_taskWorkedTimeStackView, &TotalWorkedTimeStackView::addMinuteClicked,
        m_taskCommands.get(), &TaskCommands::addMinute);
    layout->addWidget(header);

    auto* rule = new QFrame(root);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setForegroundRole(QPalette::Mid);
    layout->addWidget(rule);

    // The table, with the welcome view over it while there is no task.
    auto* body = new QWidget(root);
    auto* bodyLayout = new QGridLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_tasksTableView = new TasksTableView(body);
    m_tasksTableView->setObjectName(QStringLiteral("tasksTableView"));
    m_model = new TaskTableModel(m_tasksTableView);
    // The delegate is set before the model, so that it is in place for whatever the table asks
    // while taking the model.
    m_tasksTableView->setDelegate(this);
    m_tasksTableView->setModel(m_model);
    // Connecting the table: it takes dragged rows and opens a gap where they would land.
    m_tasksTableView->registerForDraggedTypes({ rowIndexesPasteboardType() });
    m_tasksTableView->setDraggingDestinationFeedbackStyle(
        TasksTableView::DraggingDestinationFeedbackStyle::Gap);
    bodyLayout->addWidget(m_tasksTableView, 0, 0);
    connect(m_tasksTableView, &TasksTableView::cellsLaidOut, this, &ViewController::updateTabOrder);

    m_welcomeMessageView = new QWidget(body);
    m_welcomeMessageView->setObjectName(QStringLiteral("welcomeMessageView"));
    // The welcome view shares grid cell (0, 0) with the table and lies above it as the later
    // child. Without a filled background of its own the table would show through.
    m_welcomeMessageView->setAutoFillBackground(true);
    m_welcomeMessageView->setBackgroundRole(QPalette::Base);
    auto* welcome = new QVBoxLayout(m_welcomeMessageView);
    welcome->addStretch(1);
    auto* welcomeTitle = new QLabel(
        localized("welcomeMessageTitle", "Title of the welcome view shown while there is no task"),
        m_welcomeMessageView);
    setTitleFont(welcomeTitle, 1.5);
    welcomeTitle->setAlignment(Qt::AlignCenter);
    auto* welcomeText = new QLabel(localized("welcomeMessageText",
                                       "Text of the welcome view shown while there is no task; "
                                       "the link adds a task"),
        m_welcomeMessageView);
    welcomeText->setObjectName(QStringLiteral("welcomeMessageText"));
    welcomeText->setAlignment(Qt::AlignCenter);
    welcomeText->setWordWrap(true);
    // Its "Add a task" is a link that adds one, by mouse or by keyboard (Tab, then Return).
    welcomeText->setTextFormat(Qt::RichText);
    // linkActivated is emitted only while the label does not open links itself, so turning this on
    // would stop the link from adding a task.
    welcomeText->setOpenExternalLinks(false);
    welcomeText->setTextInteractionFlags(
        Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    SecondaryLabel::apply(welcomeText);
    connect(welcomeText, &QLabel::linkActivated, this, [this] { addTaskFromWelcomeView(); });
    welcome->addWidget(welcomeTitle);
    welcome->addWidget(welcomeText);
    welcome->addStretch(2);
    bodyLayout->addWidget(m_welcomeMessageView, 0, 0);
    layout->addWidget(body, 1);

    // Under the list: the total of the listed tasks and the search field.
    auto* barRule = new QFrame(root);
    barRule->setFrameShape(QFrame::HLine);
    barRule->setFrameShadow(QFrame::Plain);
    barRule->setForegroundRole(QPalette::Mid);
    layout->addWidget(barRule);
    m_totalAndSearchBar = new TotalAndSearchBar(root);
    layout->addWidget(m_totalAndSearchBar);
    m_filterMenus = new TaskFilterMenus(*m_totalAndSearchBar, this);
    m_filterMenus->installIn(*this);

    // Both labels must exist by now. The description button is later looked up among the header's
    // direct children by mainDescriptionButton().
    m_headerEditing = new HeaderEditing(*this);
    m_headerEditing->prepareNameLabel(m_taskNameLabel);
    m_headerEditing->prepareDescriptionLabel(m_taskDescriptionLabel);

    // The root's Show events reach eventFilter() this way and stand in for a "will appear"
    // callback.
    root->installEventFilter(this);
    return root;
}

// Links the controls into one chain by remembering the last one placed. With two visible rows
// holding controls a, b and c, the order becomes table, a, b, c, search field. It has to run again
// whenever cells are laid out, as a reused cell may then stand in another row.
void ViewController::updateTabOrder()
{
    if (!m_tasksTableView)
        return;
    // Row after row as the list shows them (cells are made and reused in any order), then
    // the search field.
    QWidget* previous = m_tasksTableView;
    const auto [first, last] = m_tasksTableView->visibleRows();
    for (int row = first; row <= last; ++row) {
        TaskTableCellView* cell = m_tasksTableView->viewAtRow(row, false);
        // A row without a cell is passed over and the chain goes on from the last control placed.
        if (!cell)
            continue;
        for (QWidget* control : cell->tabChain()) {
            if (!control)
                continue;
            QWidget::setTabOrder(previous, control);
            previous = control;
        }
    }
    if (TaskSearchField* search = searchField())
        QWidget::setTabOrder(previous, search);
}

void ViewController::showTodayDial(QWidget* control)
{
    // The dial is for the active task, so without one no segue is started.
    if (!manager().activeTask())
        return;
    SceneRegistry::main().performSegue(TodayDial::segueIdentifier(), this, std::any(control));
}

void ViewController::prepareForSegue(Segue& segue, const std::any& sender)
{
    if (segue.identifier == TodayDial::segueIdentifier()) {
        m_todayDial->prepare(segue);
    } else if (segue.identifier == TaskLogViewController::segueIdentifier()) {
        // The pointer form of any_cast gives null for any other type, even a shared pointer to a
        // const task. That and an empty pointer both count as a programming error, since a log
        // cannot open without its task.
        const auto* task = std::any_cast<std::shared_ptr<TavrinTask>>(&sender);
        if (!task || !*task)
            fatal(QStringLiteral("Bad sender for ShowLogSegue"));
        if (auto* log = qobject_cast<TaskLogViewController*>(segue.destination.get()))
            log->setRepresentedObject(*task);
    }
}

TaskTableCellView* ViewController::makeCell()
{
    return new TaskTableCellView;
}

// Finds the row of a control inside a cell and checks it against the current tasks. With 3 tasks,
// rows 0 to 2 pass; a widget outside the table, or a row left over from a longer list, gives
// nullopt. Callers may therefore index tasks() with the result at once.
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

QString ViewController::cellIdentifier() const
{
    return QStringLiteral("TaskCell");
}

// Meant to be called once for a cell: the connections are not unique, so a second call would run
// each slot twice for one click.
void ViewController::connectCell(TaskTableCellView* cell)
{
    connect(cell, &TaskTableCellView::actionClicked, m_taskCommands.get(),
        &TaskCommands::startOrPauseTask);
    if (TaskDescriptionComboBox* description = cell->descriptionTextField())
        connect(description, &TaskDescriptionComboBox::descriptionAction, this,
            &ViewController::taskDescriptionAction);
}

// Climbs from the description label to its labels widget and from there to the header, then looks
// among the header's direct children. Putting another widget between label and header would make
// this return null, and the button would no longer be shown or hidden with the task.
MainDescriptionButton* ViewController::mainDescriptionButton() const
{
    if (!m_taskDescriptionLabel)
        return nullptr;
    QWidget* container = m_taskDescriptionLabel->parentWidget();
    container = container ? container->parentWidget() : nullptr;
    return container
        ? container->findChild<MainDescriptionButton*>(QString(), Qt::FindDirectChildrenOnly)
        : nullptr;
}

TaskSearchField* ViewController::searchField() const
{
    return m_totalAndSearchBar ? m_totalAndSearchBar->searchField() : nullptr;
}

// Sets the mark that the next change of this task comes from the list itself; a null task clears
// it. The keyed flag is stored apart from the weak reference, because a reference to a task that
// is gone would otherwise look like a mark for no task in particular.
void ViewController::setTaskEditing(const std::shared_ptr<TavrinTask>& task)
{
    m_taskEditing = bool(task);
    m_taskEditingKeyed = bool(task);
    m_taskEditingTask = task;
}

// With true, the mark fits whichever task is asked about next; with false, it is removed.
void ViewController::setTaskEditing(bool editing)
{
    m_taskEditing = editing;
    m_taskEditingKeyed = false;
    m_taskEditingTask.reset();
}

// Tests the mark and uses it up in one step. After a mark for task A, asking for B gives false and
// leaves it, asking for A gives true and clears it, and asking for A again gives false.
bool ViewController::takeTaskEditing(const std::shared_ptr<TavrinTask>& task)
{
    if (!m_taskEditing || (m_taskEditingKeyed && m_taskEditingTask.lock() != task))
        return false;
    setTaskEditing(false);
    return true;
}

// This and the two updates below treat a missing view as a programming error, so they may be
// called only after view() has built the bar.
void ViewController::setTotalVisible(bool visible)
{
    if (!m_filterMenus)
        fatal("The task list has no total bar");
    m_filterMenus->setTotalVisible(visible);
}

void ViewController::updateSearchField()
{
    if (!m_filterMenus)
        fatal("The task list has no search field");
    m_filterMenus->updateSearchField();
}

void ViewController::updateFilterMenus()
{
    if (!m_filterMenus)
        fatal("The task list has no search menu");
    m_filterMenus->updateFilterMenus();
}

// Unlike the calls above, this one is skipped quietly before the view is built.
void ViewController::updateTotalWorkedTime()
{
    if (m_filterMenus)
        m_filterMenus->updateTotalWorkedTime();
}

double ViewController::computeTotalWorkedTime() const
{
    return TaskFilterMenus::computeTotalWorkedTime();
}

// This and the header editing calls below do nothing until loadView() has made m_headerEditing, so
// they may come at any time.
void ViewController::refreshRecentDescriptionsMenu()
{
    if (m_headerEditing)
        m_headerEditing->refreshRecentDescriptionsMenu();
}

void ViewController::beginTaskNameEditing()
{
    if (m_headerEditing)
        m_headerEditing->beginTaskNameEditing();
}

void ViewController::beginDescriptionEditing()
{
    if (m_headerEditing)
        m_headerEditing->beginDescriptionEditing();
}

void ViewController::buildRecentDescriptionsMenu(MainDescriptionButton* button)
{
    if (m_headerEditing)
        m_headerEditing->buildRecentDescriptionsMenu(button);
}

void ViewController::taskDescriptionAction(QObject* sender)
{
    setDescriptionFromCell(sender);
}

void ViewController::setDescriptionFromCell(QObject* sender)
{
    auto* field = qobject_cast<TaskDescriptionComboBox*>(sender);
    const std::optional<int> row = validRowOf(sender);
    if (!field || !row)
        return;
    // The shared pointer is copied, so the task stays alive and the same even if storing the
    // description changes the list it was taken from.
    const auto task = manager().tasks()[std::size_t(*row)];
    // Marked only when the store really changes: an unchanged text announces nothing, and a
    // mark left behind would swallow a later change.
    if (!manager().setTaskDescription(task, field->text()))
        return;
    // The event is posted for later, and the mark has to be in place by the time it arrives.
    setTaskEditing(task);
    manager().postTaskEventAsync(TavrinManager::TaskEvent::descriptionChanged(task, *row));
}

// Only the root's Show event is acted on, and it is not consumed: the base class returns false, so
// the view still handles it. The menus are thus refreshed every time the view is shown, not just
// after loading.
bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::Show)
        viewWillAppear();
    return QObject::eventFilter(watched, event);
}

// The observers are in place before the first state is shown, so a change during set-up is not
// missed. Their callbacks hold a QPointer, which turns null when this object is destroyed, so a
// late notice does nothing.
void ViewController::viewDidLoad()
{
    observeManagerEvents();
    observeShowTotalWorkedTime();
    QPointer<ViewController> self(this);
    m_recentDescriptionsObserver = NotificationCenter::defaultCenter().addObserver(
        RecentTaskDescriptions::updatedNotification(), nullptr, [self](const Notification&) {
            if (self)
                self->refreshRecentDescriptionsMenu();
        });
    setUpAfterLoad();
}

void ViewController::observeShowTotalWorkedTime()
{
    QPointer<ViewController> self(this);
    m_showTotalWorkedTimeObserver
        = UserDefaults::standard().observe(Settings::Key::showTotalWorkedTime, [self] {
              // The setting is read again through Settings, as at start-up, so both paths treat a
              // missing value alike.
              if (self)
                  self->setTotalVisible(Settings::showTotalWorkedTime());
          });
}

void ViewController::stopObservingShowTotalWorkedTime()
{
    // Assigning an empty handle lets go of the observation; observeShowTotalWorkedTime() can start
    // it again.
    m_showTotalWorkedTimeObserver = {};
}

void ViewController::viewWillAppear()
{
    updateFilterMenus();
}

void ViewController::setUpAfterLoad()
{
    setTotalVisible(Settings::showTotalWorkedTime());
    // Work mode is the starting point; refreshAll() then puts the manager's actual state and
    // active task on top of it.
    modeDidSwitch(Mode::Work);
    refreshAll();
    titleCircleButtons();
}

// Ends an open edit by taking the focus away, which makes the field finish as if the user had left
// it. A hidden or unbuilt view has nothing to commit. Both paths return true, so a caller is not
// held back by this list.
bool ViewController::commitEditing()
{
    if (!m_view || !m_view->isVisible())
        return true;
    QWidget* window = m_view->window();
    if (QWidget* focus = window->focusWidget())
        focus->clearFocus();
    // Cleared after the focus has gone, not before: finishing a cell's edit may run
    // setDescriptionFromCell(), which sets the mark anew.
    setTaskEditing(false);
    return true;
}

// Looks at the controller's content rather than the rows of the table. Null entries and tasks
// marked as deleted do not count, so a content of deleted tasks alone still brings up the welcome
// view.
bool ViewController::hasTasks() const
{
    for (const auto& task : manager().tasksController().content()) {
        if (task && !task->isDeleted())
            return true;
    }
    return false;
}

// Brings every part of the view up to date from the manager, whatever was shown before, so it
// suits large changes as well as the first display.
void ViewController::refreshAll()
{
    if (!m_welcomeMessageView || !m_tasksTableView)
        fatal("The task list has no welcome view or table");
    m_welcomeMessageView->setVisible(!hasTasks());
    const auto& session = manager().tavrinSet()->session;
    durationDidChange(Mode::Work, session->workDuration);
    durationDidChange(Mode::Break, session->breakDuration);
    showWorkState(manager().state());
    // Follows showWorkState() so that, without an active task, the idle circles set by
    // showActiveTaskDetails() have the last word.
    showActiveTask(manager().activeTask());
    updateSearchField();
    updateFilterMenus();
    m_tasksTableView->reloadData();
    updateTotalWorkedTime();
}

// No task, and a task without a name or description, both give empty labels rather than keep the
// text of the task shown before.
void ViewController::showActiveTask(const std::shared_ptr<TavrinTask>& task)
{
    if (!m_taskNameLabel || !m_taskDescriptionLabel)
        fatal("The task list has no header labels");
    m_taskNameLabel->setText(task ? task->name().value_or(QString()) : QString());
    m_taskDescriptionLabel->setText(task ? task->taskDescription().value_or(QString()) : QString());
    showActiveTaskDetails(task);
}

void ViewController::showActiveTaskDetails(const std::shared_ptr<TavrinTask>& task)
{
    if (!m_taskWorkedTimeStackView)
        fatal("The task list has no worked time in its header");
    QWidget* descriptionButton = mainDescriptionButton();
    // Without a task the worked time is hidden, not reset, so its old value stays in the field
    // until a task is shown again.
    if (!task) {
        showIdleCircles();
        m_taskWorkedTimeStackView->hide();
        if (descriptionButton)
            descriptionButton->hide();
        return;
    }
    // With 1500 seconds stored, a task that is not running shows 1500 at once through the binder,
    // while a running one just puts 1500 into the manager's cache.
    const double worked = task->workedTime();
    if (manager().taskState(*task) == TavrinTaskState::Running)
        // The ticks add the running seconds to it; the header waits for the next tick.
        manager().setCachedTaskWorkedTime(worked);
    else
        taskWorkedTimeBinder().update(worked);
    m_taskWorkedTimeStackView->show();
    if (descriptionButton)
        descriptionButton->show();
}

// Made on first use and kept for later calls. The callbacks capture this object, which is sound
// because the binder is its member and goes away with it. The first reads the active task's time,
// or 0 without one; the second is empty, as the header writes nothing back this way and its minute
// buttons go through TaskCommands; the third puts the seconds on show if the field exists.
const RequiredBinder<double>& ViewController::taskWorkedTimeBinder()
{
    if (!m_taskWorkedTimeBinder) {
        m_taskWorkedTimeBinder.emplace(
            [this] {
                const auto& active = manager().activeTask();
                return active ? active->workedTime() : 0.0;
            },
            [](const double&) {},
            [this](const double& seconds) {
                if (m_taskWorkedTimeStackView)
                    m_taskWorkedTimeStackView->setObjectValue(seconds);
            });
    }
    return *m_taskWorkedTimeBinder;
}
