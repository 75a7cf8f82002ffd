#include "app/StatusItemVisualEffectView.h"

#include <QMouseEvent>
#include <QPainter>

StatusItemVisualEffectView::StatusItemVisualEffectView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statusItemVisualEffectView"));
    setAttribute(Qt::WA_StyledBackground, false);
}

void StatusItemVisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StatusItemVisualEffectView::mousePressEvent(QMouseEvent* event)
{
    m_secondClick = false;
    event->accept();
}

void StatusItemVisualEffectView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_secondClick = event->button() == Qt::LeftButton;
    event->accept();
}

void StatusItemVisualEffectView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_secondClick)
        return;
    m_secondClick = false;
    if ((event->modifiers() & m_modifierFlags) != m_modifierFlags)
        return;
    if (m_doubleClickAction)
        m_doubleClickAction();
}
