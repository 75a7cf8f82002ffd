#pragma once

#include "store/RunGroup.h"

// The footer of an activity log: the total, average, shortest and longest of the sessions it
// lists. They count the filtered sessions, not the day groups (a session over midnight is
// listed twice and counted once), and leave out a running session; with nothing to count all
// four are 0.
struct LogTotals {
    enum class Aggregate { sum, average, min, max };

    double total = 0;
    double average = 0;
    double shortest = 0;
    double longest = 0;

    // All four in one pass over `runs`.
    static LogTotals of(const RunList& runs);
    double value(Aggregate aggregate) const;
    bool operator==(const LogTotals&) const = default;
};

// One of the four totals of `runs`.
double aggregateDuration(const RunList& runs, LogTotals::Aggregate aggregate);
