/*
 * Turns the integer tag stored in the user defaults into a filter, and a filter into its localized
 * title.
 */
#include "store/TaskFilter.h"

#include "platform/Localization.h"

TaskFilter TaskFilter::current(const UserDefaults& defaults)
{
    // A stored number that fromTag rejects falls back to All.
    return fromTag(defaults.integerForKey(filterTagKey)).value_or(All);
}

std::optional<TaskFilter> TaskFilter::fromTag(qint64 tag)
{
    switch (tag) {
    case All:
        return TaskFilter(All);
    case InProgress:
        return TaskFilter(InProgress);
    case Completed:
        return TaskFilter(Completed);
    default:
        return std::nullopt;
    }
}

QString TaskFilter::title() const
{
    switch (m_value) {
    case InProgress:
        return localized("In Progress", "In Progress");
    case Completed:
        return localized("Completed", "Completed");
    case All:
        break;
    }
    // Reached for All and for any value matching no case, so every path returns a title.
    return localized("All", "All");
}
