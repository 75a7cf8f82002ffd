#pragma once

#include "platform/Time.h"
#include "store/RunGroup.h"

#include <QString>

#include <optional>
#include <vector>

// The words of the day dial: the name of the shown day, the header, the running-session label
// and the items of the groups navigator's menus. All follow the clock (now()) and the current
// calendar.
namespace DayDialTexts {
// The localized "Today" or "Yesterday", else the date in the medium style.
QString dayText(Date date);
// The date in the medium style, without time.
QString mediumDate(Date date);
// "%@ - Edit sessions" with the day text.
QString editSessionsTitle(Date date);
// "A %@ session is running" with the lower-cased kind of the day's first running session (any
// task), or none when no session runs.
std::optional<QString> runningLabelText(const RunGroup& fat);
// The hover text of a session's slice: the slice's name (the task's), the session's
// description in single quotes, its kind, then on a new line its duration in parentheses
// ("and running…" while it runs), and for a session over midnight whether it goes beyond or
// before the midnight of the shown day (`dayStart`).
QString sliceToolTip(const QString& name, const TavrinRun& run, Date dayStart);
// The hover text of the empty ring at `degrees`: "Left click to add <kind> at <time>" for a
// moment before now; none from now on. The kind is the group's (lower case), else "session".
std::optional<QString> emptyDialToolTip(Date dayStart, std::optional<Mode> mode, double degrees);
// "Add %@ Session" with the kind's name.
QString addSessionItemTitle(Mode mode);
} // namespace DayDialTexts

// The menus of the groups navigator: back lists the days before the shown one, forward those
// after it, nearest first.
enum class NavigationDirection { back = 0, forward = 1 };

struct NavigationItem {
    int groupIndex = 0;
    // The day as a medium date and its total in parentheses: "18 Dec 2026 (2h 5min)".
    QString title;
};

std::vector<NavigationItem> navigationItems(
    const RunGroupList& groups, std::optional<int> selection, NavigationDirection direction);
// The title of the item of `group`; without a duration text, the date alone.
QString navigationItemTitle(const RunGroup& group);
