#pragma once

#include <QBrush>
#include <QColor>
#include <QGradientStops>
#include <QPointF>
#include <QRectF>

#include <utility>

// How a slice or crown gradient is laid out.
enum class GradientStyle { linear = 0, radial = 1 };

// The colour ramp of a slice or of the crown: a plain value, turned into a brush for the
// geometry at hand. Angles and points are in the dial's unflipped coordinates (y up).
class SliceGradient {
public:
    SliceGradient() = default;
    SliceGradient(const QColor& start, const QColor& end);
    explicit SliceGradient(QGradientStops stops);

    const QGradientStops& stops() const { return m_stops; }
    bool isValid() const { return !m_stops.isEmpty(); }
    QColor startColor() const;
    QColor endColor() const;

    // From `from` (location 0) to `to` (location 1), padded beyond.
    QBrush linearBrush(const QPointF& from, const QPointF& to) const;
    // Across `rect` at `angleDegrees` (0 runs left to right, 90 bottom to top), reaching the
    // corners of the rectangle.
    QBrush linearBrush(const QRectF& rect, double angleDegrees) const;
    // The two ends (locations 0 and 1) of that brush.
    static std::pair<QPointF, QPointF> linearEnds(const QRectF& rect, double angleDegrees);
    // Location 0 on the circle of `startRadius`, 1 on that of `endRadius`, both about `centre`.
    // Beyond the two circles the brush pads: callers clip to the annulus where nothing may show.
    QBrush radialBrush(const QPointF& centre, double startRadius, double endRadius) const;

    bool operator==(const SliceGradient& other) const { return m_stops == other.m_stops; }

private:
    QGradientStops m_stops;
};
