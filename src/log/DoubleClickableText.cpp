/*
 * Applies the DoubleClickable behaviour to a QLabel; the constructor only passes the parent on.
 */
#include "log/DoubleClickableText.h"

DoubleClickableText::DoubleClickableText(QWidget* parent)
    : DoubleClickable<QLabel>(parent)
{
}
