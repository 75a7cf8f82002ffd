#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// The top left of the place in `area` of `image` that looks most like `icon` drawn in a dark
// colour on a light background; `score`, when given, receives how well it matches there, as a
// share of a perfect match (1 when every pixel of the icon is black there and every other one
// white).
inline QPoint bestMatch(
    const QImage& image, const QRect& area, const QImage& icon, double* score = nullptr)
{
    double best = -1e18;
    QPoint at;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y + icon.height() <= inside.bottom(); ++y) {
        for (int x = inside.left(); x + icon.width() <= inside.right(); ++x) {
            double score = 0;
            for (int j = 0; j < icon.height(); ++j)
                for (int i = 0; i < icon.width(); ++i) {
                    const double ink = (255 - qGray(image.pixel(x + i, y + j))) / 255.0;
                    const double alpha = qAlpha(icon.pixel(i, j)) / 255.0;
                    score += alpha > 0.5 ? ink : -ink;
                }
            if (score > best) {
                best = score;
                at = QPoint(x, y);
            }
        }
    }
    if (score) {
        double perfect = 0;
        for (int j = 0; j < icon.height(); ++j)
            for (int i = 0; i < icon.width(); ++i)
                perfect += qAlpha(icon.pixel(i, j)) > 127 ? 1 : 0;
        *score = perfect > 0 ? best / perfect : 0;
    }
    return at;
}
