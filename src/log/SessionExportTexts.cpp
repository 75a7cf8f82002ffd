/*
 * Makes the date, duration and label texts that the exports share. date() and duration() are
 * members because they remember earlier results, so one object should be passed through a whole
 * export; the other texts are static and keep nothing. The remembered texts are not renewed if the
 * locale or time zone changes.
 */
#include "log/SessionExportTexts.h"

#include "platform/DistantDateFormatter.h"
#include "platform/Localization.h"

SessionExportTexts::SessionExportTexts()
    : m_durations(DurationFormatter::UnitsStyle::Abbreviated)
{
}

QString SessionExportTexts::date(Date date)
{
    // The calendar day's bounds are cheaper to test than the date is to format.
    if (!(date >= m_dayStart && date < m_dayEnd)) {
        // Both bounds start at 0, an empty interval, so the first call gets here whatever its
        // date. The end is exclusive: midnight belongs to the day it begins.
        m_dayText = DistantDateFormatter::plainStringFromDate(
            date, DistantDateFormatter::Style::Full, DistantDateFormatter::Style::None);
        const DateInterval day = Calendar::current().dayInterval(date);
        m_dayStart = day.start;
        m_dayEnd = day.end;
    }
    return m_dayText;
}

QString SessionExportTexts::duration(double seconds)
{
    // Keys match by exact value, so 1500 and 1500.4 seconds have separate entries even if their
    // texts are equal.
    const auto found = m_durationTexts.constFind(seconds);
    if (found != m_durationTexts.cend())
        return *found;
    const QString text = m_durations.stringFromTimeInterval(seconds).value_or(QString());
    m_durationTexts.insert(seconds, text);
    return text;
}

QString SessionExportTexts::dateAndTime(Date date)
{
    return DistantDateFormatter::plainStringFromDate(
        date, DistantDateFormatter::Style::Full, DistantDateFormatter::Style::Medium);
}

QString SessionExportTexts::totalLabel(std::optional<Mode> filteredMode)
{
    if (!filteredMode)
        return localized("Total time", "Sessions export: the total of every session");
    // Only breaks are tested for; any other mode gets the label for work.
    if (*filteredMode == Mode::Break)
        return localized("Break time", "Sessions export: the total of the breaks");
    return localized("Worked time", "Sessions export: the total of the work sessions");
}

QString SessionExportTexts::dateRangeDescription(
    const std::optional<QString>& dateRangeText, Date now)
{
    // A range text that is present but empty is returned as it is; only a missing one falls back
    // to the date.
    if (dateRangeText)
        return *dateRangeText;
    return DistantDateFormatter::plainStringFromDate(
        now, DistantDateFormatter::Style::Full, DistantDateFormatter::Style::None);
}

QString SessionExportTexts::proposedFileName(const QString& base, const QString& extension)
{
    QString name = base;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(u'\0'), QLatin1Char('_'));
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    // Dots go after the slashes are replaced: "../a" becomes ".._a" and then "_a". The emptiness
    // test follows, so a name made only of dots also gets the default title.
    name.remove(0, dots);
    if (name.isEmpty())
        name = localized("Task Sessions", "Sessions export: title of the exported sessions");
    return name + QLatin1Char('.') + extension;
}
