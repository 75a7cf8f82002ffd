/*
 * Builds, caches and paints the outline of one ring segment with its two handles. bezier() sets
 * the circle and thickness and reuses the outline while both stay the same; draw() and image()
 * then work from that stored geometry, so bezier() has to come first. Changing the angles needs
 * the cached path dropped, as setRange() does, or the old shape is drawn.
 */
#include "kit/Slice.h"

#include "kit/SliceEditorGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// QRectF's operator== is fuzzy; the cache must only be reused for the very same rectangle.
bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

QPainterPath handleCircle(const QPointF& centre)
{
    QPainterPath path;
    const double r = Slice::handleDiameter * 0.5;
    path.addEllipse(
        QRectF(centre.x() - r, centre.y() - r, Slice::handleDiameter, Slice::handleDiameter));
    return path;
}

QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
} // namespace

Slice::Slice(double start, double end, const QColor& color, const QString& name)
    : m_start(start)
    , m_end(end)
    , m_name(name)
    , m_color(color)
{
}

Slice::~Slice() = default;

void Slice::setRange(double start, double end)
{
    m_start = start;
    m_end = end;
    dropCachedPath();
}

// The result is shared, so a caller's outline stays alive after the cache is replaced or dropped.
std::shared_ptr<const Slice::Bezier> Slice::bezier(const QRectF& circleRect, double thickness)
{
    // The angles are not compared here; a stale outline is avoided by dropping the cache when they
    // change.
    if (m_cachedPath && sameRect(circleRect, m_cachedBounds) && thickness == m_cachedThickness)
        return m_cachedPath;
    m_cachedBounds = circleRect;
    m_cachedThickness = thickness;
    m_cachedPath = std::make_shared<const Bezier>(makeBezier(circleRect, thickness));
    return m_cachedPath;
}

Slice::Bezier Slice::makeBezier(const QRectF& circleRect, double thickness) const
{
    using namespace SliceEditorGeometry;
    const double outer = halfSide(circleRect);
    // A thickness beyond the radius gives an inner radius of 0, and the segment becomes a pie
    // wedge.
    const double inner = std::max(0.0, outer - thickness);
    const QPointF c = centre(circleRect);
    const QPointF outerStart = pointAt(c, outer, m_start);
    const QPointF outerEnd = pointAt(c, outer, m_end);
    const QPointF innerStart = pointAt(c, inner, m_start);
    const QPointF innerEnd = pointAt(c, inner, m_end);
    const double sweep = m_end - m_start;

    // In unflipped coordinates Qt's arc angle a lies at (cos a, -sin a) from the centre, so the
    // clock angle v is the arc angle v - 90 and a positive sweep runs clockwise.
    QPainterPath body;
    body.moveTo(innerStart);
    body.lineTo(outerStart);
    // A slice from 90 to 180 (3 to 6 o'clock) starts this arc at 0 and sweeps 90.
    body.arcTo(QRectF(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer), m_start - 90, sweep);
    body.lineTo(innerEnd);
    // The inner arc runs backwards from the end angle, in the example from 90 by -90, so the
    // outline goes round once without crossing itself. At radius 0 there is no arc to add, as both
    // inner points are the centre.
    if (inner > 0)
        body.arcTo(QRectF(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner), m_end - 90, -sweep);
    body.closeSubpath();

    return Bezier { body, Handles { handleCircle(outerStart), handleCircle(outerEnd) } };
}

void Slice::draw(QPainter& painter, HandleSet handles, std::optional<Handle> focusedHandle,
    const std::optional<QTransform>& transform)
{
    // Returns the cached outline, or rebuilds it for the same circle if the cache was dropped in
    // between.
    const std::shared_ptr<const Bezier> outline = bezier(m_cachedBounds, m_cachedThickness);
    QPainterPath body = outline->body;
    QPainterPath startHandle = outline->handles.start;
    QPainterPath endHandle = outline->handles.end;
    if (transform) {
        body = transform->map(body);
        startHandle = transform->map(startHandle);
        endHandle = transform->map(endHandle);
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The pattern receives the bounds after the transform, so its clip path lies in the same
    // coordinates as the body.
    if (m_pattern)
        painter.setClipPath(
            m_pattern(body.boundingRect().adjusted(-5, -5, 5, 5)), Qt::IntersectClip);
    // Read once through the virtual accessor, so the validity test and the brush use the same
    // gradient even if a subclass varies it.
    const std::optional<SliceGradient> fill = gradient();
    if (!fill || !fill->isValid()) {
        painter.fillPath(body, m_color);
    } else if (m_gradientStyle == GradientStyle::linear) {
        painter.fillPath(body, fill->linearBrush(body.boundingRect(), gradientAngle()));
    } else {
        // The body lies inside the annulus between the two circles, so filling it is the same
        // as drawing the gradient through a body clip, without the clip's cost.
        const double outer = SliceEditorGeometry::halfSide(m_cachedBounds);
        QPointF c = SliceEditorGeometry::centre(m_cachedBounds);
        // The transform moves the centre but the radii stay unscaled, which suits a pure
        // translation such as the one image() passes.
        if (transform)
            c = transform->map(c);
        painter.fillPath(
            body, fill->radialBrush(c, std::max(0.0, outer - m_cachedThickness), outer));
    }
    // Ends the pattern's clip here, so the selection outline and the handles are drawn whole.
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor stroke
        = m_selected ? SliceColors::textColor() : SliceColors::secondaryLabelColor();
    // Drawn before the handles, so they cover the outline at the corners.
    if (m_selected)
        painter.strokePath(body, strokePen(stroke, selectedLineWidth));
    for (Handle h : { Handle::start, Handle::end }) {
        if (!handles.contains(h))
            continue;
        const QPainterPath& path = h == Handle::start ? startHandle : endHandle;
        painter.fillPath(path,
            focusedHandle == h ? SliceColors::systemYellow()
                               : SliceColors::controlBackgroundColor());
        painter.strokePath(path, strokePen(stroke, handleLineWidth));
    }
    painter.restore();
}

QImage Slice::image(double devicePixelRatio)
{
    // Without an outline there may be no circle yet, and draw() would build one from the stored
    // default bounds.
    if (!m_cachedPath)
        return {};
    const QRectF box = m_cachedPath->body.boundingRect();
    // Rounded up so no edge is cut off: 40.2 units at a ratio of 2 give 81 pixels. At least one
    // pixel each way keeps a flat body from producing a null image.
    const QSize size(std::max(1, static_cast<int>(std::ceil(box.width() * devicePixelRatio))),
        std::max(1, static_cast<int>(std::ceil(box.height() * devicePixelRatio))));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Draw unflipped, like the dial, with the body's box on the origin.
    painter.translate(0, size.height() / devicePixelRatio);
    painter.scale(1, -1);
    draw(painter, HandleSet(), std::nullopt, QTransform::fromTranslate(-box.x(), -box.y()));
    painter.end();
    return picture;
}
