#pragma once

#include <QLineEdit>

// A text field that, while it is not being edited, shows as much of its text as fits and ends
// it with "…" when it does not; its tooltip then shows the whole text. Editing shows the whole
// text as a text field does. text() is always the whole text.
class ElidingLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ElidingLineEdit(QWidget* parent = nullptr);

    // Whether the text is cut short now (never while the field has the focus).
    bool isElided() const;
    // The text as it is drawn now.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
};
