#pragma once

#include "platform/Time.h"

// The calendar days of the current time zone, exactly as Calendar::current() gives them, but
// answered from a cached table of the zone's offset changes: grouping a hundred thousand runs
// by day must not pay for a time-zone conversion per run. A day whose midnight a clock change
// skips or repeats, and dates far outside the table, are asked of Calendar itself.
//
// The zone is checked on every call (TZ, or the link /etc/localtime), so a change of zone is
// followed as Calendar follows it. Main thread only.
class DayCalendar {
public:
    // [start of the day, start of the next day) holding `date`.
    static DateInterval dayInterval(Date date);
    static Date startOfDay(Date date) { return dayInterval(date).start; }
    static Date startOfNextDay(Date date) { return dayInterval(date).end; }
};
