#pragma once

#include "platform/Time.h"
#include "store/RunsManager.h"

#include <optional>

// Where a session added at a pointed moment of the day dial goes: into the free gap around the
// moment, bounded by the neighbouring sessions of every task (0.5 s short of each), by the
// day, and by now, so that a new session never reaches into the future. The session is
// centred on the moment and each half is cut at the gap's edge, not shifted to keep its length.
namespace NewSessionGap {

// The free gap around `pointed`: from the latest end of `dayRuns` not later than it (plus the
// gap), or the day's start, to the earliest start not earlier than it (minus the gap; a run
// without a start starts now), or the end of the 86400 s day, and never past `now`. A running
// run's end lies in the distant future and never bounds the gap from below. None when nothing
// is left of it.
std::optional<DateInterval> freeGap(const RunList& dayRuns, Date pointed, Date dayStart, Date now,
    double runGap = RunsManager::defaultRunGap);

// The new session of `length` seconds at `pointed`: half of the shorter of the length and the
// gap on each side of the moment, each side cut at the gap's edge. A moment inside the 0.5 s
// kept free next to a neighbour counts as the gap's nearest edge. None when there is no gap
// or no length.
std::optional<DateInterval> sessionInterval(const RunList& dayRuns, Date pointed, Date dayStart,
    double length, Date now, double runGap = RunsManager::defaultRunGap);

} // namespace NewSessionGap
