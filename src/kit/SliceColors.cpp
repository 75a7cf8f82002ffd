/*
 * Supplies the dial's colours, either as fixed values or as palette roles passed through withAlpha
 * to fade them. The palette is read at each call, so a theme change shows in the next colour asked
 * for, but not in one already stored.
 */
#include "kit/SliceColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace {
QColor withAlpha(QColor color, double alpha)
{
    // Multiplies the alpha instead of replacing it: a palette colour that is already half
    // transparent, faded by 0.85, ends at 0.425.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

QPalette palette()
{
    return QGuiApplication::palette();
}
} // namespace

namespace SliceColors {
QColor systemRed()
{
    return QColor(255, 59, 48);
}
QColor systemYellow()
{
    return QColor(255, 204, 0);
}
QColor labelColor()
{
    return withAlpha(palette().color(QPalette::WindowText), 0.85);
}
QColor secondaryLabelColor()
{
    return withAlpha(palette().color(QPalette::WindowText), 0.5);
}
QColor tertiaryLabelColor()
{
    return withAlpha(palette().color(QPalette::WindowText), 0.26);
}
QColor textColor()
{
    return palette().color(QPalette::Text);
}
QColor controlTextColor()
{
    return withAlpha(palette().color(QPalette::ButtonText), 0.85);
}
QColor controlBackgroundColor()
{
    return palette().color(QPalette::Base);
}

QColor rgb(double red, double green, double blue, double alpha)
{
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
        static_cast<float>(blue), static_cast<float>(alpha));
}

QColor grey(double white, double alpha)
{
    return rgb(white, white, white, alpha);
}
} // namespace SliceColors
