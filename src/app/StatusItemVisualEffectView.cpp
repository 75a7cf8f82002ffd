/*
 * Paints a bordered background and takes mouse presses for itself, leaving double clicks to its
 * base class.
 */
#include "app/StatusItemVisualEffectView.h"

#include <QMouseEvent>
#include <QPainter>

StatusItemVisualEffectView::StatusItemVisualEffectView(QWidget* parent)
    : DoubleClickable<QWidget>(parent, Qt::LeftButton)
{
    setObjectName(QStringLiteral("statusItemVisualEffectView"));
    setAttribute(Qt::WA_StyledBackground, false);
}

void StatusItemVisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past its rectangle: at width 380 the right edge would
    // fall on column 380, outside 0 to 379.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StatusItemVisualEffectView::mousePressEvent(QMouseEvent* event)
{
    forgetDoubleClick();
    event->accept();
}
