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

GradientFill::GradientFill(std::size_t kept)
    : m_kept(std::max<std::size_t>(2, kept))
{
}

void GradientFill::useRamp(const QGradientStops& stops)
{
    if (m_rampStops == stops && !stops.isEmpty())
        return;
    // The current ramp goes to the front of the kept ones, the oldest out.
    const auto kept = std::find_if(m_otherRamps.begin(), m_otherRamps.end(),
        [&stops](const Ramp& ramp) { return ramp.stops == stops; });
    Ramp current { m_rampStops, m_ramp };
    if (kept != m_otherRamps.end()) {
        m_rampStops = kept->stops;
        m_ramp = kept->colours;
        m_otherRamps.erase(kept);
    } else {
        for (std::size_t i = 0; i < m_ramp.size(); ++i)
            m_ramp[i] = qPremultiply(colourAt(stops, double(i) / double(m_ramp.size() - 1)));
        m_rampStops = stops;
        ++m_rampsMade;
    }
    if (!current.stops.isEmpty()) {
        m_otherRamps.insert(m_otherRamps.begin(), std::move(current));
        if (m_otherRamps.size() > keptRamps)
            m_otherRamps.pop_back();
    }
}

GradientFill::Mask& GradientFill::maskFor(
    const QPainterPath& path, const QTransform& device, bool antialiased)
{
    // Room for all from the start: a fill holds on to two masks at once.
    m_masks.reserve(m_kept);
    ++m_uses;
    for (Mask& mask : m_masks) {
        if (mask.antialiased == antialiased && mask.device == device && mask.path == path) {
            mask.used = m_uses;
            return mask;
        }
    }
    Mask* slot = nullptr;
    if (m_masks.size() < m_kept) {
        slot = &m_masks.emplace_back();
    } else {
        slot = &*std::min_element(m_masks.begin(), m_masks.end(),
            [](const Mask& a, const Mask& b) { return a.used < b.used; });
    }
    slot->path = path;
    slot->device = device;
    slot->antialiased = antialiased;
    slot->area = device.mapRect(path.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    slot->used = m_uses;
    slot->picture = QImage();
    slot->pictureStops.clear();
    slot->lineRuns.assign(std::size_t(std::max(0, slot->area.height())) + 1, 0);
    slot->runs.clear();
    if (slot->coverage.size() != slot->area.size())
        slot->coverage = QImage(slot->area.size(), QImage::Format_Alpha8);
    if (!slot->area.isEmpty()) {
        // Drawn into 32-bit pixels, which the raster engine fills on this thread (an 8-bit
        // picture it fills with its workers), then kept as one byte a pixel.
        if (m_scratch.size() != slot->area.size())
            m_scratch = QImage(slot->area.size(), QImage::Format_ARGB32_Premultiplied);
        m_scratch.fill(Qt::transparent);
        {
            QPainter mask(&m_scratch);
            mask.setRenderHint(QPainter::Antialiasing, antialiased);
            mask.setTransform(device * QTransform::fromTranslate(-slot->area.x(), -slot->area.y()));
            mask.fillPath(path, Qt::white);
        }
        for (int y = 0; y < slot->area.height(); ++y) {
            const auto* from = reinterpret_cast<const uint32_t*>(m_scratch.constScanLine(y));
            uchar* to = slot->coverage.scanLine(y);
            int first = -1;
            for (int x = 0; x < slot->area.width(); ++x) {
                to[x] = uchar(from[x] >> 24);
                if (to[x] != 0 && first < 0) {
                    first = x;
                } else if (to[x] == 0 && first >= 0) {
                    slot->runs.emplace_back(first, x);
                    first = -1;
                }
            }
            if (first >= 0)
                slot->runs.emplace_back(first, slot->area.width());
            slot->lineRuns[std::size_t(y) + 1] = int(slot->runs.size());
        }
    }
    ++m_masksDrawn;
    return *slot;
}

void GradientFill::colour(QImage& picture, const QRect& area, const Mask& mask, const Mask* clip,
    bool radial, const std::array<double, 4>& layout)
{
    ++m_picturesColoured;
    picture.fill(Qt::transparent);
    // The gradient's location at each pixel's centre, as an index into the ramp in 1/65536ths:
    // stepped along each line when linear, from the distance to the centre when radial. A
    // linear gradient without length is its last colour, a radial one without width too.
    const double last = double(m_ramp.size() - 1);
    const qint64 lastIndex = qint64(m_ramp.size() - 1) << 16;
    const QPointF start(layout[0], layout[1]);
    const QPointF axis(layout[2], layout[3]);
    const double length2 = radial ? 0 : axis.x() * axis.x() + axis.y() * axis.y();
    const qint64 step = length2 > 0 ? std::llround(axis.x() / length2 * last * 65536.0) : 0;
    const double perRadius = radial && layout[3] > 0 ? last * 65536.0 / layout[3] : 0;
    // The picture's pixel x is the mask's pixel x + dx (and the clip's x + clipDx).
    const int dx = area.x() - mask.area.x();
    const int dy = area.y() - mask.area.y();
    const int clipDx = clip ? area.x() - clip->area.x() : 0;
    const int clipDy = clip ? area.y() - clip->area.y() : 0;
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    const auto put = [this, lastIndex](uint32_t* out, qint64 index, uint32_t cover) {
        const qint64 i = index <= 0 ? 0 : index >= lastIndex ? lastIndex : index;
        const uint32_t colour = m_ramp[std::size_t(i >> 16)];
        *out = cover == 255 ? colour : scaled(colour, cover);
    };
    for (int y = 0; y < area.height(); ++y) {
        const int line = y + dy;
        const uchar* c = mask.coverage.constScanLine(line) + dx;
        const uchar* k = clip ? clip->coverage.constScanLine(y + clipDy) + clipDx : nullptr;
        auto* out = reinterpret_cast<uint32_t*>(bits + y * stride);
        double first = 1.0;
        if (length2 > 0)
            first = ((0.5 - start.x()) * axis.x() + (y + 0.5 - start.y()) * axis.y()) / length2;
        const qint64 lineIndex = std::llround(first * last * 65536.0) + (1 << 15);
        const double yOff = y + 0.5 - start.y();
        for (int r = mask.lineRuns[std::size_t(line)]; r < mask.lineRuns[std::size_t(line) + 1];
             ++r) {
            const int from = std::max(0, mask.runs[std::size_t(r)].first - dx);
            const int to = std::min(area.width(), mask.runs[std::size_t(r)].second - dx);
            qint64 index = lineIndex + step * from;
            for (int x = from; x < to; ++x, index += step) {
                uint32_t cover = c[x];
                if (k)
                    cover = (cover * k[x] * 257 + 32768) >> 16;
                if (cover == 0)
                    continue;
                if (radial) {
                    const double xOff = x + 0.5 - start.x();
                    const double distance = std::sqrt(xOff * xOff + yOff * yOff);
                    index = perRadius > 0 ? qint64((distance - layout[2]) * perRadius) + (1 << 15)
                                          : lastIndex;
                }
                put(out + x, index, cover);
            }
        }
    }
}

bool GradientFill::fill(QPainter& painter, const QPainterPath& path, const SliceGradient& gradient,
    const QPointF& from, const QPointF& to)
{
    return fill(painter, path, nullptr, gradient, Layout { false, from, to, 0, 0 });
}

bool GradientFill::fill(QPainter& painter, const QPainterPath& path, const QPainterPath& clip,
    const SliceGradient& gradient, const QPointF& from, const QPointF& to)
{
    return fill(painter, path, &clip, gradient, Layout { false, from, to, 0, 0 });
}

bool GradientFill::fillRadial(QPainter& painter, const QPainterPath& path,
    const SliceGradient& gradient, const QPointF& centre, double startRadius, double endRadius)
{
    return fill(painter, path, nullptr, gradient,
        Layout { true, centre, centre, std::max(0.0, startRadius), std::max(0.0, endRadius) });
}

bool GradientFill::fill(QPainter& painter, const QPainterPath& path, const QPainterPath* clip,
    const SliceGradient& gradient, const Layout& layout)
{
    if (!painter.device() || !gradient.isValid())
        return false;
    const QTransform device = painter.deviceTransform();
    // Unrotated and unsheared, with one scale for both axes (a flip is fine).
    if (device.type() > QTransform::TxScale || device.m11() <= 0
        || std::abs(std::abs(device.m22()) - device.m11()) > 1e-9)
        return false;
    for (const QPainterPath* shape : { &path, clip }) {
        if (!shape)
            continue;
        const QRect bounds = device.mapRect(shape->boundingRect()).toAlignedRect();
        if (bounds.width() > largestSide || bounds.height() > largestSide)
            return false;
    }
    painter.save();
    painter.resetTransform();
    // With the world transform gone only the device's own scale is left, which a picture of
    // that pixel ratio undoes: the picture lands pixel for pixel.
    const QTransform rest = painter.deviceTransform();
    const bool copies = rest.type() <= QTransform::TxScale && rest.m11() > 0
        && std::abs(rest.m22() - rest.m11()) <= 1e-9;
    if (!copies) {
        painter.restore();
        return false;
    }

    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    Mask& mask = maskFor(path, device, antialiased);
    const Mask* clipMask = clip ? &maskFor(*clip, device, antialiased) : nullptr;
    const QRect area = clipMask ? mask.area & clipMask->area : mask.area;
    if (!area.isEmpty()) {
        useRamp(gradient.stops());
        // The gradient's layout in the picture's pixels (one scale for both axes).
        const QTransform toPicture = device * QTransform::fromTranslate(-area.x(), -area.y());
        const QPointF start = toPicture.map(layout.a);
        std::array<double, 4> inPicture {};
        if (layout.radial) {
            const double scale = device.m11();
            inPicture = { start.x(), start.y(), layout.startRadius * scale,
                (layout.endRadius - layout.startRadius) * scale };
        } else {
            const QPointF axis = toPicture.map(layout.b) - start;
            inPicture = { start.x(), start.y(), axis.x(), axis.y() };
        }
        QImage* picture = &m_picture;
        if (!clipMask) {
            // The mask alone: its colours come back while the gradient stays where it was.
            picture = &mask.picture;
            if (mask.picture.isNull() || mask.pictureStops != m_rampStops
                || mask.pictureRadial != layout.radial || mask.pictureLayout != inPicture) {
                if (mask.picture.size() != area.size())
                    mask.picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
                colour(mask.picture, area, mask, nullptr, layout.radial, inPicture);
                mask.pictureStops = m_rampStops;
                mask.pictureRadial = layout.radial;
                mask.pictureLayout = inPicture;
            }
        } else {
            if (m_picture.size() != area.size())
                m_picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
            colour(m_picture, area, mask, clipMask, layout.radial, inPicture);
        }
        picture->setDevicePixelRatio(rest.m11());
        painter.drawImage(rest.inverted().map(QPointF(area.topLeft())), *picture);
        picture->setDevicePixelRatio(1);
    }
    painter.restore();
    return true;
}
