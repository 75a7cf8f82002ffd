/*
 * Turns the slider's colour styles into setting names and back, and into colours to draw with. The
 * reverse lookup compares against the forward one, so each name is spelled once.
 */
#include "kit/RangeSliderStyle.h"

namespace RangeSliderColorStyles {

QString rawValue(RangeSliderColorStyle style)
{
    switch (style) {
    case RangeSliderColorStyle::yellow:
        return QStringLiteral("yellow");
    case RangeSliderColorStyle::blue:
        return QStringLiteral("blue");
    case RangeSliderColorStyle::magenta:
        return QStringLiteral("magenta");
    case RangeSliderColorStyle::system:
        return QStringLiteral("system");
    }
    // Reached just for a value outside the enumerators; the result is a null string.
    return {};
}

std::optional<RangeSliderColorStyle> fromRawValue(QStringView rawValue)
{
    // A new style must be listed here as well as in the switches, or its name will not be
    // recognised. The comparison is case-sensitive: "Blue" gives nullopt.
    for (auto style : { RangeSliderColorStyle::yellow, RangeSliderColorStyle::blue,
             RangeSliderColorStyle::magenta, RangeSliderColorStyle::system }) {
        if (rawValue == RangeSliderColorStyles::rawValue(style))
            return style;
    }
    return std::nullopt;
}

QColor color(RangeSliderColorStyle style, const QColor& accent)
{
    switch (style) {
    case RangeSliderColorStyle::yellow:
        return QColor::fromRgbF(1, 1, 0, 1);
    case RangeSliderColorStyle::blue:
        // The desktop's standard light-mode blue, as sRGB.
        return QColor::fromRgbF(0.0f, 122.0f / 255.0f, 1.0f, 1.0f);
    case RangeSliderColorStyle::magenta:
        return QColor::fromRgbF(1, 0, 1, 1);
    case RangeSliderColorStyle::system:
        return accent.toRgb();
    }
    return {};
}

} // namespace RangeSliderColorStyles
