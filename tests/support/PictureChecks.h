#pragma once

#include "Artefacts.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdlib>

// The share of the pixels of `area` (in the picture's own pixels) that stand clearly apart from
// the area's commonest colour: 0 for an area of one flat colour (nothing drawn there), a few
// percent for a line of text, more for a filled control. An area outside the picture has none.
inline double inkShare(const QImage& picture, QRect area)
{
    area = area.intersected(picture.rect());
    if (area.isEmpty())
        return 0;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    }
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    // Well past the steps of anti-aliasing at the edge of a flat area.
    constexpr int apart = 48;
    int ink = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        if (std::abs(qRed(c) - qRed(common)) + std::abs(qGreen(c) - qGreen(common))
                + std::abs(qBlue(c) - qBlue(common))
            > apart)
            ink += it.value();
    }
    return double(ink) / (double(area.width()) * area.height());
}

// The rectangle of `widget` in a picture of the whole screen (at device pixel ratio 1).
template <typename Widget> QRect screenRect(const Widget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The texts of the visible labels of `top` that show nothing where they sit in `picture` (a
// grab of `top`); "no labels" when `top` has none to check. Empty when every text is drawn.
inline QStringList blankLabels(QWidget& top, const QImage& picture)
{
    QStringList blank;
    int checked = 0;
    for (QLabel* label : top.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&top) || label->text().trimmed().isEmpty())
            continue;
        ++checked;
        if (inkShare(picture, QRect(label->mapTo(&top, QPoint(0, 0)), label->size())) == 0)
            blank << label->text();
    }
    if (checked == 0)
        blank << QStringLiteral("no labels");
    return blank;
}
