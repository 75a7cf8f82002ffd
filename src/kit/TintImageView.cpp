/*
 * Paints an image fitted to the view, coloured if it is a template. setImage() and setTint() keep
 * what the caller asked for, and showImage() copies the image and the colour to use into the shown
 * state, which paint() reads. An invalid colour is turned into the palette's label colour only
 * when it is read, so a repaint picks up the current palette.
 */
#include "TintImageView.h"

#include "kit/CheckmarkSeal.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr int sealImageSide = 64;

// Scales up as well as down: 200 × 100 in a 50 × 50 square gives 50 × 25, placed 12.5 below the
// top.
QRectF fitted(const QSizeF& size, const QRectF& bounds)
{
    if (size.isEmpty() || bounds.isEmpty())
        return {};
    const QSizeF scaled = size.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center().x() - scaled.width() / 2,
        bounds.center().y() - scaled.height() / 2, scaled.width(), scaled.height());
}

QImage tinted(const QImage& image, const QColor& color)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    // SourceIn keeps the image's alpha and replaces its colours; a translucent tint thins the
    // result further.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter uses logical coordinates, so the size must be the device-independent one to
    // cover a high-density image exactly.
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    return result;
}

} // namespace

TintImageView::TintImageView(QWidget* parent)
    : QWidget(parent)
{
}

void TintImageView::setImage(const Image& image)
{
    m_image = image;
    if (isCheckmarkCircle()) {
        // The seal keeps its name, so later tint changes and showing the view leave it in the
        // label colour.
        m_image.pixels = CheckmarkSeal::image(sealImageSide);
        m_image.isTemplate = true;
    }
    refresh();
}

void TintImageView::setTint(const QColor& tint)
{
    m_tint = tint;
    // For the seal the tint is only remembered, and applies once another image is set.
    if (!isCheckmarkCircle())
        showImage(m_tint);
}

QColor TintImageView::shownColor() const
{
    return m_shownColor.isValid() ? m_shownColor : labelColor();
}

QColor TintImageView::labelColor() const
{
    return palette().color(QPalette::WindowText);
}

void TintImageView::refresh()
{
    showImage(isCheckmarkCircle() ? QColor() : m_tint);
}

void TintImageView::showImage(const QColor& color)
{
    m_shown = m_image;
    m_shownColor = color;
    update();
}

void TintImageView::paint(QPainter& painter, const QRectF& bounds) const
{
    if (m_shown.isNull())
        return;
    const QColor color = shownColor();
    // The seal is drawn directly at the size of the bounds, not scaled from its pixels.
    if (m_shown.name == checkmarkCircleName()) {
        CheckmarkSeal::paint(painter, bounds, color);
        return;
    }
    const QRectF target = fitted(m_shown.pixels.deviceIndependentSize(), bounds);
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_shown.isTemplate ? tinted(m_shown.pixels, color) : m_shown.pixels);
    painter.restore();
}

QSize TintImageView::sizeHint() const
{
    if (m_image.isNull())
        return QSize(16, 16);
    return m_image.pixels.deviceIndependentSize().toSize();
}

void TintImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect());
}

void TintImageView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}
