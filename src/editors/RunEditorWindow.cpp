/*
 * Turns a session's dates into the positions of a slider's two knobs and back, for a window of
 * maxDuration seconds. layOut asks leadIn how far into the window the session starts, derives
 * referenceTimeOffset from it and remembers the knob values with the range they stood for;
 * rangeFromSlider later needs both to turn knobs into dates. So range, availableRange and
 * maxDuration must be set before layOut, and layOut must run before the knobs are read. zoomedSpan
 * proposes a new window length but stores nothing.
 */
#include "editors/RunEditorWindow.h"

#include "store/Settings.h"

#include <algorithm>
#include <cmath>

namespace {

// A millionth of a unit: far below a second for any unit, far above the rounding of dates.
constexpr double unitTolerance = 1e-6;

// `value` in units, snapped to the whole number it lies next to.
double snapped(double value)
{
    const double whole = std::round(value);
    return std::abs(value - whole) < unitTolerance ? whole : value;
}

bool sameUnits(double a, double b)
{
    return std::abs(a - b) < unitTolerance;
}

} // namespace

double RunEditorWindow::unit(double minimumRunTime)
{
    // NaN and infinity fail isfinite and give 1, as do zero and negative values.
    return std::isfinite(minimumRunTime) && minimumRunTime > 1 ? minimumRunTime : 1;
}

double RunEditorWindow::unit()
{
    return unit(Settings::minimumRunTime());
}

std::optional<DateInterval> RunEditorWindow::formAvailableRange(const DateInterval& range,
    std::optional<Date> minimumStart, std::optional<Date> maximumEnd, double windowLimit, Date now)
{
    const Date start = minimumStart ? *minimumStart : range.start - windowLimit / 2;
    // Only the half window is held back at now; a neighbour's limit is taken as it is.
    const Date end = maximumEnd ? *maximumEnd : std::min(range.end + windowLimit / 2, now);
    // Negated so that a NaN bound gives no interval either; equal bounds give an empty interval.
    if (!(end >= start))
        return std::nullopt;
    return DateInterval(start, end);
}

double RunEditorWindow::wholeUnits(double seconds, double unit)
{
    // 179.9999999 s in units of 60 s is snapped to 3 first; trunc alone would give 2.
    return std::trunc(snapped(seconds / unit));
}

double RunEditorWindow::roundedAwayFromZero(double value)
{
    const double v = snapped(value);
    return v < 0 ? std::floor(v) : std::ceil(v);
}

double RunEditorWindow::timeBefore() const
{
    return range ? range->start - availableRange.start : 0;
}

double RunEditorWindow::timeAfter() const
{
    return range ? availableRange.end - range->end : 0;
}

double RunEditorWindow::leadIn() const
{
    if (!range)
        return 0;
    const double d = range->duration();
    const double spare = maxDuration - d;
    const double before = timeBefore();
    const double after = timeAfter();
    if (!(spare > 0) || !(before > 0))
        return 0; // the window starts with the session
    if (after == 0)
        return spare; // the session ends the window
    if (before < spare / 2)
        return before; // the window starts at the available start
    // With a window of 3600 s, a session of 1200 s and 300 s free after it, 1200 + 1200 < 3300
    // holds and the lead-in is 2100 s: 2100 + 1200 + 300 fills the window.
    if (spare / 2 + d < maxDuration - after)
        return maxDuration - (after + d); // the window ends at the available end
    return spare / 2; // the session is centred
}

RunEditorWindow::Placement RunEditorWindow::layOut(double unit)
{
    if (!range) {
        m_placed.reset();
        return {};
    }
    const double lead = leadIn();
    referenceTimeOffset = range->start - lead;
    Placement placement;
    placement.maxValue = wholeUnits(maxDuration, unit);
    placement.start = wholeUnits(lead, unit);
    placement.end = placement.start + wholeUnits(range->duration(), unit);
    m_placed = placement;
    m_placedRange = *range;
    return placement;
}

DateInterval RunEditorWindow::rangeFromSlider(double start, double end, double unit) const
{
    const Date gridStart = referenceTimeOffset + roundedAwayFromZero(snapped(start) * unit);
    const double length = snapped(end) - snapped(start);
    const Date gridEnd = gridStart + roundedAwayFromZero(length * unit);
    const bool startKept = m_placed && sameUnits(start, m_placed->start);
    const bool endKept = m_placed && sameUnits(end, m_placed->end);
    const Date s = startKept ? m_placedRange.start : gridStart;
    const Date e = endKept ? m_placedRange.end : gridEnd;
    // A start that lies past the end gives an empty range at the start instead of a reversed one.
    return DateInterval(s, std::max(s, e));
}

double RunEditorWindow::zoomMaximum() const
{
    return std::min(windowLimit(), availableRange.duration());
}

std::optional<double> RunEditorWindow::zoomedSpan(
    bool useHeuristic, double sliderStart, double sliderEnd, double unit) const
{
    if (!range)
        return std::nullopt;
    const double d = range->duration();
    const double available = availableRange.duration();
    const double limit = windowLimit();
    double span = useZoom ? std::min({ available, limit, 3 * d }) : std::min(available, limit);
    // The window must hold the whole session, even where the limits are shorter than it.
    if (span < d)
        span = d;
    if (span == maxDuration)
        return std::nullopt;
    if (!useHeuristic)
        return span;
    const double old = maxDuration;
    const double tolerance = old * euristicToleranceRatio;
    // At the default ratio a window of 3600 s has a tolerance of 360 s. A session that nearly
    // fills the window, or is shorter than the tolerance, takes the new length wherever the knobs
    // stand.
    if (old - d < tolerance || d < tolerance)
        return span;
    const double s = roundedAwayFromZero(snapped(sliderStart) * unit);
    if (timeBefore() > 0 && s < tolerance)
        return span;
    if (timeAfter() <= 0)
        return std::nullopt;
    const double e = roundedAwayFromZero(snapped(sliderEnd) * unit);
    if (old - e < tolerance)
        return span;
    return std::nullopt;
}
