/*
 * Maps dates to dial degrees and back by plain proportion from the day's start; both range methods
 * end in clamped().
 */
#include "editors/DayDialAngles.h"

#include "kit/KitHelpers.h"
#include "store/TavrinRun.h"

#include <algorithm>

double DayDialAngles::degrees(Date date) const
{
    return degreesOfDuration(date - m_dayStart);
}

Date DayDialAngles::date(double degrees) const
{
    return m_dayStart + degrees / turn * secondsPerDay;
}

double DayDialAngles::degreesOfDuration(double seconds)
{
    // 21600 s is a quarter of 86400 s, so it gives 90 degrees.
    return seconds / secondsPerDay * turn;
}

AngleRange DayDialAngles::clamped(double start, double end)
{
    // The start is limited first because it is the end's lower bound: -30 and 400 become 0 and
    // 360, 100 and 50 become 100 and 100.
    start = std::clamp(start, 0.0, turn);
    end = std::clamp(std::min(end, turn), start, turn);
    return { start, end };
}

AngleRange DayDialAngles::intervalAngles(const DateInterval& interval) const
{
    return clamped(degrees(interval.start), degrees(interval.end));
}

AngleRange DayDialAngles::runAngles(const TavrinRun& run, Date now) const
{
    const double start = degrees(run.startDate().value_or(now));
    const Date end = run.isRunning() ? now : run.end();
    return clamped(start, end == Dates::distantFuture ? turn : degrees(end));
}
