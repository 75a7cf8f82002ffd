/*
 * Takes over the painting of a line edit while it is unfocused and its text is too wide, and
 * leaves every other case to QLineEdit. Measuring, shortening and drawing all use textRect(), so
 * the text is cut to the width it is drawn in.
 */
#include "kit/ElidingLineEdit.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

namespace {
// What QLineEdit keeps free on each side of its text.
constexpr int sideMargin = 2;
} // namespace

ElidingLineEdit::ElidingLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

QRect ElidingLineEdit::textRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    r = r.marginsRemoved(textMargins());
    // A contents width of 100 without text margins leaves 96 for the text.
    return r.adjusted(sideMargin, 0, -sideMargin, 0);
}

bool ElidingLineEdit::isElided() const
{
    // Gaining the focus ends the elision, so the shortened text is not drawn while the user types.
    return !hasFocus() && fontMetrics().horizontalAdvance(text()) > textRect().width();
}

QString ElidingLineEdit::shownText() const
{
    return isElided() ? fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width())
                      : text();
}

bool ElidingLineEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && isElided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLineEdit::event(event);
}

void ElidingLineEdit::paintEvent(QPaintEvent* event)
{
    if (!isElided()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    // QLineEdit's painting is skipped on this path, so the panel has to be drawn here, and before
    // the text it would otherwise cover.
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(textRect(), int(Qt::AlignLeft | Qt::AlignVCenter), shownText());
}
