/*
 * Builds the seal as one path, a polygon sampled around a wavy circle minus a stroked three-point
 * tick. Painting fills that path, and the image is the same painting on a transparent bitmap, so a
 * change of shape belongs in path() alone. Measures are fractions of half the square's side, which
 * keeps the proportions at every size.
 */
#include "CheckmarkSeal.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace {

constexpr int scallops = 12;
constexpr int outlineSteps = 288; // a multiple of the scallops keeps every bump identical

QRectF centredSquare(const QRectF& rect)
{
    const qreal side = std::min(rect.width(), rect.height());
    return QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
}

} // namespace

QPainterPath CheckmarkSeal::path(const QRectF& rect)
{
    const QRectF square = centredSquare(rect);
    // An empty or negative rectangle gives an empty path, which paints nothing.
    if (square.isEmpty())
        return {};
    const QPointF c = square.center();
    const qreal half = square.width() / 2;

    // A circle whose radius swells and dips smoothly: the rosette edge of a seal.
    QPolygonF outline;
    outline.reserve(outlineSteps);
    // Mean and swing add up to half, so the bumps touch the square without crossing it: for a side
    // of 100 the radius runs from 43 to 50.
    const qreal mean = half * 0.93;
    const qreal swing = half * 0.07;
    for (int i = 0; i < outlineSteps; ++i) {
        const qreal a = 2 * std::numbers::pi * i / outlineSteps;
        const qreal r = mean + swing * std::cos(scallops * a);
        // With y growing downwards, this starts at the top, on a bump, and goes clockwise.
        outline << QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a));
    }
    QPainterPath seal;
    seal.addPolygon(outline);
    seal.closeSubpath();

    QPainterPath check;
    check.moveTo(c.x() - 0.40 * half, c.y() + 0.02 * half);
    check.lineTo(c.x() - 0.12 * half, c.y() + 0.30 * half);
    check.lineTo(c.x() + 0.42 * half, c.y() - 0.28 * half);
    QPainterPathStroker stroker;
    stroker.setWidth(0.17 * half);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);

    return seal.subtracted(stroker.createStroke(check).simplified());
}

void CheckmarkSeal::paint(QPainter& painter, const QRectF& rect, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path(rect));
    painter.restore();
}

QImage CheckmarkSeal::image(int side, qreal devicePixelRatio)
{
    // 15 at a ratio of 1.5 is 22.5, rounded to 23 pixels; at least one pixel keeps the image
    // paintable.
    const int pixels = std::max(1, int(std::lround(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, side, side), Qt::black);
    return image;
}
