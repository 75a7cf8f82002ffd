#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits and ends it with "…" when it does not,
// so a long text never widens its layout. While it is cut short, its tooltip shows the whole
// text; otherwise it shows its own tooltip. text() is always the whole text.
class ElidingLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // Whether the text is cut short at the present width.
    bool isElided() const;
    // The text as it is drawn now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
