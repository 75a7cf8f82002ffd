/*
 * Gathers the durations of finished sessions in one pass and hands out single totals from the
 * result. Asking for one aggregate still computes all four, so a caller that needs several should
 * keep the struct.
 */
#include "log/LogTotals.h"

#include "store/TavrinRun.h"

#include <algorithm>
#include <cmath>

LogTotals LogTotals::of(const RunList& runs)
{
    LogTotals totals;
    long long count = 0;
    for (const auto& run : runs) {
        if (!run || run->isRunning())
            continue;
        const double duration = run->duration();
        totals.total += duration;
        // The first counted session sets both extremes; starting from the default 0 would leave
        // the shortest at 0.
        totals.shortest = count ? std::min(totals.shortest, duration) : duration;
        totals.longest = count ? std::max(totals.longest, duration) : duration;
        ++count;
    }
    // Guards the division when nothing was counted. Durations of 60 and 300 give 360 / 2 = 180.
    if (count)
        totals.average = totals.total / double(count);
    // A total that is no number shows as 0.
    for (double* value : { &totals.total, &totals.average, &totals.shortest, &totals.longest }) {
        if (!std::isfinite(*value))
            *value = 0;
    }
    return totals;
}

double LogTotals::value(Aggregate aggregate) const
{
    switch (aggregate) {
    case Aggregate::sum:
        return total;
    case Aggregate::average:
        return average;
    case Aggregate::min:
        return shortest;
    case Aggregate::max:
        return longest;
    }
    return 0;
}

double aggregateDuration(const RunList& runs, LogTotals::Aggregate aggregate)
{
    return LogTotals::of(runs).value(aggregate);
}
