#pragma once

#include "platform/DurationFormatter.h"

#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

class RunGroup;

// Which total of the shown day the day dial's Totals pop-up shows: of the edited task (the
// selected group) or of every task (the whole day), counting all sessions, work only or breaks
// only. Each value has a duration formatter of its own.
class RunSliceTotal {
public:
    enum class Task { Current = 0, All = 1 };
    enum class Activity { All = 0, Work = 1, Break = 2 };

    // The cases of the raw values; none for any other.
    static std::optional<Task> taskFromRawValue(int raw);
    static std::optional<Activity> activityFromRawValue(int raw);

    // The pop-up's first choice: the edited task's work.
    RunSliceTotal();
    RunSliceTotal(Task task, Activity currentActivity, Activity allActivity);
    // A value with both activities `activity`, the only kind the dial makes.
    RunSliceTotal(Task task, Activity activity);

    Task task() const { return m_task; }
    Activity currentActivity() const { return m_currentActivity; }
    Activity allActivity() const { return m_allActivity; }
    // The activity counted for the value's task.
    Activity activity() const
    {
        return m_task == Task::Current ? m_currentActivity : m_allActivity;
    }
    DurationFormatter& formatter() const { return m_formatter; }

    // Seconds: the selected group's (Current) or the whole day's (All) sessions of the activity,
    // each counted once for its part inside the day (a running one up to now), rounded up to
    // whole seconds.
    double value(const RunGroup& selected, const RunGroup& fat) const;
    // The item's label, trailing blank included ("Worked on this task: ").
    QString label() const;
    // The label and the value as the formatter writes it ("--" when it writes nothing).
    QString itemText(const RunGroup& selected, const RunGroup& fat) const;

    // The same choice (the formatters do not count).
    bool operator==(const RunSliceTotal& other) const
    {
        return m_task == other.m_task && m_currentActivity == other.m_currentActivity
            && m_allActivity == other.m_allActivity;
    }

private:
    Task m_task;
    Activity m_currentActivity;
    Activity m_allActivity;
    mutable DurationFormatter m_formatter;
};

// Abbreviated units; zero shows the localized "none", -1 the localized "one running…".
DurationFormatter makeTotalsFormatter();

// The items of the "Totals" menu in order: the three of the edited task (all, work, breaks)
// and, when the selected group holds fewer runs than the whole day, a separator (none) and the
// three of every task.
std::vector<std::optional<RunSliceTotal>> totalsMenuItems(
    const RunGroup& selected, const RunGroup& fat);

// The total chosen when the menu is made: the edited task's sessions of the group's kind (all
// of them for a group of both kinds).
RunSliceTotal defaultTotal(const RunGroup& selected);

Q_DECLARE_METATYPE(RunSliceTotal)
