/*
 * Builds the dial's texts from localized patterns, the calendar and the duration formatter. Texts
 * that depend on the present read now() when called, so a caller has to ask again as time passes.
 * The formatter may return nothing, and each use has its own way out: the part is dropped or a
 * fallback word takes its place.
 */
#include "editors/DayDialTexts.h"

#include "editors/DayDialAngles.h"
#include "platform/DistantDateFormatter.h"
#include "platform/DurationFormatter.h"
#include "platform/Localization.h"
#include "platform/RunLoop.h"
#include "store/TavrinRun.h"

#include <QLocale>

namespace DayDialTexts {

QString mediumDate(Date date)
{
    return DistantDateFormatter::plainStringFromDate(
        date, DistantDateFormatter::Style::Medium, DistantDateFormatter::Style::None);
}

QString dayText(Date date)
{
    Calendar& calendar = Calendar::current();
    // Read once, so that both comparisons below use the same moment even when midnight passes
    // between them.
    const Date at = now();
    if (calendar.isSameDay(date, at))
        return localized("Today", "The day dial shows today");
    // The calendar steps back one day instead of 86400 s being subtracted, since a day can have 23
    // or 25 hours.
    if (calendar.isSameDay(date, calendar.addingDays(at, -1)))
        return localized("Yesterday", "The day dial shows yesterday");
    return mediumDate(date);
}

QString editSessionsTitle(Date date)
{
    return formatted(
        localized("%@ - Edit sessions", "Session editor title with date"), { dayText(date) });
}

std::optional<QString> runningLabelText(const RunGroup& fat)
{
    const auto run = fat.runningRun();
    if (!run)
        return std::nullopt;
    return formatted(localized("A %@ session is running", "One running"),
        { QLocale().toLower(localizedName(run->mode())) });
}

QString sliceToolTip(const QString& name, const TavrinRun& run, Date dayStart)
{
    QString text = name;
    if (const QString description = run.runDescription().value_or(QString());
        !description.isEmpty())
        text += QStringLiteral(" \u2018") + description + QStringLiteral("\u2019");
    text += QLatin1Char(' ') + run.localizedKind() + QLatin1Char('\n');
    const bool running = run.isRunning();
    // A running session's end lies in the distant future, so its length so far is counted from its
    // start to now, or is 0 without a start.
    const double duration
        = running ? (run.startDate() ? now() - *run.startDate() : 0.0) : run.duration();
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
    if (const auto written = formatter.stringFromTimeInterval(duration)) {
        text += QLatin1Char('(') + *written;
        if (running)
            text += localized(" and running…", "Running");
        text += QLatin1Char(')');
    }
    if (run.spansMoreThanOneDay()) {
        // A session from 23:30 to 00:30 reads "beyond" on the day it starts and "before" on the
        // next, because only the start is compared with the shown day.
        const QString side = run.startsBeforeDay(dayStart)
            ? localized("before", "A session that began before the shown day's midnight")
            : localized("beyond", "A session that goes on after the shown day's midnight");
        text += formatted(localized("\nℹ️ goes %@ midnight", "Rambling String"), { side });
    }
    return text;
}

std::optional<QString> emptyDialToolTip(Date dayStart, std::optional<Mode> mode, double degrees)
{
    // 90 degrees is a quarter of the turn and gives 21600 s. The time in the text is written from
    // these seconds, which follow the dial's scale from dayStart, not from a calendar reading.
    const double seconds = degrees / DayDialAngles::turn * RunGroup::windowLength;
    if (dayStart + seconds >= now())
        return std::nullopt;
    const QString kind = mode ? QLocale().toLower(localizedName(*mode))
                              : localized("session", "Kind word of a group of every kind");
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Positional);
    const QString time = formatter.stringFromTimeInterval(seconds).value_or(
        localized("pointed time", "A moment of the day dial"));
    return formatted(
        localized("Left click to add %@ at %@", "Left click to add %@ at %@"), { kind, time });
}

QString addSessionItemTitle(Mode mode)
{
    return formatted(localized("Add %@ Session", "Add %@ Session"), { localizedName(mode) });
}

} // namespace DayDialTexts

QString navigationItemTitle(const RunGroup& group)
{
    QString title = DayDialTexts::mediumDate(group.date());
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
    if (const auto duration = formatter.stringFromTimeInterval(group.duration()))
        title += QStringLiteral(" (") + *duration + QLatin1Char(')');
    return title;
}

std::vector<NavigationItem> navigationItems(
    const RunGroupList& groups, std::optional<int> selection, NavigationDirection direction)
{
    std::vector<NavigationItem> items;
    if (!selection)
        return items;
    // With five groups and selection 2, back yields 1 then 0 and forward 3 then 4. The loop tests
    // its bounds before the first item, so back from 0 gives an empty list. Each item keeps its
    // index in the groups, not its place in the menu.
    const int step = direction == NavigationDirection::back ? -1 : 1;
    for (int i = *selection + step; i >= 0 && i < int(groups.size()); i += step)
        items.push_back({ i, navigationItemTitle(*groups[std::size_t(i)]) });
    return items;
}
