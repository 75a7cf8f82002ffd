// Drawing of the range slider: track, filled part, shadowed knobs.
#include "kit/RangeSliderCore.h"

#include "platform/Log.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Angles as the drawing is specified: 90° runs from the bottom (first stop) to the top,
// −90° from the top down. The painter is unflipped (y up) when these are used.
QLinearGradient verticalGradient(const QRectF& rect, const QGradientStops& stops, bool upward)
{
    // QRectF::top() is the smaller y, which the y-up painter shows as the lower edge, so an upward
    // gradient puts its first stop there and its last at bottom().
    QLinearGradient gradient(QPointF(rect.left(), upward ? rect.top() : rect.bottom()),
        QPointF(rect.left(), upward ? rect.bottom() : rect.top()));
    gradient.setStops(stops);
    return gradient;
}

// Replaces the HSV value and keeps hue, saturation and alpha. Just the upper end is capped, so
// callers must pass a brightness of zero or more. A grey has hue -1, which fromHsvF accepts.
QColor withBrightness(const QColor& color, double brightness)
{
    const QColor hsv = color.toHsv();
    return QColor::fromHsvF(hsv.hsvHueF(), hsv.hsvSaturationF(),
        static_cast<float>(std::min(1.0, brightness)), hsv.alphaF());
}

QColor withSaturation(const QColor& color, double saturation)
{
    const QColor hsv = color.toHsv();
    return QColor::fromHsvF(
        hsv.hsvHueF(), static_cast<float>(std::min(1.0, saturation)), hsv.valueF(), hsv.alphaF());
}

// Two passes of a box blur over a premultiplied image approximate the soft edge of a shadow.
void boxBlur(QImage& image, int radius)
{
    // A radius that rounded down to zero leaves the image sharp.
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    // The horizontal step writes into the scratch image and the vertical step writes back, so
    // after each pass the result is in `image` again. Blurring in place would read pixels already
    // averaged.
    QImage scratch(image.size(), image.format());
    for (int pass = 0; pass < 2; ++pass) {
        for (int horizontal = 1; horizontal >= 0; --horizontal) {
            const QImage& from = horizontal ? image : scratch;
            QImage& to = horizontal ? scratch : image;
            const int count = 2 * radius + 1;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    int sum[4] = { 0, 0, 0, 0 };
                    for (int d = -radius; d <= radius; ++d) {
                        // Past the border the edge pixel is repeated, so the sum has `count`
                        // samples everywhere and the fixed divisor holds.
                        const int sx = horizontal ? std::clamp(x + d, 0, w - 1) : x;
                        const int sy = horizontal ? y : std::clamp(y + d, 0, h - 1);
                        // The cast needs a format with 32 bits per pixel; drawShadow passes
                        // ARGB32_Premultiplied.
                        const QRgb p = reinterpret_cast<const QRgb*>(from.constScanLine(sy))[sx];
                        sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
                        sum[3] += qAlpha(p);
                    }
                    // All four channels are averaged alike and rounded down, so no colour channel
                    // can exceed alpha and the pixel stays valid premultiplied data.
                    reinterpret_cast<QRgb*>(to.scanLine(y))[x]
                        = qRgba(sum[0] / count, sum[1] / count, sum[2] / count, sum[3] / count);
                }
            }
        }
    }
}

// Renders the shape into an off-screen image, blurs it there and draws it at the shadow's offset.
// The shape itself is not drawn, so the caller paints it afterwards on top.
void drawShadow(QPainter& painter, const QPainterPath& shape, const RangeSliderCore::Shadow& shadow)
{
    // Room for the blur to fade out: a blur radius of 2 gives 5 units on each side, while the two
    // passes spread about 2. The image border thus stays transparent, and the edge repetition in
    // boxBlur cannot smear colour.
    const double margin = 2 * shadow.blurRadius + 1;
    const QRectF area
        = shape.boundingRect().translated(shadow.offset).adjusted(-margin, -margin, margin, margin);
    // The image is made in device pixels, so the blur has the same visible width on a high-density
    // screen.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels(static_cast<int>(std::ceil(area.width() * ratio)),
        static_cast<int>(std::ceil(area.height() * ratio)));
    // An empty shape has nothing to cast, and a huge one would cost too much memory and time; both
    // go without a shadow.
    if (pixels.isEmpty() || pixels.width() > 4096 || pixels.height() > 4096)
        return;
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // Image rows run with the unflipped y, so the image maps back onto `area` unchanged.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        // Applied before the scale, this moves the shape by the shadow's offset and brings the
        // corner of `area` to the image's origin.
        p.translate(-area.topLeft() + shadow.offset);
        p.fillPath(shape, QColor(shadow.color.red(), shadow.color.green(), shadow.color.blue()));
    }
    // Half the blur radius per pass, in device pixels: 2 at a ratio of 2 gives a box radius of 2,
    // so two passes reach 4 pixels, or 2 units.
    boxBlur(image, static_cast<int>(std::lround(shadow.blurRadius / 2 * ratio)));
    painter.save();
    // The shape was filled opaque, so the shadow's alpha comes in here, multiplied with the
    // opacity the painter already has.
    painter.setOpacity(painter.opacity() * shadow.color.alphaF());
    painter.drawImage(area, image);
    painter.restore();
}

} // namespace

const QGradientStops& RangeSliderCore::sliderGradient()
{
    if (!m_sliderGradient)
        m_sliderGradient = QGradientStops { { 0.0, QColor::fromRgbF(0.92f, 0.92f, 0.92f, 1.0f) },
            { 1.0, QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f) } };
    return *m_sliderGradient;
}

