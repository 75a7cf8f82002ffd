/*
 * Computes and words the totals of the day dial's pop-up. A total pairs a task scope with an
 * activity: the scope picks the selected group or the whole day's group, the activity filters its
 * sessions, and itemText() joins the label to the formatted duration. The value is worked out from
 * the groups passed in at each call, so the same total can be asked again after the sessions
 * change. totalsMenuItems() and defaultTotal() derive the choices and the starting one from the
 * groups.
 */
#include "editors/RunSliceTotal.h"

#include "platform/Localization.h"
#include "store/RunGroup.h"
#include "store/TavrinRun.h"

// The range is narrower than the activities': 2 gives nullopt here but is accepted by
// activityFromRawValue().
std::optional<RunSliceTotal::Task> RunSliceTotal::taskFromRawValue(int raw)
{
    if (raw == 0 || raw == 1)
        return Task(raw);
    return std::nullopt;
}

std::optional<RunSliceTotal::Activity> RunSliceTotal::activityFromRawValue(int raw)
{
    if (raw >= 0 && raw <= 2)
        return Activity(raw);
    return std::nullopt;
}

RunSliceTotal::RunSliceTotal()
    : RunSliceTotal(Task::Current, Activity::Work)
{
}

RunSliceTotal::RunSliceTotal(Task task, Activity currentActivity, Activity allActivity)
    : m_task(task)
    , m_currentActivity(currentActivity)
    , m_allActivity(allActivity)
    , m_formatter(makeTotalsFormatter())
{
}

RunSliceTotal::RunSliceTotal(Task task, Activity activity)
    : RunSliceTotal(task, activity, activity)
{
}

double RunSliceTotal::value(const RunGroup& selected, const RunGroup& fat) const
{
    const RunGroup& group = m_task == Task::Current ? selected : fat;
    const Activity counted = activity();
    if (counted == Activity::All)
        return group.duration();
    const Mode kind = counted == Activity::Break ? Mode::Break : Mode::Work;
    RunList runs;
    for (const auto& run : group.runList())
        if (run->mode() == kind)
            runs.push_back(run);
    // The filtered sessions go into a temporary group with the same date, task and mode, so
    // duration() counts them by the same rules as the unfiltered total above.
    return RunGroup(group.date(), std::move(runs), group.task(), group.mode()).duration();
}

QString RunSliceTotal::label() const
{
    const bool all = m_task == Task::All;
    switch (activity()) {
    case Activity::All:
        return all ? localized("Day activity on this task plus other tasks: ", "Every Task Item")
                   : localized("Day activity on this task: ", "This Task Item");
    case Activity::Work:
        return all ? localized("Worked on this task plus other tasks: ", "Every Task Work Item")
                   : localized("Worked on this task: ", "This Task Work Item");
    case Activity::Break:
        return all ? localized("Breaks on this task plus other tasks: ", "Every Task Break Item")
                   : localized("Breaks on this task: ", "This Task Break Item");
    }
    return {};
}

QString RunSliceTotal::itemText(const RunGroup& selected, const RunGroup& fat) const
{
    return label()
        + m_formatter.stringFromTimeInterval(value(selected, fat)).value_or(QStringLiteral("--"));
}

DurationFormatter makeTotalsFormatter()
{
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
    formatter.setZeroPlaceHolder(localized("none", "No time in a total"));
    formatter.setMinusOnePlaceholder(localized("one running…", "A total of a running session"));
    return formatter;
}

std::vector<std::optional<RunSliceTotal>> totalsMenuItems(
    const RunGroup& selected, const RunGroup& fat)
{
    using Task = RunSliceTotal::Task;
    using Activity = RunSliceTotal::Activity;
    std::vector<std::optional<RunSliceTotal>> items;
    for (const Activity activity : { Activity::All, Activity::Work, Activity::Break })
        items.emplace_back(RunSliceTotal(Task::Current, activity));
    // The other-tasks half is offered when the day holds more sessions than the selected group: 3
    // of 5 gives seven entries, separator included, 3 of 3 gives three. Only the counts are
    // compared, so this relies on the selected sessions being among the day's.
    if (selected.runList().size() < fat.runList().size()) {
        items.emplace_back(std::nullopt);
        for (const Activity activity : { Activity::All, Activity::Work, Activity::Break })
            items.emplace_back(RunSliceTotal(Task::All, activity));
    }
    return items;
}

RunSliceTotal defaultTotal(const RunGroup& selected)
{
    using Activity = RunSliceTotal::Activity;
    // A group without a mode starts on every activity, otherwise on its own kind. The scope is
    // Current either way, so the default is in the menu even when the other-tasks half is left
    // out.
    if (!selected.mode())
        return RunSliceTotal(RunSliceTotal::Task::Current, Activity::All);
    return RunSliceTotal(RunSliceTotal::Task::Current,
        *selected.mode() == Mode::Break ? Activity::Break : Activity::Work);
}
