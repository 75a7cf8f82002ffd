/*
 * Builds the two-colour gradients that tell work, breaks and other tasks' sessions apart, and a
 * plain tint for each kind. Fading changes only the alpha given to both ends of a gradient.
 */
#include "editors/SessionColors.h"

#include "kit/SliceColors.h"

namespace {
constexpr double fadedAlpha = 0.25;

SliceGradient twoColours(
    double r0, double g0, double b0, double r1, double g1, double b1, double alpha)
{
    return SliceGradient(SliceColors::rgb(r0, g0, b0, alpha), SliceColors::rgb(r1, g1, b1, alpha));
}
} // namespace

namespace SessionColors {

SliceGradient sessionGradient(bool disabled, bool isBreak)
{
    const double alpha = disabled ? fadedAlpha : 1.0;
    if (isBreak)
        return twoColours(0.749, 0.352, 0.949, 0.6, 0.333, 0.733, alpha);
    return twoColours(0.184, 0.58, 0.819, 0.137, 0.47, 0.745, alpha);
}

const SliceGradient& otherTaskGradient(bool faded)
{
    // Both variants are built on the first call, so the returned reference stays valid between
    // calls.
    static const SliceGradient full = twoColours(1.0, 0.75, 0.85, 0.98, 0.7, 0.82, 1.0);
    static const SliceGradient fadedOne = twoColours(1.0, 0.75, 0.85, 0.98, 0.7, 0.82, fadedAlpha);
    return faded ? fadedOne : full;
}

QColor selectedSessionTint(bool isBreak)
{
    // The break tint is the first colour of its gradient, the work tint the second.
    return isBreak ? SliceColors::rgb(0.749, 0.352, 0.949) : SliceColors::rgb(0.137, 0.47, 0.745);
}

} // namespace SessionColors
