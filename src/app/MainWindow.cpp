#include "app/MainWindow.h"

#include "desktop/MenuBarModel.h"

#include <QEvent>
#include <QMenuBar>

MainWindow::MainWindow(MenuBarModel& menus, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setMenuBar(menus.makeMenuBar(this));
    setContentView(nullptr);
    resize(420, 600);
}

QWidget* MainWindow::contentView() const
{
    QWidget* central = centralWidget();
    return central == m_placeholder ? nullptr : central;
}

void MainWindow::setContentView(QWidget* view)
{
    if (view && view == centralWidget())
        return;
    if (!view) {
        // Plainly empty: the task list and the circles come as the content view.
        m_placeholder = new QWidget(this);
        m_placeholder->setObjectName(QStringLiteral("placeholder"));
        view = m_placeholder;
    } else {
        m_placeholder = nullptr;
    }
    // The window deletes the view it replaces.
    setCentralWidget(view);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        emit keyChanged(isActiveWindow());
}
