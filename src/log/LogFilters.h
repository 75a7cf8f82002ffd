#pragma once

#include "log/DurationRange.h"
#include "platform/Time.h"
#include "timer/Mode.h"

#include <QString>

#include <functional>
#include <optional>

class TavrinRun;

// The four filters of an activity log, all applied together: the kind, a text the session's
// description must contain, a date range and a range of durations. The values are taken when
// the predicate is made, so later changes of the log's fields do not reach it.
struct LogFilters {
    // None lists both kinds. A kind other than "break", a missing one included, is work.
    std::optional<Mode> filteredMode;
    // Empty lists every description; otherwise the description must contain it, ignoring case
    // and diacritics, and a session without a description is left out.
    QString descriptionFilter;
    // The range must contain the session's start (now when it has none) or its end, both ends
    // of the range inside. A running session ends in the distant future: only its start can
    // bring it in.
    std::optional<DateInterval> dateRange;
    // lower <= duration <= upper. A running session's duration is -1: every range leaves it
    // out.
    std::optional<DurationRange::ClosedRange> durationRange;

    using Predicate = std::function<bool(const TavrinRun&)>;
    // The filters as they are now, as one test of a session (the description folded once).
    Predicate runPassesFilters() const;
    // The same test, once.
    bool runPassesFilters(const TavrinRun& run) const { return runPassesFilters()(run); }
};
