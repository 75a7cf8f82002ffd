/*
 * Filters the whole application's events and clears the field's focus on a left press elsewhere in
 * its active window, letting the event continue.
 */
#include "app/ClickOutsideMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

ClickOutsideMonitor::ClickOutsideMonitor(QWidget* field)
    : m_field(field)
{
    qApp->installEventFilter(this);
}

ClickOutsideMonitor::~ClickOutsideMonitor()
{
    // The application object may already be gone at shutdown.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ClickOutsideMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !m_field)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Native window objects receive the press too; the cast drops them.
    auto* target = qobject_cast<QWidget*>(watched);
    if (mouse->button() != Qt::LeftButton || !target)
        return false;
    QWidget* window = m_field->window();
    if (target->window() != window || !window->isActiveWindow())
        return false;
    const QPoint local = m_field->mapFromGlobal(mouse->globalPosition().toPoint());
    if (m_field->rect().contains(local))
        return false;
    // Focus held by a widget outside the field is left alone.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus == m_field || m_field->isAncestorOf(focus))
        m_field->clearFocus();
    return false;
}
