#pragma once

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QEnterEvent;

// Frames the log's date-range text and the button that clears the range. The button shows
// only while the pointer is near: over the view, which keeps a margin of trackingMargin around
// what it shows, so the button comes up before the pointer reaches the text.
class DateRangeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int trackingMargin = 10;

    explicit DateRangeView(QWidget* parent = nullptr);

    QLabel* dateRangeField() const { return m_dateRangeField; }
    QToolButton* clearDateRangeButton() const { return m_clearDateRangeButton; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPointer<QLabel> m_dateRangeField;
    QPointer<QToolButton> m_clearDateRangeButton;
};
