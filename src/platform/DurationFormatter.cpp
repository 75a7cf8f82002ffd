/*
 * Formats a duration in two stages. stringFromTimeInterval() handles zero and the -1 mark, chooses
 * the units by size and stores them in m_units; formattedString() then splits the seconds into
 * those units and words them in the set style. Because the choice is stored, a later direct call
 * of formattedString() uses the units of the last duration unless setAllowedUnits() comes in
 * between.
 */
#include "platform/DurationFormatter.h"

#include "platform/AttributeType.h"
#include "platform/Localization.h"

#include <cmath>
#include <vector>

namespace {
// Beyond this a double no longer holds every whole second.
constexpr double kLargest = 9007199254740992.0;

// One non-zero part of a duration, or the single zero part when nothing else is left.
struct Component {
    qint64 value;
    DurationFormatter::Unit unit;
};

// Only the Full style has separate texts for one and for many; the others use one text per unit
// for every count.
QString unitText(DurationFormatter::UnitsStyle style, DurationFormatter::Unit unit, qint64 value)
{
    using S = DurationFormatter::UnitsStyle;
    const bool one = value == 1;
    const char* key = nullptr;
    const char* comment = nullptr;
    switch (style) {
    case S::Abbreviated:
    case S::Positional:
        key = unit == DurationFormatter::Hour   ? "durationAbbreviatedHours"
            : unit == DurationFormatter::Minute ? "durationAbbreviatedMinutes"
                                                : "durationAbbreviatedSeconds";
        comment = "Abbreviated duration unit";
        break;
    case S::Short:
        key = unit == DurationFormatter::Hour   ? "durationShortHours"
            : unit == DurationFormatter::Minute ? "durationShortMinutes"
                                                : "durationShortSeconds";
        comment = "Short duration unit";
        break;
    case S::Brief:
        key = unit == DurationFormatter::Hour   ? "durationBriefHours"
            : unit == DurationFormatter::Minute ? "durationBriefMinutes"
                                                : "durationBriefSeconds";
        comment = "Brief duration unit";
        break;
    case S::Full:
        if (unit == DurationFormatter::Hour)
            key = one ? "durationFullHour" : "durationFullHours";
        else if (unit == DurationFormatter::Minute)
            key = one ? "durationFullMinute" : "durationFullMinutes";
        else
            key = one ? "durationFullSecond" : "durationFullSeconds";
        comment = "Duration unit spelled out";
        break;
    }
    return formatted(localized(key, comment), { QVariant::fromValue(value) });
}

QString separator(DurationFormatter::UnitsStyle style)
{
    using S = DurationFormatter::UnitsStyle;
    return style == S::Short || style == S::Full
        ? localized("durationListSeparator", "Between the parts of a duration")
        : QStringLiteral(" ");
}
} // namespace

std::optional<QString> DurationFormatter::stringFromTimeInterval(double seconds)
{
    // 5400 s selects hours and minutes, 1500 s minutes alone. Leftover seconds are therefore
    // dropped from 60 s up.
    if (seconds >= 3600) {
        m_units = Hour | Minute;
        return formattedString(seconds);
    }
    if (seconds >= 60) {
        m_units = Minute;
        return formattedString(seconds);
    }
    // Only an exact zero gets the zero texts: 0.4 goes on to the seconds and is shown as a zero
    // count of them. m_units is left as it was.
    if (seconds == 0) {
        // Hiding gives an empty string, not nullopt, so a caller can tell it from a duration that
        // has no text.
        if (m_hideZeroValue)
            return QString();
        if (m_zeroPlaceHolder)
            return *m_zeroPlaceHolder;
        return localized("0 min", "Zero minutes duration");
    }
    // Between 0 and 60, negative, or not a number.
    m_units = Second;
    // Without a placeholder -1 is formatted as an ordinary negative duration. Negative values are
    // counted in seconds whatever their size, so -7200 is not split into hours.
    if (seconds == -1 && m_minusOnePlaceholder)
        return *m_minusOnePlaceholder;
    return formattedString(seconds);
}

std::optional<QString> DurationFormatter::stringForObjectValue(const QVariant& value)
{
    // Not a number (a numeric string included): nothing to format.
    if (!isNumberValue(value))
        return std::nullopt;
    return stringFromTimeInterval(value.toDouble());
}

std::optional<QString> DurationFormatter::formattedString(double seconds) const
{
    // Must come before the cast below, which is undefined for NaN and for values that qint64
    // cannot hold.
    if (!std::isfinite(seconds) || std::abs(seconds) > kLargest)
        return std::nullopt;
    // With no unit allowed, seconds are used, so there is always one to show.
    const Units units = m_units ? m_units : Second;
    qint64 rest = static_cast<qint64>(std::trunc(std::abs(seconds)));
    // The sign is kept apart from the amount and dropped when nothing remains: -0.5 truncates to 0
    // and shows no minus.
    const bool negative = seconds < 0 && rest > 0;
    const QString sign = negative ? QStringLiteral("-") : QString();

    // The largest allowed unit takes all above it; units not allowed are truncated away.
    qint64 hours = 0, minutes = 0, secs = 0;
    // The order from large to small matters, as each step leaves its remainder to the next. 3725 s
    // in hours and minutes gives 1 and 2 and drops 5 s; in minutes alone it gives 62.
    if (units & Hour) {
        hours = rest / 3600;
        rest %= 3600;
    }
    if (units & Minute) {
        minutes = rest / 60;
        rest %= 60;
    }
    if (units & Second)
        secs = rest;

    if (m_style == UnitsStyle::Positional) {
        const auto two
            = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        // Minutes and seconds that are not allowed are still 0 here, so 3725 s in hours and
        // minutes reads "1:02:00".
        if (units & Hour)
            return sign + QString::number(hours) + QLatin1Char(':') + two(minutes)
                + QLatin1Char(':') + two(secs);
        if (!(units & Minute)) {
            // Seconds alone still read as m:ss.
            minutes = secs / 60;
            // 75 s becomes 1 and 15 and reads "1:15".
            secs %= 60;
        }
        return sign + QString::number(minutes) + QLatin1Char(':') + two(secs);
    }

    std::vector<Component> parts;
    // Zero parts are left out: 7200 s gives just the hours.
    if ((units & Hour) && hours)
        parts.push_back({ hours, Hour });
    if ((units & Minute) && minutes)
        parts.push_back({ minutes, Minute });
    if ((units & Second) && secs)
        parts.push_back({ secs, Second });
    // For example 45 s with minutes alone allowed, which shows zero minutes.
    if (parts.empty()) {
        // Everything rounded away: zero in the smallest allowed unit.
        const Unit smallest = (units & Second) ? Second : (units & Minute) ? Minute : Hour;
        parts.push_back({ 0, smallest });
    }
    // The minus stands once, before the first part, and holds for the whole duration.
    QString text = sign;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            text += separator(m_style);
        text += unitText(m_style, parts[i].unit, parts[i].value);
    }
    return text;
}
