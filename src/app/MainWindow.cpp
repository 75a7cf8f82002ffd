#include "app/MainWindow.h"

#include "desktop/MenuBarModel.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <QMenuBar>
#include <algorithm>
#include <utility>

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

void MainWindow::fitIntoScreen()
{
    QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    // The window manager's frame is known once the window is on screen; before, room for a
    // title bar is kept.
    const QSize frame = isVisible() && frameGeometry().size() != size()
        ? frameGeometry().size() - size()
        : QSize(0, 32);
    const QSize room = free.size() - frame;
    if (room.isEmpty())
        return;
    const QSize fitted = size().boundedTo(room).expandedTo(minimumSize());
    if (fitted != size())
        resize(fitted);
    QRect outer(pos(), fitted + frame);
    if (!free.contains(outer)) {
        outer.moveLeft(std::clamp(
            outer.left(), free.left(), std::max(free.left(), free.right() - outer.width() + 1)));
        outer.moveTop(std::clamp(
            outer.top(), free.top(), std::max(free.top(), free.bottom() - outer.height() + 1)));
        move(outer.topLeft());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // Told once the window is off the screen.
    m_closing = event->isAccepted();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (std::exchange(m_closing, false))
        emit closed();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        emit keyChanged(isActiveWindow());
}
