#pragma once

#include <QPlainTextEdit>
#include <QRect>

// A bordered, vertically scrolling view of a long plain text that wraps at its width and never
// scrolls sideways; made to sit in an alert as its accessory (the import report lists discarded
// sessions in one). The text is shown literally, never as markup. Its size hint is the frame's
// size, so a layout keeps the size it was made with.
class ScrollingTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    ScrollingTextView(const QString& text, const QRect& frame, QWidget* parent = nullptr);

    QSize sizeHint() const override { return m_frameSize; }

private:
    QSize m_frameSize;
};
