#pragma once

// The steps of a SliceEditor's animated add, remove and range change, free of any timer so
// that each tick can be checked on its own. Each end moves at most `step` degrees per tick.
namespace SliceEditorAnimationSteps {

inline constexpr double step = 2.5;
inline constexpr double growthInterval = 0.02;
inline constexpr double shrinkInterval = 0.01;
inline constexpr double rangeInterval = 0.01;
// A new slice pops out of the 20 degrees around its middle.
inline constexpr double popHalfLength = 10;
// A removed slice narrows to this length, then fades.
inline constexpr double shrinkStopLength = 15;
// The popping picture starts at a tenth of its size.
inline constexpr double popStartScale = 0.1;
// Zoom in of an added slice's picture and fade out of a removed one's.
inline constexpr double pictureDuration = 0.25;
// Frames of the pictures' zoom and fade: at most 60 a second.
inline constexpr double frameInterval = 1.0 / 60.0;

struct Range {
    double start = 0;
    double end = 0;
    double length() const { return end - start; }
    bool operator==(const Range&) const = default;
};

// `value` moved by at most `step` towards `target`, landing on it exactly.
double towards(double value, double target);

// The range a slice pops from: its middle 20 degrees, or the whole slice when shorter.
Range popRange(const Range& full);

// One growth tick. Returns true (changing nothing) once the slice is back at `full`; the
// completion belongs to that tick.
bool growthTick(Range& current, const Range& full);

// One shrink tick. Returns true (changing nothing) once the length is at most 15 degrees: that
// tick fades the slice out. Otherwise both ends move 2.5 degrees towards the middle.
bool shrinkTick(Range& current);

// One range tick. Returns true (changing nothing) once both ends are at the target.
bool rangeTick(Range& current, const Range& target);

} // namespace SliceEditorAnimationSteps
