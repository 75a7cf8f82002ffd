/*
 * Converts a date-range choice between its stored tag, its actual interval and its title. Presets
 * hold no dates: their intervals are worked out from the calendar and a given moment, while a
 * custom range carries its own. Restoring a choice without a tag compares its interval with those
 * the presets have right now.
 */
#include "log/PresetRange.h"

#include "kit/KitHelpers.h"
#include "kit/SpelledOutDurationFormatter.h"
#include "platform/Localization.h"
#include "platform/RunLoop.h"

#include <array>
#include <cmath>

PresetRange PresetRange::custom(DateInterval interval)
{
    PresetRange range(Case::custom);
    range.m_interval = interval;
    return range;
}

// Spelled out because tags differ from the enum's order: `custom` is declared first but has tag 5.
int PresetRange::tag() const
{
    switch (m_case) {
    case Case::custom:
        return customTag;
    case Case::clear:
        return 0;
    case Case::today:
        return 1;
    case Case::lastWeek:
        return 2;
    case Case::lastMonth:
        return 3;
    case Case::lastYear:
        return 4;
    }
    return 0;
}

PresetRange::RawValue PresetRange::rawValue() const
{
    return { tag(), m_case == Case::custom ? m_interval : std::nullopt };
}

std::optional<PresetRange> PresetRange::fromRawValue(const RawValue& raw)
{
    // Safe to keep between calls, since the presets store only their case. `clear` is left out,
    // having no interval to match.
    static const std::array<PresetRange, 4> presets
        = { today(), lastWeek(), lastMonth(), lastYear() };
    switch (raw.tag) {
    case 0:
        return clear();
    case 1:
    case 2:
    case 3:
    case 4:
        // Tag 1 is the first element, so tag 2 gives presets[1], the last week.
        return presets[raw.tag - 1];
    case customTag:
        return custom(raw.interval.value_or(todayInterval(now())));
    case noTag: {
        if (!raw.interval)
            return clear();
        // One moment serves all four comparisons, so midnight cannot fall between them.
        const Date at = now();
        for (const PresetRange& preset : presets) {
            // Both ends must match exactly. A stored last week no longer matches the next day and
            // comes back as custom.
            if (preset.interval(at) == raw.interval)
                return preset;
        }
        return custom(*raw.interval);
    }
    default:
        return std::nullopt;
    }
}

DateInterval PresetRange::todayInterval(Date now)
{
    Calendar& calendar = Calendar::current();
    return DateInterval(calendar.startOfDay(now), startOfNextDay(now));
}

std::optional<DateInterval> PresetRange::interval() const
{
    return interval(now());
}

std::optional<DateInterval> PresetRange::interval(Date now) const
{
    Calendar& calendar = Calendar::current();
    // Shared by the last week, month and year. At 15:00 on 10 March the last week runs from 3
    // March 0:00 to 10 March 0:00.
    const auto endingToday = [&](Date start, double fallbackSeconds) {
        const Date startOfToday = calendar.startOfDay(now);
        // A start that is not finite means the calendar gave no date; the fixed number of seconds
        // is then counted back from `now`, not from the start of today.
        if (!std::isfinite(start))
            start = now - fallbackSeconds;
        return DateInterval(start, startOfToday);
    };
    switch (m_case) {
    case Case::clear:
        return std::nullopt;
    case Case::custom:
        return m_interval;
    case Case::today:
        return todayInterval(now);
    case Case::lastWeek:
        return endingToday(calendar.addingDays(calendar.startOfDay(now), -7), 604800);
    case Case::lastMonth:
        return endingToday(calendar.addingMonths(calendar.startOfDay(now), -1), 2678400);
    case Case::lastYear:
        return endingToday(calendar.addingYears(calendar.startOfDay(now), -1), 31536000);
    }
    return std::nullopt;
}

QString PresetRange::correctedCustomTitle(QString text)
{
    // Must come before the general replacement, which would turn "uno settimana" into "un
    // settimana" and leave nothing to match here.
    if (text.contains(QStringLiteral("uno settimana")))
        text.replace(QStringLiteral("uno settimana"), QStringLiteral("una settimana"));
    // Works inside words too: "uno mese" becomes "un mese", and "ventuno giorni" becomes "ventun
    // giorni".
    if (text.contains(QStringLiteral("uno")))
        text.replace(QStringLiteral("uno"), QStringLiteral("un"));
    return text;
}

QString PresetRange::title() const
{
    switch (m_case) {
    case Case::custom: {
        SpelledOutDurationFormatter formatter;
        formatter.setAllowedUnits(SpelledOutDurationFormatter::Year
            | SpelledOutDurationFormatter::Month | SpelledOutDurationFormatter::Week
            | SpelledOutDurationFormatter::Day);
        // A missing interval falls back to a default one, so the formatter always has a span to
        // read.
        const DateInterval span = m_interval.value_or(DateInterval());
        return correctedCustomTitle(
            formatter.stringFromTimeInterval(span.duration(), span.start).value_or(QString()));
    }
    case Case::clear:
        return localized("Lifetime", "Lifetime");
    case Case::today:
        return localized("Today", "Today");
    case Case::lastWeek:
        return localized("Last Week", "Last Week");
    case Case::lastMonth:
        return localized("Last Month", "Last Month");
    case Case::lastYear:
        return localized("Last Year", "Last Year");
    }
    return {};
}
