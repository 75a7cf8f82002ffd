#pragma once

#include "platform/Time.h"

#include <QCalendarWidget>
#include <QDate>

#include <optional>

// A month calendar that picks a span of whole days: the first click (or Return or Space on the
// day under the keyboard cursor) starts a span on that day alone, the second ends it on the
// day clicked, whichever comes first in time; the next click starts again. The span is drawn
// as one band across its days.
//
// Its value is a start and a length in seconds, as the program's dates are: a picked span runs
// from the start of its first day to the start of the day after its last (a day of 23 or 25
// hours counts as it is). A value set from outside is kept exactly and shown by the days it
// touches, a value that ends at midnight not showing the day it ends on.
class DateRangePicker : public QCalendarWidget {
    Q_OBJECT

public:
    explicit DateRangePicker(QWidget* parent = nullptr);
    ~DateRangePicker() override;

    Date dateValue() const { return m_start; }
    double timeInterval() const { return m_interval; }
    // Sets the value and shows the month of its start; no signal.
    void setRange(Date start, double interval);

    // The days drawn as the span.
    QDate firstDay() const { return m_firstDay; }
    QDate lastDay() const { return m_lastDay; }
    // A first click was made and the second is awaited.
    bool isPickingEnd() const { return m_anchor.has_value(); }

    // What a click on `day` does, as described above; sends rangePicked().
    void pickDay(QDate day);

signals:
    // The user picked a day: the value changed.
    void rangePicked();

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDays(QDate first, QDate last);

    Date m_start = 0;
    double m_interval = 0;
    QDate m_firstDay;
    QDate m_lastDay;
    std::optional<QDate> m_anchor;
};