const QGradientStops& RangeSliderCore::barBackgroundGradient()
{
    // Built on first use from two palette colours and then kept, so a change of either shows once
    // this optional has been emptied.
    if (!m_barBackgroundGradient) {
        const QColor background = m_controlBackgroundColor.toRgb();
        m_barBackgroundGradient = QGradientStops { { 0.0, m_controlColor.toRgb() },
            { 1.0,
                withSaturation(background, background.toHsv().hsvSaturationF() * 0.75).toRgb() } };
    }
    return *m_barBackgroundGradient;
}

const RangeSliderCore::Shadow& RangeSliderCore::sliderShadow()
{
    // With y up, the offset (2, -2) puts the shadow to the right of and below the knobs.
    if (!m_sliderShadow)
        m_sliderShadow = Shadow { QColor::fromRgbF(0, 0, 0, 0.12f), QPointF(2, -2), 2 };
    return *m_sliderShadow;
}

QColor RangeSliderCore::styleColor() const
{
    return RangeSliderColorStyles::color(m_colorStyle, m_accentColor);
}

QGradientStops RangeSliderCore::makeBarFillGradient(bool enabled, RangeSliderColorStyle style) const
{
    return makeBarFillGradient(enabled, RangeSliderColorStyles::color(style, m_accentColor));
}

// Derives both stops from the colour's own brightness, so the fill keeps its hue at every style.
QGradientStops RangeSliderCore::makeBarFillGradient(bool enabled, const QColor& color)
{
    if (!color.isValid())
        fatal(QStringLiteral("Couldn't generate gradient."));
    // With beta = 0.8 the stops get brightness 0.96 and 0.76; with beta = 1 they get 1.0 and 0.75.
    // The first is never darker than the colour itself.
    const double beta = color.toHsv().valueF();
    QColor first = withBrightness(color, beta * (2 - beta));
    QColor second = withBrightness(color, beta * (1.75 - beta));
    if (!enabled) {
        for (QColor* c : { &first, &second }) {
            *c = withSaturation(*c, c->toHsv().hsvSaturationF() * 0.65);
            // Set after the saturation change, so both stops end up at 0.65 whatever alpha the
            // colour had.
            c->setAlphaF(0.65f);
        }
    }
    // The second stop sits at 0.75, so the last quarter of the bar is a flat colour.
    return { { 0.0, first.toRgb() }, { 0.75, second.toRgb() } };
}

void RangeSliderCore::paint(QPainter& painter, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!(w > 0) || !(h > 0))
        return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing is in the unflipped coordinates its geometry is given in.
    painter.translate(0, h);
    painter.scale(1, -1);

    const BarGeometry bar = barGeometry(size);
    const QRectF startRect = startKnobRect(size);
    const QRectF endRect = endKnobRect(size);
    const double l = knobWidth(size) + m_minimumLength;
    const QRectF fillRect = selectionBarRect(size, w - 1 - l, bar.y, bar.height);

    QPainterPath track;
    // The half-unit inset centres the one-unit outline on pixels: a width of 200 gives edges at
    // 0.5 and 199.5, and the stroke then covers whole columns.
    track.addRoundedRect(QRectF(0.5, bar.y + 0.5, std::floor(w - 1), bar.height), bar.cornerRadius,
        bar.cornerRadius);
    QPainterPath fill;
    fill.addRoundedRect(fillRect, bar.cornerRadius, bar.cornerRadius);
    const auto knobShape = [&](const QRectF& rect) {
        QPainterPath path;
        if (m_knobStyle == RangeSliderKnobStyle::square)
            path.addRoundedRect(rect, 2, 2);
        else
            path.addEllipse(rect);
        return path;
    };
    const QPainterPath startKnob = knobShape(startRect);
    const QPainterPath endKnob = knobShape(endRect);
    const QPen outline(QColor::fromRgbF(0, 0, 0, 0.25f), 1.0);

    painter.fillPath(track, verticalGradient(track.boundingRect(), barBackgroundGradient(), true));

    // An empty selection gets neither fill nor outline; stroking it would leave a thin line.
    if (fillRect.width() > 0) {
        if (!m_barFillGradient)
            m_barFillGradient = makeBarFillGradient(m_enabled, m_colorStyle);
        painter.fillPath(fill, verticalGradient(fillRect, *m_barFillGradient, false));
        const QColor style = styleColor();
        // The outline has the style's hue at half its brightness, taken from the style colour and
        // not from the dimmed gradient.
        painter.strokePath(fill, QPen(withBrightness(style, style.toHsv().valueF() / 2.0), 1.0));
    }

    // Stroked after the fill, so the track's outline stays visible over the selected part.
    painter.strokePath(track, outline);

    painter.save();
    QPainterPath knobs = startKnob;
    // With the default odd-even rule, overlapping knobs would cancel out and leave a hole in the
    // shadow and the white base.
    knobs.setFillRule(Qt::WindingFill);
    knobs.addPath(endKnob);
    // One shadow for both knobs, drawn before either, so neither knob darkens the other.
    drawShadow(painter, knobs, sliderShadow());
    painter.fillPath(knobs, Qt::white);
    painter.restore();

    // The start knob comes last and so lies on top where the two overlap.
    for (const QPainterPath* knob : { &endKnob, &startKnob }) {
        painter.fillPath(*knob, verticalGradient(knob->boundingRect(), sliderGradient(), false));
        painter.strokePath(*knob, outline);
    }

    painter.restore();
}
