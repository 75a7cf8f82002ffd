/*
 * Paints the bar and keeps the hidden state of the total, applying it both when it changes and
 * when a total view is attached, so the two setters may be called in either order.
 */
#include "app/TotalAndSearchBackgroundView.h"

#include "app/TotalWorkedTimeStackView.h"

#include <QPainter>

TotalAndSearchBackgroundView::TotalAndSearchBackgroundView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("totalAndSearchBackgroundView"));
}

void TotalAndSearchBackgroundView::setTotalAndSearchStackView(QWidget* view)
{
    m_totalAndSearchStackView = view;
}

void TotalAndSearchBackgroundView::setTotalStackView(TotalWorkedTimeStackView* view)
{
    m_totalStackView = view;
    if (m_totalStackView)
        m_totalStackView->setHidden(m_totalHidden);
}

void TotalAndSearchBackgroundView::setTotalHidden(bool hidden)
{
    m_totalHidden = hidden;
    if (m_totalStackView)
        m_totalStackView->setHidden(hidden);
}

void TotalAndSearchBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    // The last pixel row is height() - 1: a bar 40 high gets its rule at y 39.
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
