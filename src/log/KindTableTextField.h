#pragma once

#include <QLabel>
#include <QVariant>

// The text of a session's kind in the log's table: shown whole or not at all. Whether it
// shows is decided each time its frame is set (a column resize), not when its text changes.
class KindTableTextField : public QLabel {
    Q_OBJECT

public:
    explicit KindTableTextField(QWidget* parent = nullptr);

    QVariant objectValue() const { return m_objectValue; }
    // Shows the value's text and measures the width it needs in the field's font.
    void setObjectValue(const QVariant& value);
    // The width the current text needs.
    double textWidth() const { return m_textWidth; }

    QRect frame() const { return geometry(); }
    // Moves the field, then hides it when it is narrower than its text and shows it otherwise.
    void setFrame(const QRect& frame);

private:
    QVariant m_objectValue;
    double m_textWidth = 0;
};
