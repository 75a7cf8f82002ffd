#pragma once

#include "kit/SliceGradient.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QTransform>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

// Fills paths with a linear gradient for a picture that is redrawn many times a second (the
// pulsing ring). The raster engine hands every large gradient fill to its pool of worker
// threads, which costs a wakeup of each thread at every frame; a plain fill it draws on the
// calling thread. So the path's shape is drawn plain, as a coverage mask, and the colours are
// laid on it on this thread from the gradient's colour ramp, kept for its colours; the result
// is copied onto the device unscaled.
//
// The last few masks are kept: a shape that comes back (a breathing ring passes through the
// same widths again and again) is not drawn again, and a shape filled again with the same
// colours at the same place (the ring's crown, frame after frame) is only copied again. The
// colours are laid only along a mask's covered runs of each line.
class GradientFill {
public:
    static constexpr std::size_t keptMasks = 24;

    // Keeps the last `kept` masks (at least 2: a fill inside a clip holds two at once).
    explicit GradientFill(std::size_t kept = keptMasks);

    // Fills `path` as `painter.fillPath(path, gradient.linearBrush(from, to))` does (points in
    // the painter's coordinates). False, drawing nothing, when the painter cannot take the
    // picture unscaled (a rotation or a shear, no device, a huge path): the caller fills the
    // usual way then.
    bool fill(QPainter& painter, const QPainterPath& path, const SliceGradient& gradient,
        const QPointF& from, const QPointF& to);
    // The same for the part of `path` inside `clip`, each with its own kept mask: a slice of
    // a breathing ring is the ring, kept for its width, inside a wedge, kept for its angles.
    // Where both edges cross one pixel its coverage is the product of theirs.
    bool fill(QPainter& painter, const QPainterPath& path, const QPainterPath& clip,
        const SliceGradient& gradient, const QPointF& from, const QPointF& to);
    // Fills `path` as `painter.fillPath(path, gradient.radialBrush(centre, startRadius,
    // endRadius))` does, with the same limits as the linear fill.
    bool fillRadial(QPainter& painter, const QPainterPath& path, const SliceGradient& gradient,
        const QPointF& centre, double startRadius, double endRadius);

    // How many times the colour ramp, a mask and the colours of a fill were made (tests read
    // them).
    int rampsMade() const { return m_rampsMade; }
    int masksDrawn() const { return m_masksDrawn; }
    int picturesColoured() const { return m_picturesColoured; }

private:
    struct Mask {
        QPainterPath path;
        QTransform device;
        bool antialiased = true;
        QRect area;
        QImage coverage;
        // The covered runs of each line, [first, end) in the mask's pixels: those of line y
        // are runs[lineRuns[y]] up to runs[lineRuns[y + 1]].
        std::vector<int> lineRuns;
        std::vector<std::pair<int, int>> runs;
        // The colours last laid on this mask alone, and what they were laid for.
        QImage picture;
        QGradientStops pictureStops;
        std::array<double, 4> pictureLayout {};
        bool pictureRadial = false;
        std::uint64_t used = 0;
    };
    // Where the gradient's locations lie, in the painter's coordinates: from `a` (location 0)
    // to `b` (location 1) when linear; when radial, about the centre `a` from the circle of
    // radius `startRadius` (0) to that of `endRadius` (1).
    struct Layout {
        bool radial = false;
        QPointF a;
        QPointF b;
        double startRadius = 0;
        double endRadius = 0;
    };
    Mask& maskFor(const QPainterPath& path, const QTransform& device, bool antialiased);
    // Lays the ramp's colours for the gradient (`layout` in `area`'s pixels, as four numbers:
    // start and axis when linear, centre, start radius and the radii's difference when radial)
    // on `mask`, times `clip` where there is one, into `picture` (the size of `area`).
    void colour(QImage& picture, const QRect& area, const Mask& mask, const Mask* clip, bool radial,
        const std::array<double, 4>& layout);
    bool fill(QPainter& painter, const QPainterPath& path, const QPainterPath* clip,
        const SliceGradient& gradient, const Layout& layout);
    // Makes the ramp of `stops` the current one, made anew only when it is not kept.
    void useRamp(const QGradientStops& stops);

    std::size_t m_kept;
    std::vector<Mask> m_masks;
    std::uint64_t m_uses = 0;
    QImage m_scratch;
    QImage m_picture;
    // The colours of m_rampStops at 256 locations, premultiplied; a few other ramps are kept
    // (the slices of a dial take turns with a few colours).
    struct Ramp {
        QGradientStops stops;
        std::array<uint32_t, 256> colours {};
    };
    static constexpr std::size_t keptRamps = 8;
    QGradientStops m_rampStops;
    std::array<uint32_t, 256> m_ramp {};
    std::vector<Ramp> m_otherRamps;
    int m_rampsMade = 0;
    int m_masksDrawn = 0;
    int m_picturesColoured = 0;
};
