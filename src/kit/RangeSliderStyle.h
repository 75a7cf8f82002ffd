#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>

// The selection as fractions of the slider's range: 0 is the minimum, 1 the maximum. Nothing
// keeps the two inside 0…1 or in order; the slider's operations say where they stay so.
struct SelectionRange {
    double start = 0;
    double end = 1;
    bool operator==(const SelectionRange&) const = default;
};

// Which knob.
enum class Boundary { start, end };

enum class RangeSliderKnobStyle { square, circular };

// Colour of the filled part. The raw values are the names used in settings and descriptions.
enum class RangeSliderColorStyle { yellow, blue, magenta, system };

namespace RangeSliderColorStyles {
QString rawValue(RangeSliderColorStyle style);
// A name other than the four raw values makes no style.
std::optional<RangeSliderColorStyle> fromRawValue(QStringView rawValue);
// The style's colour in sRGB; `system` follows the accent (highlight) colour given.
QColor color(RangeSliderColorStyle style, const QColor& accent);
} // namespace RangeSliderColorStyles
