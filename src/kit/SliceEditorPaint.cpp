// Drawing of the SliceEditor: disc, background image, crown, clock face, slices, rubber band
// and the pictures of the add and remove animations.
#include "kit/SliceEditor.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {
bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

QPen linePen(const QColor& color, double width = 1.0)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    // Qt, like AppKit, limits the corner radii to half the sides: a square gives a circle.
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRectF insetRect(const QRectF& rect, double inset)
{
    const QPointF c = rect.center();
    const double w = std::max(0.0, rect.width() - 2 * inset);
    const double h = std::max(0.0, rect.height() - 2 * inset);
    return { c.x() - w * 0.5, c.y() - h * 0.5, w, h };
}

QPainterPath annulus(const QPointF& c, double inner, double outer)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(c, outer, outer);
    if (inner > 0)
        path.addEllipse(c, inner, inner);
    return path;
}

// Draws an image (y down) into an unflipped rectangle of a painter set up for unflipped
// coordinates.
void drawUpright(QPainter& painter, const QRectF& rect, const QImage& image)
{
    painter.save();
    painter.scale(1, -1);
    painter.drawImage(
        QRectF(rect.x(), -(rect.y() + rect.height()), rect.width(), rect.height()), image);
    painter.restore();
}
} // namespace

const QPainterPath& SliceEditor::ringPath(const QRectF& dial, double t, double outerRadius)
{
    if (!m_crownPath || !sameRect(m_ringKey.dial, dial) || m_ringKey.thickness != t
        || m_ringKey.outerRadius != outerRadius) {
        QPainterPath ring = roundedRect(dial, outerRadius);
        ring.addPath(roundedRect(insetRect(dial, t), std::max(0.0, outerRadius - t)));
        ring.setFillRule(Qt::OddEvenFill);
        m_crownPath = ring;
        m_ringKey = { dial, t, outerRadius };
    }
    return *m_crownPath;
}

void SliceEditor::paintBackgroundImage(QPainter& painter, const QPainterPath& disc)
{
    const QSizeF imageSize = m_backgroundImage.deviceIndependentSize();
    const QPointF c = dialCentre();
    const QRectF rect(c.x() - imageSize.width() * 0.5, c.y() - imageSize.height() * 0.5,
        imageSize.width(), imageSize.height());
    if (!m_backgroundImageTint) {
        drawUpright(painter, rect, m_backgroundImage);
        return;
    }
    // The tint shows where the image is opaque, and inside the image's rectangle so does the
    // disc fill under it. Compose in a layer of our own: destination-in on the widget's backing
    // store would also punch holes through whatever lies behind the dial.
    const double dpr
        = std::max(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    QImage layer(QSize(std::max(1, static_cast<int>(std::ceil(rect.width() * dpr))),
                     std::max(1, static_cast<int>(std::ceil(rect.height() * dpr)))),
        QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Unflipped, with the rectangle's corner on the origin, as the dial is drawn.
        p.translate(0, rect.height());
        p.scale(1, -1);
        p.translate(-rect.x(), -rect.y());
        if (m_backgroundColor)
            p.fillPath(disc, *m_backgroundColor);
        p.fillRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), *m_backgroundImageTint);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        drawUpright(p, rect, m_backgroundImage);
    }
    drawUpright(painter, rect, layer);
}

const SliceEditor::Raster* SliceEditor::raster(
    const SlicePtr& slice, RasterKey key, const QTransform& flip)
{
    Raster& entry = m_rasters[slice.get()];
    entry.used = true;
    const bool same = entry.slice.lock() == slice && entry.key == key;
    if (same && !entry.image.isNull())
        return &entry;
    if (!same) {
        // First sight of this look: draw it directly. A slice that changes at every frame (a
        // dragged handle, an animation) never pays for a picture; one that stays does next time.
        entry.slice = slice;
        entry.key = std::move(key);
        entry.image = QImage();
        return nullptr;
    }
    QRectF area = entry.key.outline->body.boundingRect();
    if (entry.key.handles.contains(Handle::start))
        area |= entry.key.outline->handles.start.boundingRect();
    if (entry.key.handles.contains(Handle::end))
        area |= entry.key.outline->handles.end.boundingRect();
    // Room for the outline strokes and the antialiasing.
    const QRect rect = flip.mapRect(area).adjusted(-2, -2, 2, 2).toAlignedRect();
    const double dpr = entry.key.devicePixelRatio;
    QImage image(QSize(std::max(1, static_cast<int>(std::ceil(rect.width() * dpr))),
                     std::max(1, static_cast<int>(std::ceil(rect.height() * dpr)))),
        QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setWorldTransform(flip * QTransform::fromTranslate(-rect.x(), -rect.y()));
        slice->draw(p, entry.key.handles, entry.key.focusedHandle);
    }
    entry.image = std::move(image);
    entry.origin = rect.topLeft();
    return &entry;
}

