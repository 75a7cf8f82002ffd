/*
 * Turns a list of colour stops into linear or radial brushes. The angle form of linearBrush() gets
 * its end points from linearEnds() and passes them to the point form. With no stops the end
 * colours are invalid and Qt paints its default black to white ramp, so check isValid() first.
 */
#include "kit/SliceGradient.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

SliceGradient::SliceGradient(const QColor& start, const QColor& end)
    : m_stops { { 0.0, start }, { 1.0, end } }
{
}

SliceGradient::SliceGradient(QGradientStops stops)
    : m_stops(std::move(stops))
{
}

QColor SliceGradient::startColor() const
{
    return m_stops.isEmpty() ? QColor() : m_stops.first().second;
}

QColor SliceGradient::endColor() const
{
    return m_stops.isEmpty() ? QColor() : m_stops.last().second;
}

QBrush SliceGradient::linearBrush(const QPointF& from, const QPointF& to) const
{
    QLinearGradient gradient(from, to);
    gradient.setStops(m_stops);
    gradient.setSpread(QGradient::PadSpread);
    return QBrush(gradient);
}

std::pair<QPointF, QPointF> SliceGradient::linearEnds(const QRectF& rect, double angleDegrees)
{
    const double a = angleDegrees * std::numbers::pi / 180.0;
    const QPointF direction(std::cos(a), std::sin(a));
    // Half the rectangle's extent along the direction. For 200 by 100 it is 100 at 0 degrees, 50
    // at 90 and about 106 at 45, where the end lines just touch opposite corners.
    const double half = rect.width() * 0.5 * std::abs(direction.x())
        + rect.height() * 0.5 * std::abs(direction.y());
    const QPointF c = rect.center();
    return { c - direction * half, c + direction * half };
}

QBrush SliceGradient::linearBrush(const QRectF& rect, double angleDegrees) const
{
    const auto [from, to] = linearEnds(rect, angleDegrees);
    return linearBrush(from, to);
}

QBrush SliceGradient::radialBrush(const QPointF& centre, double startRadius, double endRadius) const
{
    // Qt's extended form: location 0 is the focal circle, 1 the centre circle.
    QRadialGradient gradient(centre, std::max(0.0, endRadius), centre, std::max(0.0, startRadius));
    // With radii 40 and 100, stop 0.5 falls at radius 70.
    gradient.setStops(m_stops);
    gradient.setSpread(QGradient::PadSpread);
    return QBrush(gradient);
}
