/*
 * Hosts one log view in a main window. The constructor takes menus, toolbar, central view and
 * responder link together, present() brings the window up, and the show and close events are
 * passed on to the controller. Closing deletes the window, and the destructor undoes the responder
 * link before it frees the controller.
 */
#include "log/TaskLogWindow.h"

#include "desktop/CommandResponder.h"
#include "desktop/MenuBarModel.h"
#include "log/TaskLogViewController.h"
#include "platform/RunLoop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace {
constexpr int cascadeStep = 24;
} // namespace

TaskLogWindow::TaskLogWindow(
    std::unique_ptr<TaskLogViewController> log, MenuBarModel* menus, QWidget* parent)
    : QMainWindow(parent)
    , m_log(std::move(log))
{
    setObjectName(QStringLiteral("taskLogWindow"));
    // Closing frees the object, so it must live on the heap, as present() creates it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (menus)
        setMenuBar(menus->makeMenuBar(this));
    QWidget* view = m_log->view();
    if (QToolBar* toolbar = m_log->toolbar()) {
        toolbar->setParent(this);
        addToolBar(Qt::TopToolBarArea, toolbar);
    }
    setCentralWidget(view);
    resize(760, 560);
    CommandResponder::attach(this, m_log.get());
}

TaskLogWindow::~TaskLogWindow()
{
    // Unlinked first, so that the responder chain is not left with a freed log.
    CommandResponder::attach(this, nullptr);
    // The log goes before the views it points at.
    m_log.reset();
}

TaskLogWindow* TaskLogWindow::present(
    std::unique_ptr<TaskLogViewController> log, MenuBarModel* menus)
{
    auto* window = new TaskLogWindow(std::move(log), menus);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void TaskLogWindow::cascade(QWidget* window)
{
    const TaskLogWindow* last = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // The last visible match in list order wins: at (100, 80) it puts `window` at (124, 104).
    // Without a match `window` stays where it is.
    for (QWidget* other : windows) {
        auto* log = qobject_cast<TaskLogWindow*>(other);
        if (log && log != window && log->isVisible())
            last = log;
    }
    if (last)
        window->move(last->pos() + QPoint(cascadeStep, cascadeStep));
}

void TaskLogWindow::showEvent(QShowEvent* event)
{
    // Showing the window again after it was hidden skips both calls to the log.
    const bool first = !m_appeared;
    if (first) {
        m_appeared = true;
        m_log->viewWillAppear(this);
    }
    QMainWindow::showEvent(event);
    if (first)
        m_log->viewDidAppear();
}

void TaskLogWindow::closeEvent(QCloseEvent* event)
{
    m_log->windowWillClose();
    event->accept();
}
