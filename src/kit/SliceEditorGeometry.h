#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// The dial's geometry, in unflipped view coordinates (y grows upwards). Clock angles are
// degrees clockwise from 12 o'clock; a clock angle v lies at centre + r·(sin v, cos v).
namespace SliceEditorGeometry {

enum class Quadrant { upperHalf, rightMiddle, lowerHalf, leftMiddle };
enum class Horizontal { left, right };
enum class Vertical { down, up };

// Where a rubber band grows from its anchor; keys the cached rubber-band order.
struct DragDirection {
    Horizontal horizontal = Horizontal::right;
    Vertical vertical = Vertical::up;
    Quadrant quadrant = Quadrant::upperHalf;

    static DragDirection make(const QRectF& rect, const QPointF& point, Quadrant quadrant);
    bool operator==(const DragDirection&) const = default;
};

// The bounds inset by 10, origin snapped to floor + 0.5 and size to floor(size - 1).
QRectF dialRect(const QRectF& bounds);
QPointF centre(const QRectF& rect);
// Half the smaller side.
double halfSide(const QRectF& rect);
QPointF pointAt(const QPointF& centre, double radius, double degrees);
// Clock angle of a point about the centre of the dial rectangle of `bounds`, in [0, 360).
double angleOfPoint(const QPointF& point, const QRectF& bounds);
// Closed ranges tested in order: [0, 45] or [315, 360] upper, [45, 135] right, [135, 225]
// lower, [225, 315] left; none outside [0, 360].
std::optional<Quadrant> quadrant(double angle);
// Degrees a handle at `angle` moves for a pointer movement of dx to the right and dd downwards:
// moving clockwise along the dial grows the angle in every quadrant.
double angularChange(double angle, double dx, double dd, const QRectF& dialRect);

// Unflipped <-> widget coordinates for a view of the given height (the flip is its own inverse).
inline QPointF flipped(const QPointF& point, double height)
{
    return { point.x(), height - point.y() };
}
QRectF flipped(const QRectF& rect, double height);

} // namespace SliceEditorGeometry
