/*
 * Places a new session in two steps: freeGap() narrows the day to the free stretch around the
 * moment, and sessionInterval() fits the wanted length into it.
 */
#include "editors/NewSessionGap.h"

#include "store/RunGroup.h"
#include "store/TavrinRun.h"

#include <algorithm>
#include <cmath>

namespace NewSessionGap {

std::optional<DateInterval> freeGap(
    const RunList& dayRuns, Date pointed, Date dayStart, Date now, double runGap)
{
    std::optional<Date> latestEnd;
    std::optional<Date> earliestStart;
    for (const auto& run : dayRuns) {
        if (!run)
            continue;
        const Date end = run->end();
        if (end <= pointed && (!latestEnd || end > *latestEnd))
            latestEnd = end;
        const Date start = run->startDate().value_or(now);
        if (start >= pointed && (!earliestStart || start < *earliestStart))
            earliestStart = start;
    }
    const Date dayEnd = dayStart + RunGroup::windowLength;
    // After a run ending at 1000 s, a gap of 0.5 makes the lower bound 1000.5.
    const Date lower = latestEnd ? std::max(dayStart, *latestEnd + runGap) : dayStart;
    Date upper = earliestStart ? std::min(dayEnd, *earliestStart - runGap) : dayEnd;
    upper = std::min(upper, now);
    if (!(upper > lower))
        return std::nullopt;
    return DateInterval(lower, upper);
}

std::optional<DateInterval> sessionInterval(
    const RunList& dayRuns, Date pointed, Date dayStart, double length, Date now, double runGap)
{
    const std::optional<DateInterval> gap = freeGap(dayRuns, pointed, dayStart, now, runGap);
    // A NaN moment fails both comparisons in freeGap() and could still get a gap, hence the
    // separate test.
    if (!gap || !(length > 0) || !std::isfinite(pointed))
        return std::nullopt;
    const Date p = std::clamp(pointed, gap->start, gap->end);
    const double half = std::min(length, gap->duration()) / 2;
    // In a gap from 1000 to 2000, a moment at 1100 and length 600 give halves of 300; the first is
    // cut to 100, so the session runs from 1000 to 1400.
    const Date start = p - std::min(half, p - gap->start);
    const Date end = p + std::min(half, gap->end - p);
    if (!(end > start))
        return std::nullopt;
    return DateInterval(start, end);
}

} // namespace NewSessionGap
