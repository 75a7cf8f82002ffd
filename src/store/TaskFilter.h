#pragma once

#include "platform/UserDefaults.h"

#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

// The task-list filter: all tasks, tasks in progress, completed tasks. Its menu tag is also
// the integer stored under "filterTag" (1, 2, 3). Converts to its Value, so it can be
// switched on and compared with TaskFilter::Completed and friends.
class TaskFilter {
public:
    enum Value { All = 1, InProgress = 2, Completed = 3 };

    static constexpr QLatin1String filterTagKey { "filterTag" };
    // The search text that narrows the list with the filter; missing counts as empty.
    static constexpr QLatin1String filterStringKey { "filterString" };

    constexpr TaskFilter(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // The filter stored under "filterTag": 3 Completed, 2 In Progress, anything else
    // (nothing stored included) All. Never fails.
    static TaskFilter current(const UserDefaults& defaults = UserDefaults::standard());

    // The filter with menu tag `tag`, or none for a tag other than 1, 2 or 3.
    static std::optional<TaskFilter> fromTag(qint64 tag);
    static constexpr std::array<Value, 3> allCases() { return { All, InProgress, Completed }; }

    // The menu tag and stored value: 1, 2 or 3.
    constexpr int tag() const { return static_cast<int>(m_value); }
    // Place in allCases(): 0, 1 or 2.
    constexpr int position() const { return tag() - 1; }
    // The localized title: "All", "In Progress" or "Completed".
    QString title() const;

private:
    Value m_value;
};
