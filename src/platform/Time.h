#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// A moment is a double of seconds since the Unix epoch, UTC. Fractions matter (the 0.5 s gap
// between runs), so nothing here rounds to whole seconds.
using Date = double;

namespace Dates {
// 4001-01-01 00:00:00 UTC: the end of a run that is still running or has no end date.
inline constexpr Date distantFuture = 64092211200.0;
// 0001-01-01 00:00:00 UTC (proleptic Gregorian).
inline constexpr Date distantPast = -62135596800.0;

QDateTime toDateTime(Date date);  // UTC
Date fromDateTime(const QDateTime& dateTime);
}  // namespace Dates

// A closed interval of time. Touching intervals intersect.
struct DateInterval {
    Date start = 0;
    Date end = 0;

    DateInterval() = default;
    DateInterval(Date s, Date e) : start(s), end(e < s ? s : e) {}

    double duration() const { return end - start; }
    bool contains(Date date) const { return date >= start && date <= end; }
    bool intersects(const DateInterval& other) const
    {
        return start <= other.end && other.start <= end;
    }
    std::optional<DateInterval> intersection(const DateInterval& other) const;
    bool operator==(const DateInterval&) const = default;
};

// Calendar questions in the current time zone, DST-correct. The zone is read afresh from the
// environment and the system, so a change of TZ or of /etc/localtime while running is followed.
class Calendar {
public:
    static Calendar& current();

    QTimeZone timeZone();
    QByteArray timeZoneId();
    // Re-reads the zone; returns true when its id changed since the last read.
    bool refreshTimeZone();

    QDateTime localDateTime(Date date);
    Date startOfDay(Date date);
    Date startOfNextDay(Date date);
    bool isSameDay(Date a, Date b);
    bool isDateInToday(Date date, Date now);
    Date addingDays(Date date, int days);
    Date addingMonths(Date date, int months);
    Date addingYears(Date date, int years);
    // The calendar day [start, start of next day) holding the date.
    DateInterval dayInterval(Date date);

private:
    Calendar() = default;
    QByteArray m_zoneKey;
    QTimeZone m_zone;
};
