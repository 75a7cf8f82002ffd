#include "log/DoubleClickableText.h"

#include <QMouseEvent>

DoubleClickableText::DoubleClickableText(QWidget* parent)
    : QLabel(parent)
{
}

void DoubleClickableText::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_secondClick = true;
    event->accept();
}

void DoubleClickableText::mouseReleaseEvent(QMouseEvent* event)
{
    const bool second = m_secondClick;
    m_secondClick = false;
    event->accept();
    if (!second || (event->modifiers() & m_modifierFlags) != m_modifierFlags)
        return;
    // A copy: the action may replace itself.
    if (const auto action = m_doubleClickAction)
        action();
}
