/*
 * Turns the current filter values into one reusable test of a session. The checks run in turn, and
 * the first that fails rejects the session; an unset filter is passed over.
 */
#include "log/LogFilters.h"

#include "platform/TextCompare.h"
#include "store/TavrinRun.h"

LogFilters::Predicate LogFilters::runPassesFilters() const
{
    const QString folded
        = descriptionFilter.isEmpty() ? QString() : TextCompare::folded(descriptionFilter);
    // Everything is captured by value, so the predicate may outlive this object.
    return [mode = filteredMode, folded, hasText = !descriptionFilter.isEmpty(), dates = dateRange,
               durations = durationRange](const TavrinRun& run) {
        if (mode && run.mode() != *mode)
            return false;
        if (hasText) {
            const std::optional<QString> description = run.runDescription();
            // Both sides are folded, so "CAFE" finds "Café".
            if (!description || !TextCompare::folded(*description).contains(folded))
                return false;
        }
        if (dates && !dates->contains(run.start()) && !dates->contains(run.end()))
            return false;
        if (durations) {
            const double duration = run.duration();
            if (duration < durations->first || duration > durations->second)
                return false;
        }
        return true;
    };
}
