#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Our own "checkmark in a scalloped seal" picture, drawn as a vector so it stays sharp at any
// size. The check is cut out of the seal, so whatever lies beneath shows through it.
class CheckmarkSeal {
public:
    // The outline in the largest square centred in `rect`.
    static QPainterPath path(const QRectF& rect);
    static void paint(QPainter& painter, const QRectF& rect, const QColor& color);
    // A square template image (only its alpha counts) of `side` device-independent pixels.
    static QImage image(int side, qreal devicePixelRatio = 1.0);
};
