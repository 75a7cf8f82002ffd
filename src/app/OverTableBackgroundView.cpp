/*
 * Fills itself with a palette role rather than a fixed colour, so it follows palette changes.
 */
#include "app/OverTableBackgroundView.h"

OverTableBackgroundView::OverTableBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("overTableBackgroundView"));
    setAutoFillBackground(true);
    setBackgroundRole(material);
}
