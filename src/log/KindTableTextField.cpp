/*
 * Measures a label's text when its value is set, and compares that width with each new frame.
 */
#include "log/KindTableTextField.h"

#include <QFontMetricsF>

KindTableTextField::KindTableTextField(QWidget* parent)
    : QLabel(parent)
{
}

void KindTableTextField::setObjectValue(const QVariant& value)
{
    m_objectValue = value;
    setText(value.isValid() ? value.toString() : QString());
    m_textWidth = QFontMetricsF(font()).horizontalAdvance(text());
}

void KindTableTextField::setFrame(const QRect& frame)
{
    setGeometry(frame);
    // A text 50 wide is hidden at width 49 and shown at 50.
    setHidden(frame.width() < m_textWidth);
}
