/*
 * Shows a drop-down menu on the press itself rather than on a click: a left press has the
 * controller rebuild the menu and then pops it up, while other buttons keep QToolButton's own
 * handling.
 */
#include "app/MainDescriptionButton.h"

#include "app/ViewController.h"

#include <QMenu>
#include <QMouseEvent>

MainDescriptionButton::MainDescriptionButton(QWidget* parent)
    : QToolButton(parent)
{
    setArrowType(Qt::DownArrow);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The arrow is the whole button: no second one for the menu.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));

}

MainDescriptionButton::~MainDescriptionButton() = default;

void MainDescriptionButton::openMenu()
{
    if (QMenu* m = menu())
        m->popup(mapToGlobal(QPoint(0, height())));
}

void MainDescriptionButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    // QToolButton does not see a left press, so it neither goes down nor emits clicked() for it.
    event->accept();
    if (!m_viewController)
        return;
    m_viewController->buildRecentDescriptionsMenu(this);
    openMenu();
}
