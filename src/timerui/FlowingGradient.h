#pragma once

#include "kit/SliceGradient.h"

#include <QColor>
#include <QList>

#include <optional>

// A gradient that remembers the first and last colours it was made with, so that one of its
// two stops can be moved along the ramp to make it flow.
class FlowingGradient : public SliceGradient {
public:
    // The colours at `locations` (spread evenly when the counts differ). None without colours.
    static std::optional<FlowingGradient> make(
        const QList<QColor>& colors, const QList<double>& locations = {});

    double flowStart = 0;
    double flowEnd = 1;

    QColor startColor() const { return m_startColor; }
    QColor endColor() const { return m_endColor; }

    // startColor at 0 and endColor at 1, with stop `stop` (0 or 1; anything else is fatal)
    // moved to `location`. A location that makes no gradient (not in 0...1) gives this one.
    SliceGradient gradient(int stop, double location) const;

private:
    FlowingGradient(QGradientStops stops, QColor start, QColor end);

    QColor m_startColor;
    QColor m_endColor;
};
