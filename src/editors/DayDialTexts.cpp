#include "editors/DayDialTexts.h"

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
    const Date at = now();
    if (calendar.isSameDay(date, at))
        return localized("Today", "The day dial shows today");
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
    const int step = direction == NavigationDirection::back ? -1 : 1;
    for (int i = *selection + step; i >= 0 && i < int(groups.size()); i += step)
        items.push_back({ i, navigationItemTitle(*groups[std::size_t(i)]) });
    return items;
}
