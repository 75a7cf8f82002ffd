/*
 * Places the given colours along a ramp, then derives two-stop variants from just the first and
 * last of them.
 */
#include "timerui/FlowingGradient.h"

#include "platform/Log.h"

#include <array>
#include <cmath>

std::optional<FlowingGradient> FlowingGradient::make(
    const QList<QColor>& colors, const QList<double>& locations)
{
    if (colors.isEmpty())
        return std::nullopt;
    QGradientStops stops;
    const qsizetype n = colors.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Without matching locations, three colours land at 0, 0.5 and 1; a single one takes 0,
        // which avoids dividing by zero.
        const double at = locations.size() == n ? locations[i]
            : n == 1                            ? 0.0
                     : static_cast<double>(i) / static_cast<double>(n - 1);
        stops.append({ at, colors[i] });
    }
    return FlowingGradient(std::move(stops), colors.first(), colors.last());
}

FlowingGradient::FlowingGradient(QGradientStops stops, QColor start, QColor end)
    : SliceGradient(std::move(stops))
    , m_startColor(std::move(start))
    , m_endColor(std::move(end))
{
}

SliceGradient FlowingGradient::gradient(int stop, double location) const
{
    if (stop != 0 && stop != 1)
        fatal(QStringLiteral("invalid gradient stop %1").arg(stop));
    // The negated range check also catches NaN, which fails both comparisons.
    if (!(location >= 0.0 && location <= 1.0))
        return *this;
    std::array<double, 2> at { 0.0, 1.0 };
    at[static_cast<size_t>(stop)] = location;
    // Stop 1 at 0.25 ends the ramp a quarter of the way; colours between first and last are
    // dropped.
    return SliceGradient(QGradientStops { { at[0], m_startColor }, { at[1], m_endColor } });
}
