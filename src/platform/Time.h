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

// UTC, to the millisecond (rounded down, so a moment never lands in the next second or day).
// Invalid for a non-finite date or one far outside the range QDateTime can hold.
QDateTime toDateTime(Date date);
// NaN for an invalid QDateTime.
Date fromDateTime(const QDateTime& dateTime);
} // namespace Dates

// A closed interval of time. Touching intervals intersect. An end before the start is taken as
// the start (an empty interval), never a negative duration.
struct DateInterval {
    Date start = 0;
    Date end = 0;

    DateInterval() = default;
    DateInterval(Date s, Date e)
        : start(s)
        , end(e < s ? s : e)
    {
    }

    double duration() const { return end - start; }
    bool contains(Date date) const { return date >= start && date <= end; }
    bool intersects(const DateInterval& other) const
    {
        return start <= other.end && other.start <= end;
    }
    std::optional<DateInterval> intersection(const DateInterval& other) const;
    bool operator==(const DateInterval&) const = default;
};

// Calendar questions in the current time zone, DST-correct. The zone is read afresh: every call
// compares TZ with the value last seen (a change calls tzset() and rebuilds the zone), and the
// system zone (/etc/localtime) is looked at again at most once a second of the monotonic clock,
// or at once through refreshTimeZone(). An unknown zone counts as UTC, as the C library does.
//
// Fractions of a second are kept exactly: adding days, months or years moves a date by a whole
// number of seconds. A non-finite date gives NaN (and false for the same-day tests).
class Calendar {
public:
    static Calendar& current();

    QTimeZone timeZone();
    QByteArray timeZoneId();
    // Re-reads the zone now (environment and system); returns true when it changed since the
    // last read.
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
    void followZone();
    bool readZone(bool checkSystem);
    // Moves `date` by the whole seconds that `shift` applies to its local date and time.
    template <typename Shift> Date shifted(Date date, Shift shift);

    QByteArray m_tz; // TZ as last seen (with a marker for "unset")
    QByteArray m_systemKey; // what /etc/localtime pointed at
    double m_systemCheckedAt = -1e300;
    QTimeZone m_zone;
    bool m_read = false;
};
