#pragma once

#include <array>

// No run grows beyond eight hours.
inline constexpr double maxRunDuration = 8 * 3600.0;

// The session lengths the duration pop-ups offer, in minutes; an item's index is its index here.
inline constexpr std::array<int, 23> sessionDurationMinutes
    = { 1, 2, 3, 4, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 70, 80, 90, 100, 110, 120, 180 };

// Index of the entry equal to the whole minutes of `seconds`, or 0 when none is.
int durationPopupIndex(double seconds);
