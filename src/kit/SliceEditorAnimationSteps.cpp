/*
 * Computes single animation ticks on plain ranges, without state or timers. The tick functions
 * change the range they are given and return true when there is nothing left to move, leaving the
 * caller to store the result and stop.
 */
#include "kit/SliceEditorAnimationSteps.h"

#include <algorithm>

namespace SliceEditorAnimationSteps {

double towards(double value, double target)
{
    // Landing on the target exactly keeps the "arrived" tests exact, whatever the fractions.
    if (value < target)
        return target - value <= step ? target : value + step;
    if (value > target)
        return value - target <= step ? target : value - step;
    return value;
}

Range popRange(const Range& full)
{
    const double middle = full.start + full.length() * 0.5;
    // For 100..110 the middle is 105; 95..115 is cut back to 100..110.
    return { std::max(full.start, middle - popHalfLength),
        std::min(middle + popHalfLength, full.end) };
}

bool growthTick(Range& current, const Range& full)
{
    if (current == full)
        return true;
    current.end = towards(current.end, full.end);
    current.start = towards(current.start, full.start);
    return false;
}

bool shrinkTick(Range& current)
{
    const double length = current.length();
    if (length <= shrinkStopLength)
        return true;
    // The final length can fall below the stop length: 10..26 is 16 long, so it becomes
    // 12.5..23.5, which is 11.
    current.end -= std::min(step, length);
    if (current.start < current.end)
        current.start += std::min(step, current.end - current.start);
    return false;
}

bool rangeTick(Range& current, const Range& target)
{
    if (current == target)
        return true;
    current.end = towards(current.end, target.end);
    current.start = towards(current.start, target.start);
    return false;
}

} // namespace SliceEditorAnimationSteps
