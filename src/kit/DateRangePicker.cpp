/*
 * Turns clicks and keys on a month calendar into a start and a length in seconds, and paints the
 * days they cover. The value (m_start, m_interval) and the drawn days (m_firstDay, m_lastDay) are
 * kept side by side: setRange() derives the days from the value, pickDay() the value from the
 * days. Between the two clicks of a span, m_anchor holds the day of the first.
 */
#include "kit/DateRangePicker.h"

#include "kit/KitHelpers.h"
#include "platform/RunLoop.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>

#include <algorithm>

namespace {
Date startOfLocalDay(QDate day)
{
    // startOfDay() gives the first moment that exists on that day, so a day whose midnight is
    // skipped by a clock change still has a start.
    return Dates::fromDateTime(day.startOfDay(Calendar::current().timeZone()));
}

QDate localDay(Date date)
{
    return Calendar::current().localDateTime(date).date();
}
} // namespace

DateRangePicker::DateRangePicker(QWidget* parent)
    : QCalendarWidget(parent)
{
    setGridVisible(false);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setFirstDayOfWeek(locale().firstDayOfWeek());
    connect(this, &QCalendarWidget::clicked, this, &DateRangePicker::pickDay);
    // The keys of the day grid: Return and Space pick the day under the cursor.
    if (auto* grid = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"))) {
        grid->installEventFilter(this);
        // The span is drawn by paintCell(); the grid's own selection would cover its first day.
        QPalette colors = grid->palette();
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
            colors.setColor(group, QPalette::Highlight, Qt::transparent);
        grid->setPalette(colors);
    }
    const Date today = Calendar::current().startOfDay(now());
    setRange(today, startOfNextDay(today) - today);
}

DateRangePicker::~DateRangePicker() = default;

void DateRangePicker::setDays(QDate first, QDate last)
{
    m_firstDay = first;
    // A last day before the first collapses the span to the first day alone.
    m_lastDay = std::max(first, last);
    updateCells();
}

void DateRangePicker::setRange(Date start, double interval)
{
    m_start = start;
    m_interval = std::max(0.0, interval);
    // Drops a half-made pick, so the next click starts a new span instead of ending the old one.
    m_anchor.reset();
    const QDate first = localDay(start);
    QDate last = localDay(start + m_interval);
    // A span that ends at a midnight does not reach into the day that begins there.
    if (m_interval > 0 && last.isValid() && startOfLocalDay(last) >= start + m_interval)
        last = last.addDays(-1);
    // The value is already stored at this point; only the drawn days and the shown month stay as
    // they were.
    if (!first.isValid())
        return;
    setDays(first, last.isValid() ? last : first);
    setCurrentPage(first.year(), first.month());
    // Moves the keyboard cursor too. This does not emit clicked(), so pickDay() does not run.
    setSelectedDate(first);
}

void DateRangePicker::pickDay(QDate day)
{
    if (!day.isValid())
        return;
    if (!m_anchor) {
        m_anchor = day;
        // The first click already makes a complete one-day value and is signalled below like the
        // second; isPickingEnd() tells the two apart.
        setDays(day, day);
    } else {
        const QDate anchor = *m_anchor;
        m_anchor.reset();
        setDays(std::min(anchor, day), std::max(anchor, day));
    }
    m_start = startOfLocalDay(m_firstDay);
    // Picking the 20th and then the 12th gives the 12th to the 20th, measured up to the start of
    // the 21st: nine days. Subtracting two day starts takes in any clock change between them.
    m_interval = startOfLocalDay(m_lastDay.addDays(1)) - m_start;
    emit rangePicked();
}

bool DateRangePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
                || key->key() == Qt::Key_Space)) {
            // The arrow keys move the selected date, so it is the day under the cursor. Returning
            // true keeps the key from the grid.
            pickDay(selectedDate());
            return true;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void DateRangePicker::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool inSpan = date >= m_firstDay && date <= m_lastDay;
    const bool shownMonth = date.month() == monthShown() && date.year() == yearShown();
    const QPalette& colors = palette();

    if (inSpan) {
        // One band over the span's days, rounded where the span begins and ends.
        const QRectF band = QRectF(rect).adjusted(0, 2, 0, -2);
        const double radius = band.height() / 2;
        // Each week's row is a band of its own, so it is also rounded at the row's edges.
        const bool begins = date == m_firstDay || date.dayOfWeek() == firstDayOfWeek();
        const Qt::DayOfWeek lastOfWeek
            = static_cast<Qt::DayOfWeek>((int(firstDayOfWeek()) + 5) % 7 + 1);
        const bool ends = date == m_lastDay || date.dayOfWeek() == lastOfWeek;
        QPainterPath path;
        path.setFillRule(Qt::WindingFill); // the pieces add up
        path.addRoundedRect(band, radius, radius);
        // Where the span goes on, a half-width rectangle squares off the rounded corners. It
        // overlaps the rounded shape, and the odd-even rule would leave that overlap unpainted.
        if (!begins)
            path.addRect(QRectF(band.left(), band.top(), band.width() / 2, band.height()));
        if (!ends)
            path.addRect(QRectF(band.center().x(), band.top(), band.width() / 2, band.height()));
        QColor fill = colors.color(QPalette::Highlight);
        if (!shownMonth)
            fill.setAlphaF(0.5);
        painter->fillPath(path, fill);
    }

    QFont font = painter->font();
    if (date == localDay(now()))
        font.setBold(true);
    painter->setFont(font);
    QColor text
        = inSpan ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::WindowText);
    if (!shownMonth && !inSpan)
        text = colors.color(QPalette::Disabled, QPalette::WindowText);
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));

    // The keyboard's place in the grid.
    const QWidget* grid = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    if (date == selectedDate() && grid && grid->hasFocus()) {
        QPen pen(
            inSpan ? colors.color(QPalette::HighlightedText) : colors.color(QPalette::Highlight));
        pen.setWidthF(1.5);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // Inset further than the band, so inside a span the ring lies on the highlight colour and
        // needs the text colour to show.
        const QRectF ring = QRectF(rect).adjusted(3, 3, -3, -3);
        painter->drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
    painter->restore();
}