bool SliceEditor::fillFromGradientPicture(
    QPainter& painter, const SlicePtr& slice, const QPainterPath& body, const QPainterPath& ring)
{
    const std::optional<SliceGradient> gradient = slice->gradient();
    if (slice->pattern() || slice->isSelected() || !gradient || !gradient->isValid()
        || slice->gradientStyle() != GradientStyle::linear)
        return false;
    SliceFill& entry = m_sliceFills[slice.get()];
    if (entry.slice.lock() != slice) {
        entry = SliceFill();
        entry.slice = slice;
    }
    entry.used = true;
    const auto [from, to] = SliceGradient::linearEnds(body.boundingRect(), slice->gradientAngle());
    const QRectF dial = dialRect();
    const double sweep = slice->end() - slice->start();
    if (dial.width() != dial.height() || sweep <= 0)
        return entry.fill.fill(painter, body, *gradient, from, to);
    // On a round dial a slice is the crown ring inside the wedge of its angles: the ring's
    // mask comes back with its width, the wedge's with its angles.
    if (sweep >= 360)
        return entry.fill.fill(painter, ring, *gradient, from, to);
    const QPointF c = dialCentre();
    const double reach = SliceEditorGeometry::halfSide(dial) + 2;
    // The wedge of the last drawing while the angles stay: the same path finds its mask at
    // once.
    if (entry.wedge.isEmpty() || entry.wedgeCentre != c || entry.wedgeReach != reach
        || entry.wedgeStart != slice->start() || entry.wedgeSweep != sweep) {
        QPainterPath wedge;
        wedge.moveTo(c);
        wedge.lineTo(SliceEditorGeometry::pointAt(c, reach, slice->start()));
        wedge.arcTo(
            QRectF(c.x() - reach, c.y() - reach, 2 * reach, 2 * reach), slice->start() - 90, sweep);
        wedge.closeSubpath();
        entry.wedge = wedge;
        entry.wedgeCentre = c;
        entry.wedgeReach = reach;
        entry.wedgeStart = slice->start();
        entry.wedgeSweep = sweep;
    }
    return entry.fill.fill(painter, ring, entry.wedge, *gradient, from, to);
}

bool SliceEditor::fillPlainSlice(QPainter& painter, const SlicePtr& slice, const QPainterPath& body)
{
    const std::optional<SliceGradient> gradient = slice->gradient();
    if (slice->pattern() || slice->isSelected() || !gradient || !gradient->isValid())
        return false;
    if (slice->gradientStyle() == GradientStyle::linear) {
        const auto [from, to]
            = SliceGradient::linearEnds(body.boundingRect(), slice->gradientAngle());
        return m_directFill.fill(painter, body, *gradient, from, to);
    }
    // As Slice::draw lays a radial gradient: across the slice's ring.
    const QRectF& circle = slice->cachedBounds();
    const double outer = SliceEditorGeometry::halfSide(circle);
    return m_directFill.fillRadial(painter, body, *gradient, SliceEditorGeometry::centre(circle),
        std::max(0.0, outer - slice->cachedThickness()), outer);
}

