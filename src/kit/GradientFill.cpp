#include "kit/GradientFill.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Larger pictures are left to the raster engine: a mask of that size is not worth keeping.
constexpr int largestSide = 2048;

// `colour` (premultiplied) scaled by `coverage` / 255, rounded as the raster engine does.
uint32_t scaled(uint32_t colour, uint32_t coverage)
{
    uint32_t rb = (colour & 0xff00ff) * coverage;
    rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    uint32_t ag = ((colour >> 8) & 0xff00ff) * coverage;
    ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return rb | ag;
}

// The colour at `location` of the stops, interpolated unpremultiplied as Qt's gradients are,
// padded beyond the first and the last stop.
QRgb colourAt(const QGradientStops& stops, double location)
{
    if (location <= stops.first().first)
        return stops.first().second.rgba();
    if (location >= stops.last().first)
        return stops.last().second.rgba();
    for (qsizetype i = 1; i < stops.size(); ++i) {
        if (location > stops[i].first)
            continue;
        const double span = stops[i].first - stops[i - 1].first;
        const double f = span > 0 ? (location - stops[i - 1].first) / span : 1.0;
        const QColor a = stops[i - 1].second;
        const QColor b = stops[i].second;
        auto mix = [f](float x, float y) { return x + (y - x) * float(f); };
        return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()),
            mix(a.blueF(), b.blueF()), mix(a.alphaF(), b.alphaF()))
            .rgba();
    }
    return stops.last().second.rgba();
}

} // namespace

void GradientFill::makeGradient(const GradientKey& key)
{
    for (std::size_t i = 0; i < m_ramp.size(); ++i)
        m_ramp[i] = qPremultiply(colourAt(key.stops, double(i) / double(m_ramp.size() - 1)));
    if (m_gradient.size() != key.size)
        m_gradient = QImage(key.size, QImage::Format_ARGB32_Premultiplied);
    const QPointF axis = key.to - key.from;
    const double length2 = axis.x() * axis.x() + axis.y() * axis.y();
    const int last = int(m_ramp.size()) - 1;
    for (int y = 0; y < key.size.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(m_gradient.scanLine(y));
        // The location at each pixel's centre; a gradient without length is its last colour.
        const double dy = y + 0.5 - key.from.y();
        const double first
            = length2 > 0 ? ((0.5 - key.from.x()) * axis.x() + dy * axis.y()) / length2 : 1.0;
        const double step = length2 > 0 ? axis.x() / length2 : 0.0;
        for (int x = 0; x < key.size.width(); ++x) {
            const double t = first + step * x;
            const int i = t <= 0 ? 0 : t >= 1 ? last : int(t * last + 0.5);
            line[x] = m_ramp[std::size_t(i)];
        }
    }
    m_key = key;
    ++m_gradientPictures;
}

bool GradientFill::fill(QPainter& painter, const QPainterPath& path, const SliceGradient& gradient,
    const QPointF& from, const QPointF& to)
{
    if (!painter.device() || !gradient.isValid())
        return false;
    const QTransform device = painter.deviceTransform();
    // Unrotated and unsheared, with one scale for both axes (a flip is fine).
    if (device.type() > QTransform::TxScale || device.m11() <= 0
        || std::abs(std::abs(device.m22()) - device.m11()) > 1e-9)
        return false;
    const QRect area = device.mapRect(path.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty())
        return true;
    if (area.width() > largestSide || area.height() > largestSide)
        return false;

    // The shape's coverage, drawn plain.
    if (m_mask.size() != area.size())
        m_mask = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    m_mask.fill(Qt::transparent);
    const QTransform toMask = device * QTransform::fromTranslate(-area.x(), -area.y());
    {
        QPainter mask(&m_mask);
        mask.setRenderHint(QPainter::Antialiasing, painter.testRenderHint(QPainter::Antialiasing));
        mask.setTransform(toMask);
        mask.fillPath(path, Qt::white);
    }

    const GradientKey key { area.size(), gradient.stops(), toMask.map(from), toMask.map(to) };
    if (!(key == m_key) || m_gradient.isNull())
        makeGradient(key);
    for (int y = 0; y < area.height(); ++y) {
        auto* out = reinterpret_cast<uint32_t*>(m_mask.scanLine(y));
        const auto* colours = reinterpret_cast<const uint32_t*>(m_gradient.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const uint32_t coverage = out[x] >> 24;
            out[x] = coverage == 255 ? colours[x]
                : coverage == 0      ? 0
                                     : scaled(colours[x], coverage);
        }
    }

    // Copied pixel for pixel: with the world transform gone only the device's own scale is
    // left, and a picture of that pixel ratio undoes it.
    painter.save();
    painter.resetTransform();
    const QTransform rest = painter.deviceTransform();
    bool copied = false;
    if (rest.type() <= QTransform::TxScale && rest.m11() > 0
        && std::abs(rest.m22() - rest.m11()) <= 1e-9) {
        m_mask.setDevicePixelRatio(rest.m11());
        painter.drawImage(rest.inverted().map(QPointF(area.topLeft())), m_mask);
        m_mask.setDevicePixelRatio(1);
        copied = true;
    }
    painter.restore();
    return copied;
}
