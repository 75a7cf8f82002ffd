#include "ScrollingTextView.h"

#include <QScrollBar>
#include <QTextOption>

ScrollingTextView::ScrollingTextView(const QString& text, const QRect& frame, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_frameSize(frame.size())
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Long words (paths, identifiers) break too, or they would run past the right edge.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setGeometry(frame);
    setPlainText(text);
}
