#pragma once

#include <QColor>

// The named colours the dial draws with. They follow the application palette, so a dark theme
// gets light lines; the fixed accents (red, yellow) are the usual system hues.
namespace SliceColors {
QColor systemRed();
QColor systemYellow();
QColor labelColor();
QColor secondaryLabelColor();
QColor tertiaryLabelColor();
QColor textColor();
QColor controlTextColor();
QColor controlBackgroundColor();
// sRGB components in 0…1, as the colour literals of the callers are written.
QColor rgb(double red, double green, double blue, double alpha = 1.0);
QColor grey(double white, double alpha = 1.0);
} // namespace SliceColors
