/*
 * Extends the base task list for the main window with expanded cells, task commands, and a header
 * that gains the work and break circles in front and a day dial button at the end. loadView()
 * makes both header controls, so until then their pointers are null and the overrides that use
 * them test for that. Those overrides run the base class's part first.
 */
#include "app/MainViewController.h"

#include "app/ExpandedTaskTableCellView.h"
#include "app/TaskCommands.h"
#include "app/TasksTableView.h"
#include "app/WorkBreakCircles.h"
#include "kit/ImageAssets.h"
#include "platform/Localization.h"
#include "platform/Log.h"

#include <QBoxLayout>
#include <QToolButton>

MainViewController::MainViewController(QObject* parent)
    : ViewController(parent)
{
    // The main window's list answers the task commands of its menus and keys too.
    taskCommands().installIn(*this);
}

MainViewController::~MainViewController() = default;

TaskTableCellView* MainViewController::makeCell()
{
    // connectCell() depends on this type: its cast succeeds for these cells and wires up their
    // extra signals.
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
    // A cell of another kind keeps just the connections the base class made.
    if (!expanded)
        return;
    // As the receiver of the connections, this object also ends them when it is destroyed.
    TaskCommands* commands = &taskCommands();
    connect(expanded, &ExpandedTaskTableCellView::menuItemChosen, commands,
        &TaskCommands::handleTaskMenu);
    connect(expanded, &ExpandedTaskTableCellView::logButtonClicked, commands,
        &TaskCommands::showTaskLogForRow);
    connect(expanded, &ExpandedTaskTableCellView::subtractMinuteClicked, commands,
        &TaskCommands::subtractMinute);
    connect(expanded, &ExpandedTaskTableCellView::addMinuteClicked, commands,
        &TaskCommands::addMinute);
}

// Null before loadView() has run and again once the circles are deleted.
WorkBreakCircles* MainViewController::circles() const
{
    return m_circles;
}

QWidget* MainViewController::loadView()
{
    QWidget* root = ViewController::loadView();
    // The header is found by its object name, and a box layout is required because the circles are
    // inserted at a position. Renaming the header or changing its layout in the base view ends in
    // the fatal stop below.
    auto* header = root->findChild<QWidget*>(QStringLiteral("header"));
    auto* layout = header ? qobject_cast<QBoxLayout*>(header->layout()) : nullptr;
    if (!layout)
        fatal(QStringLiteral("The task list has no header"));
    m_circles = new WorkBreakCircles(header, this);
    layout->insertWidget(0, m_circles);
    m_circles->installIn(*this);
    // The circles report worked seconds through two callbacks: this one feeds the binder, the next
    // the cell of the task it is given.
    m_circles->setWorkedTimeDisplay(
        [this](double seconds) { taskWorkedTimeBinder().update(seconds); });
    m_circles->setCellWorkedTimeDisplay(
        [this](const std::shared_ptr<TavrinTask>& task, double seconds) {
            // A task without a cell at the moment is skipped.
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
    // The button shows only an icon, so the same text serves as tooltip and as the name for
    // assistive tools.
    m_todayDialButton->setToolTip(todayDialName);
    m_todayDialButton->setAccessibleName(todayDialName);
    // Stays off until showActiveTask() is called with a task; a null task turns it off again.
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
    taskCommands().addNewTask();
}
