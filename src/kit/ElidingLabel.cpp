/*
 * Measures the text against the contents rectangle and, when it is too wide, draws a shortened
 * copy in place of QLabel's own painting. Painting and the tooltip both ask isElided() afresh, so
 * they follow a change of width, font or text with nothing to update.
 */
#include "kit/ElidingLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

ElidingLabel::ElidingLabel(QWidget* parent)
    : QLabel(parent)
{
    // Rich text would be measured with its markup counted as letters.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

bool ElidingLabel::isElided() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize ElidingLabel::minimumSizeHint() const
{
    // Room for a few letters and the ellipsis; the rest of the text may go.
    const QSize full = QLabel::minimumSizeHint();
    const int least = fontMetrics().horizontalAdvance(QStringLiteral("Mm\u2026"))
        + contentsMargins().left() + contentsMargins().right();
    // A text shorter than the sample keeps its own smaller width.
    return { std::min(full.width(), least), full.height() };
}

bool ElidingLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

void ElidingLabel::paintEvent(QPaintEvent* event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The shortened text goes straight to the style; setting it on the label would lose the whole
    // text.
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(),
        shownText(), foregroundRole());
}
