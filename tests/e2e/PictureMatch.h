#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// How bestIconMatch looks: `step` compares every step-th pixel of the icon each way (2 does a
// quarter of the work, enough for a large icon); `score`, when given, receives how well the
// best place matches, as a share of a perfect match (1 when every compared pixel of the icon
// is black there and every other one white).
struct IconSearch {
    int step = 1;
    double* score = nullptr;
};

// The top left of the place in `area` of `image` that looks most like `icon` drawn in a dark
// colour on a light background.
inline QPoint bestIconMatch(
    const QImage& image, const QRect& area, const QImage& icon, const IconSearch& search = {})
{
    const int step = search.step;
    double best = -1e18;
    QPoint at;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y + icon.height() <= inside.bottom(); ++y) {
        for (int x = inside.left(); x + icon.width() <= inside.right(); ++x) {
            double score = 0;
            for (int j = 0; j < icon.height(); j += step)
                for (int i = 0; i < icon.width(); i += step) {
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
    if (search.score) {
        double perfect = 0;
        for (int j = 0; j < icon.height(); j += step)
            for (int i = 0; i < icon.width(); i += step)
                perfect += qAlpha(icon.pixel(i, j)) > 127 ? 1 : 0;
        *search.score = perfect > 0 ? best / perfect : 0;
    }
    return at;
}
