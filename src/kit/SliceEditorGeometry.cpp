/*
 * Converts between view bounds, points and clock angles with stateless functions, and turns
 * pointer movement into changes of angle. angleOfPoint takes the full view bounds and derives the
 * dial itself, while angularChange expects the finished dial rectangle; swapping the two shifts
 * the results.
 */
#include "kit/SliceEditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace SliceEditorGeometry {

DragDirection DragDirection::make(const QRectF& rect, const QPointF& point, Quadrant q)
{
    return { rect.x() < point.x() ? Horizontal::left : Horizontal::right,
        rect.y() < point.y() ? Vertical::down : Vertical::up, q };
}

QRectF dialRect(const QRectF& bounds)
{
    // Bounds of 200 by 200 at the origin give 10.5, 10.5 with a size of 179 by 179.
    const QRectF inset = bounds.adjusted(10, 10, -10, -10);
    return { std::floor(inset.x()) + 0.5, std::floor(inset.y()) + 0.5,
        std::floor(inset.width() - 1), std::floor(inset.height() - 1) };
}

QPointF centre(const QRectF& rect)
{
    return { rect.x() + rect.width() * 0.5, rect.y() + rect.height() * 0.5 };
}

double halfSide(const QRectF& rect)
{
    return std::min(rect.width(), rect.height()) * 0.5;
}

QPointF pointAt(const QPointF& c, double radius, double degrees)
{
    const double v = degrees * std::numbers::pi / 180.0;
    return { c.x() + radius * std::sin(v), c.y() + radius * std::cos(v) };
}

double angleOfPoint(const QPointF& point, const QRectF& bounds)
{
    const QPointF c = centre(dialRect(bounds));
    // Turns the counterclockwise angle from the x axis into a clock angle. A point straight right
    // gives 90 - 0 = 90; one straight left gives 90 - 180 = -90, which wraps to 270.
    double angle
        = 90.0 - std::atan2(point.y() - c.y(), point.x() - c.x()) * 180.0 / std::numbers::pi;
    if (angle < 0)
        angle += 360.0;
    // 90 - atan2 lies in [-90, 270]: only -0.0 and rounding could give 360 itself.
    if (angle >= 360.0)
        angle -= 360.0;
    return angle;
}

std::optional<Quadrant> quadrant(double angle)
{
    // Shared borders go to the earlier test, so 45 counts as upper and 225 as lower.
    if ((angle >= 0 && angle <= 45) || (angle >= 315 && angle <= 360))
        return Quadrant::upperHalf;
    if (angle >= 45 && angle <= 135)
        return Quadrant::rightMiddle;
    if (angle >= 135 && angle <= 225)
        return Quadrant::lowerHalf;
    if (angle >= 225 && angle <= 315)
        return Quadrant::leftMiddle;
    return std::nullopt;
}

double angularChange(double angle, double dx, double dd, const QRectF& dial)
{
    // A dial at x 10.5 and 179 wide has its right edge at 189.5, so one unit of movement is about
    // 0.95 degrees.
    const double k = 180.0 / dial.right();
    const auto q = quadrant(angle);
    if (!q)
        return 0;
    switch (*q) {
    case Quadrant::upperHalf:
        return k * dx;
    case Quadrant::rightMiddle:
        return k * dd;
    case Quadrant::lowerHalf:
        return -k * dx;
    case Quadrant::leftMiddle:
        return -k * dd;
    }
    return 0;
}

QRectF flipped(const QRectF& rect, double height)
{
    return { rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height() };
}

} // namespace SliceEditorGeometry
