/*
 * Draws the button through the current style and changes the title colour only in a temporary
 * style option, leaving the widget's own palette untouched. paintEvent() and outside callers share
 * paint().
 */
#include "ColorButtonCell.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

ColorButtonCell::ColorButtonCell(QWidget* parent)
    : QPushButton(parent)
{
}

ColorButtonCell::ColorButtonCell(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

void ColorButtonCell::setForegroundColor(const QColor& color)
{
    m_foregroundColor = color;
    update();
}

void ColorButtonCell::paint(QPainter& painter) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // The Disabled group is not overridden, so a disabled button ignores the colour.
    if (m_foregroundColor.isValid()) {
        // Styles draw a push button's title in ButtonText.
        for (auto group : { QPalette::Active, QPalette::Inactive })
            option.palette.setColor(group, QPalette::ButtonText, m_foregroundColor);
    }
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void ColorButtonCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter);
}
