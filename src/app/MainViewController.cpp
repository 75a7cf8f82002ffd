#include "app/MainViewController.h"

#include "app/ExpandedTaskTableCellView.h"
#include "app/TaskCommands.h"
#include "app/TasksTableView.h"
#include "app/WorkBreakCircles.h"
#include "kit/ImageAssets.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "store/AppDelegate.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QToolButton>

// What the task commands need of this list.
class MainViewController::CommandsHost : public TaskCommands::Host {
public:
    explicit CommandsHost(MainViewController& list)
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
        if (m_list.tasksTableView())
            m_list.tasksTableView()->reloadData();
        if (m_list.welcomeMessageView())
            m_list.welcomeMessageView()->hide();
    }
    // The name of the active task opens in its row (the header has no name field).
    void beginTaskNameEditing() override
    {
        TaskTableCellView* cell = m_list.cellView(TavrinManager::shared().activeTask());
        if (!cell || !cell->textField())
            return;
        cell->textField()->setFocus(Qt::OtherFocusReason);
        cell->textField()->selectAll();
    }
    // The sessions log windows open here once they exist.
    void showTaskLog(const std::shared_ptr<TavrinTask>& task) override
    {
        (void)AppDelegate::shared().taskLogWindow(task);
    }

private:
    MainViewController& m_list;
};

MainViewController::MainViewController(QObject* parent)
    : ViewController(parent)
    , m_commandsHost(std::make_unique<CommandsHost>(*this))
    , m_taskCommands(std::make_unique<TaskCommands>(*m_commandsHost))
{
    m_taskCommands->installIn(*this);
}

MainViewController::~MainViewController() = default;

TaskTableCellView* MainViewController::makeCell()
{
    return new ExpandedTaskTableCellView;
}

QString MainViewController::cellIdentifier() const
{
    return QStringLiteral("ExpandedTaskCell");
}

void MainViewController::connectCell(TaskTableCellView* cell)
{
    ViewController::connectCell(cell);
    auto* expanded = qobject_cast<ExpandedTaskTableCellView*>(cell);
    if (!expanded)
        return;
    connect(expanded, &ExpandedTaskTableCellView::menuItemChosen, this,
        &ViewController::popupButtonAction);
    connect(expanded, &ExpandedTaskTableCellView::subtractMinuteClicked, this,
        &ViewController::subtractMinuteAction);
    connect(expanded, &ExpandedTaskTableCellView::addMinuteClicked, this,
        &ViewController::addMinuteAction);
}

WorkBreakCircles* MainViewController::circles() const
{
    return m_circles;
}

QWidget* MainViewController::loadView()
{
    QWidget* root = ViewController::loadView();
    auto* header = root->findChild<QWidget*>(QStringLiteral("header"));
    auto* layout = header ? qobject_cast<QBoxLayout*>(header->layout()) : nullptr;
    if (!layout)
        fatal(QStringLiteral("The task list has no header"));
    m_circles = new WorkBreakCircles(header, this);
    layout->insertWidget(0, m_circles);
    m_circles->installIn(*this);
    m_circles->setWorkedTimeDisplay(
        [this](double seconds) { taskWorkedTimeBinder().update(seconds); });
    m_circles->setCellWorkedTimeDisplay(
        [this](const std::shared_ptr<TavrinTask>& task, double seconds) {
            if (TaskTableCellView* cell = cellView(task))
                cell->showWorkedTime(seconds);
        });
    m_todayDialButton = new QToolButton(header);
    m_todayDialButton->setObjectName(QStringLiteral("todayDialButton"));
    m_todayDialButton->setIcon(ImageAssets::iconNamed(QStringLiteral("TodayDial")));
    m_todayDialButton->setIconSize(QSize(20, 20));
    m_todayDialButton->setAutoRaise(true);
    const QString todayDialName = localized(
        "Today's sessions", "Main window button: opens the day dial of today for the active task");
    m_todayDialButton->setToolTip(todayDialName);
    m_todayDialButton->setAccessibleName(todayDialName);
    m_todayDialButton->setEnabled(false);
    connect(m_todayDialButton, &QToolButton::clicked, this,
        [this] { showTodayDial(m_todayDialButton); });
    layout->addWidget(m_todayDialButton);
    return root;
}

void MainViewController::showActiveTask(const std::shared_ptr<TavrinTask>& task)
{
    ViewController::showActiveTask(task);
    if (m_todayDialButton)
        m_todayDialButton->setEnabled(task != nullptr);
}

void MainViewController::setUpAfterLoad()
{
    ViewController::setUpAfterLoad();
    if (m_circles)
        m_circles->setUpAfterLoad();
}

void MainViewController::refreshAll()
{
    ViewController::refreshAll();
    if (m_circles)
        m_circles->refreshAll();
}

void MainViewController::addTaskFromWelcomeView()
{
    m_taskCommands->addNewTask();
}

void MainViewController::confirmDeleteTask(const std::shared_ptr<TavrinTask>& task)
{
    m_taskCommands->confirmDeleteTask(task);
}

void MainViewController::startOrPauseTask(QObject* sender)
{
    m_taskCommands->startOrPauseTask(sender);
}

void MainViewController::subtractMinute(QObject* sender)
{
    m_taskCommands->subtractMinute(sender);
}

void MainViewController::addMinute(QObject* sender)
{
    m_taskCommands->addMinute(sender);
}

void MainViewController::handleTaskMenu(QObject* sender, int tag)
{
    m_taskCommands->handleTaskMenu(sender, tag);
}
