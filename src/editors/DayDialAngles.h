#pragma once

#include "platform/Time.h"

class TavrinRun;

// A closed range of the day dial's degrees, start <= end.
struct AngleRange {
    double start = 0;
    double end = 0;
    bool operator==(const AngleRange&) const = default;
};

// Times and degrees on the day dial: one turn is 86400 s from the start of the shown day,
// whatever the calendar day's real length (23 or 25 hours when the clocks change), 0 degrees at
// the top (midnight), clockwise.
class DayDialAngles {
public:
    static constexpr double turn = 360.0;

    explicit DayDialAngles(Date dayStart)
        : m_dayStart(dayStart)
    {
    }

    Date dayStart() const { return m_dayStart; }

    // Not clamped: a date of the day before gives a negative angle.
    double degrees(Date date) const;
    Date date(double degrees) const;
    static double degreesOfDuration(double seconds);

    // The interval's start at least 0 and its end at most 360.
    AngleRange intervalAngles(const DateInterval& interval) const;
    // From the run's start (now when it has none), at least 0, to now while it runs, else to its
    // end (360 without one), at most 360. Dates that contradict each other (an end before the
    // start, a running run that starts after now) give an empty range at the start; a start past
    // the day is drawn at 360.
    AngleRange runAngles(const TavrinRun& run, Date now) const;

private:
    static AngleRange clamped(double start, double end);

    Date m_dayStart;
};