void SliceEditor::paint(QPainter& painter, const QSizeF& size)
{
    m_size = size;
    const QRectF dial = dialRect();
    const double outerRadius = std::min(size.width(), size.height()) * 0.5;
    const double t
        = paintedThickness(painter.device() ? painter.device()->devicePixelRatioF() : 1.0);

    // The caller's transform, before the flip to unflipped coordinates.
    const QTransform base = painter.worldTransform();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(0, size.height());
    painter.scale(1, -1);

    // 1-3. Disc, background image, outer circle.
    const bool tintedImage = !m_backgroundImage.isNull() && m_backgroundImageTint;
    const QPainterPath disc = m_backgroundColor || m_foregroundColor || tintedImage
        ? roundedRect(dial, outerRadius)
        : QPainterPath();
    if (m_backgroundColor) {
        if (tintedImage) {
            // Inside the image's rectangle the fill is composed with the tint (below).
            const QSizeF imageSize = m_backgroundImage.deviceIndependentSize();
            const QPointF c = dialCentre();
            QPainterPath hole;
            hole.addRect(QRectF(c.x() - imageSize.width() * 0.5, c.y() - imageSize.height() * 0.5,
                imageSize.width(), imageSize.height()));
            painter.fillPath(disc.subtracted(hole), *m_backgroundColor);
        } else {
            painter.fillPath(disc, *m_backgroundColor);
        }
    }
    if (!m_backgroundImage.isNull())
        paintBackgroundImage(painter, disc);
    if (m_foregroundColor)
        painter.strokePath(disc, linePen(*m_foregroundColor));

    // 4. Crown.
    const QRectF inner = insetRect(dial, t);
    const QPainterPath& ring = ringPath(dial, t, outerRadius);
    if (m_crownGradient && m_crownGradient->isValid()) {
        if (m_crownGradientStyle == GradientStyle::radial) {
            // Nothing inside the start circle or outside the end circle. Those circles come
            // from the full bounds, so they sit further out than the ring's own edges.
            const QPointF c = dialCentre();
            const double startRadius = std::max(0.0, outerRadius - t);
            const QBrush brush = m_crownGradient->radialBrush(c, startRadius, outerRadius);
            if (dial.width() == dial.height()) {
                // A round ring: the visible part is itself an annulus, no clip needed.
                const double ringOuter = dial.width() * 0.5;
                if (ringOuter > startRadius)
                    painter.fillPath(
                        annulus(c, std::max(startRadius, ringOuter - t), ringOuter), brush);
            } else {
                painter.save();
                painter.setClipPath(ring, Qt::IntersectClip);
                painter.fillPath(annulus(c, startRadius, outerRadius), brush);
                painter.restore();
            }
        } else if (!m_fillsFromGradientPictures
            || !m_crownFill.fill(
                painter, ring, *m_crownGradient, dial.topLeft(), dial.bottomLeft())) {
            painter.fillPath(ring, m_crownGradient->linearBrush(dial.topLeft(), dial.bottomLeft()));
        }
    } else if (m_crownColor) {
        painter.fillPath(ring, *m_crownColor);
    }

    // 5. Inner circle.
    if (m_foregroundColor && m_drawCrownInnerCircle)
        painter.strokePath(ring, linePen(*m_foregroundColor));

    // 6. Clock face.
    if (m_ticks)
        m_ticks(painter, inner);

    // 7. Slices, the focused ones on top.
    std::vector<SlicePtr> order;
    order.reserve(m_slices.size());
    for (const SlicePtr& slice : m_slices)
        if (!slice->isFocused())
            order.push_back(slice);
    for (const SlicePtr& slice : m_slices)
        if (slice->isFocused())
            order.push_back(slice);
    SliceEditorDelegate* d = delegate();
    // Pictures are reused only where they land on whole pixels unscaled.
    const QTransform flip = QTransform::fromTranslate(0, size.height()).scale(1, -1);
    const bool reusable = base.type() <= QTransform::TxTranslate
        && base.dx() == std::floor(base.dx()) && base.dy() == std::floor(base.dy())
        && painter.device();
    const qint64 paletteKey = QGuiApplication::palette().cacheKey();
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    for (auto& [key, entry] : m_rasters)
        entry.used = false;
    for (auto& [key, entry] : m_sliceFills)
        entry.used = false;
    for (const SlicePtr& slice : order) {
        const auto outline = slice->bezier(dial, t);
        Slice::HandleSet handles;
        if (slice->isFocused())
            handles = d ? d->handlesForSlice(*this, slice) : Slice::HandleSet::all();
        if (m_fillsFromGradientPictures && handles.isEmpty()
            && fillFromGradientPicture(painter, slice, outline->body, ring))
            continue;
        if (!reusable || slice->pattern()) {
            slice->draw(painter, handles, m_focusedHandle);
            continue;
        }
        const std::optional<Handle> focusedHandle
            = handles.isEmpty() ? std::nullopt : m_focusedHandle;
        const Raster* picture = raster(slice,
            RasterKey { outline, slice->color(), slice->gradient(), slice->gradientStyle(),
                slice->gradientAngle(), slice->isSelected(), handles, focusedHandle, paletteKey,
                dpr, size.height() },
            flip);
        if (!picture) {
            if (!handles.isEmpty() || !fillPlainSlice(painter, slice, outline->body))
                slice->draw(painter, handles, focusedHandle);
            continue;
        }
        painter.setWorldTransform(base);
        painter.drawImage(picture->origin, picture->image);
        painter.setWorldTransform(flip * base);
    }
    std::erase_if(m_rasters, [](const auto& entry) { return !entry.second.used; });
    std::erase_if(m_sliceFills, [](const auto& entry) { return !entry.second.used; });

    // 8. Rubber band.
    if (m_selectionRect) {
        QColor color = SliceColors::controlTextColor();
        color.setAlphaF(0.5f);
        QPen pen = linePen(color, 1.0);
        pen.setDashPattern({ 2.0, 2.0 });
        pen.setDashOffset(0);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(*m_selectionRect);
    }

    // Pictures of slices popping in or fading out.
    for (const auto& [id, animation] : m_animations) {
        if (!animation.hasPicture || animation.picture.image.isNull()
            || animation.picture.alpha <= 0)
            continue;
        const Picture& picture = animation.picture;
        const QSizeF full = picture.image.deviceIndependentSize();
        const QSizeF scaled(full.width() * picture.scale, full.height() * picture.scale);
        if (scaled.isEmpty())
            continue;
        painter.save();
        painter.setOpacity(picture.alpha);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        drawUpright(painter,
            QRectF(picture.centre.x() - scaled.width() * 0.5,
                picture.centre.y() - scaled.height() * 0.5, scaled.width(), scaled.height()),
            picture.image);
        painter.restore();
    }

    painter.restore();
}
