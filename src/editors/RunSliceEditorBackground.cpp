/*
 * Paints its whole rectangle in three layers, each over the last: window colour, half-transparent
 * fill, border.
 */
#include "editors/RunSliceEditorBackground.h"

#include "kit/SliceColors.h"

#include <QPainter>

RunSliceEditorBackground::RunSliceEditorBackground(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void RunSliceEditorBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    QColor fill = SliceColors::controlBackgroundColor();
    fill.setAlphaF(0.5f);
    painter.fillRect(rect(), fill);
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel pen would draw past the right and bottom edges unless the rectangle shrinks by
    // one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
