#pragma once

#include <QColor>

class QWidget;

// The grey of secondary texts (descriptions, captions, the seconds under a circle) that still
// reads well: the text colour moved towards the background as far as a contrast of 4.5:1
// against that background allows. The grey is made anew whenever the palette changes, so it
// holds in the light and the dark palette alike.
namespace SecondaryLabel {

inline constexpr double minimumContrast = 4.5;

// The contrast ratio of two opaque colours by their relative luminance (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// The grey for `text` over `background`; `text` itself when even it falls short.
QColor color(const QColor& text, const QColor& background, double minimum = minimumContrast);
// The colour `widget` is painted on: that of the nearest of it and its parents that fills its
// background, else its window's.
QColor backgroundOf(const QWidget* widget);
// Paints `label`'s text in the secondary grey from now on, following palette changes.
void apply(QWidget* label);

} // namespace SecondaryLabel
