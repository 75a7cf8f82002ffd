/*
 * Words the text for a date span and works out the span that a list of run groups covers.
 */
#include "log/DateRangeText.h"

#include "kit/KitHelpers.h"
#include "platform/DistantDateFormatter.h"
#include "platform/Localization.h"

namespace {
QString fullDate(Date date)
{
    using Style = DistantDateFormatter::Style;
    return DistantDateFormatter::plainStringFromDate(date, Style::Full, Style::None);
}
} // namespace

QString dateRangeFieldText(const DateInterval& interval)
{
    // Exactly 86400 s still reads as one date, 86401 s as two.
    if (interval.duration() > secondsPerDay)
        return formatted(localized("From %@ to %@", "date range"),
            { fullDate(interval.start), fullDate(interval.end) });
    return fullDate(interval.start);
}

DateInterval intervalOfRunGroups(const RunGroupList& groups, Date now)
{
    Calendar& calendar = Calendar::current();
    // Emptiness is tested first because front() and back() need an element; null entries at either
    // end also lead to today. A single group is both first and last and gives its own day.
    if (groups.empty() || !groups.front() || !groups.back())
        return DateInterval(calendar.startOfDay(now), startOfNextDay(now));
    return DateInterval(
        calendar.startOfDay(groups.front()->date()), startOfNextDay(groups.back()->date()));
}
