#pragma once

#include "kit/SliceGradient.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstdint>

class QPainter;

// Fills paths with a linear gradient for a picture that is redrawn many times a second (the
// pulsing ring). The raster engine hands every large gradient fill to its pool of worker
// threads, which costs a wakeup of each thread at every frame; a plain fill it draws on the
// calling thread. So the path's shape is drawn plain, as a coverage mask, and the colours come
// from a picture of the gradient kept for its size, colours and direction, multiplied in on
// this thread; the result is copied onto the device unscaled. One fill keeps one gradient
// picture: a use that fills with the same gradient every time (a crown) draws it once.
class GradientFill {
public:
    // Fills `path` as `painter.fillPath(path, gradient.linearBrush(from, to))` does (points in
    // the painter's coordinates). False, drawing nothing, when the painter cannot take the
    // picture unscaled (a rotation or a shear, no device, a huge path): the caller fills the
    // usual way then.
    bool fill(QPainter& painter, const QPainterPath& path, const SliceGradient& gradient,
        const QPointF& from, const QPointF& to);

    // How many times the gradient picture was made (tests read it).
    int gradientPictures() const { return m_gradientPictures; }

private:
    struct GradientKey {
        QSize size;
        QGradientStops stops;
        // The gradient's ends in the picture's pixels.
        QPointF from;
        QPointF to;
        bool operator==(const GradientKey&) const = default;
    };
    void makeGradient(const GradientKey& key);

    GradientKey m_key;
    QImage m_gradient;
    QImage m_mask;
    std::array<uint32_t, 256> m_ramp {};
    int m_gradientPictures = 0;
};
