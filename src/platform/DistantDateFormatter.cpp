/*
 * Turns dates into text by taking the locale's own format strings, cutting them down to the chosen
 * style and formatting the local date and time with them. stringForObjectValue() leads to
 * stringFromDate(), which tries the placeholders of the instance and then falls back on
 * plainStringFromDate(). The static localizedStringFromDate() takes the same last step but has
 * fixed words in place of placeholders.
 */
#include "platform/DistantDateFormatter.h"

#include <QRegularExpression>

namespace {
// The long date format without its weekday ("dddd, MMMM d, yyyy" -> "MMMM d, yyyy").
QString withoutWeekday(QString format)
{
    // Each pattern also takes the separators beside the weekday, so no stray comma stays behind:
    // "yyyy MMMM d, dddd" becomes "yyyy MMMM d". The third handles a weekday in the middle, where
    // the separator before it must stay.
    static const QRegularExpression leading(QStringLiteral("^\\s*dddd[\\s,،]*"));
    static const QRegularExpression trailing(QStringLiteral("[\\s,،]*dddd\\s*$"));
    static const QRegularExpression inner(QStringLiteral("dddd[\\s,،]*"));
    format.remove(leading);
    format.remove(trailing);
    format.remove(inner);
    return format.trimmed();
}

QString dateFormat(DistantDateFormatter::Style style, const QLocale& locale)
{
    using S = DistantDateFormatter::Style;
    switch (style) {
    case S::None:
        return {};
    case S::Short:
        return locale.dateFormat(QLocale::ShortFormat);
    case S::Medium: {
        QString f = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
        // Medium is the long format with a short month: "MMMM d, yyyy" becomes "MMM d, yyyy".
        return f.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    }
    case S::Long:
        return withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    case S::Full:
        return locale.dateFormat(QLocale::LongFormat);
    }
    return {};
}

QString timeFormat(DistantDateFormatter::Style style, const QLocale& locale)
{
    using S = DistantDateFormatter::Style;
    switch (style) {
    case S::None:
        return {};
    case S::Short:
        return locale.timeFormat(QLocale::ShortFormat);
    case S::Medium: {
        // The long format less its zone name.
        static const QRegularExpression zone(QStringLiteral("\\s*\\bt\\b\\s*"));
        QString f = locale.timeFormat(QLocale::LongFormat);
        // One blank replaces the zone, so that parts on both sides of it stay apart; trimming
        // removes it at an end: "h:mm:ss AP t" becomes "h:mm:ss AP".
        return f.replace(zone, QStringLiteral(" ")).trimmed();
    }
    case S::Long:
    case S::Full:
        return locale.timeFormat(QLocale::LongFormat);
    }
    return {};
}
} // namespace

QString DistantDateFormatter::plainStringFromDate(
    Date date, Style dateStyle, Style timeStyle, const QLocale& locale)
{
    const QDateTime local = Calendar::current().localDateTime(date);
    if (!local.isValid())
        return {};
    const QString d = dateFormat(dateStyle, locale);
    const QString t = timeFormat(timeStyle, locale);
    // An empty format stands for a part that is not wanted. With both empty the result is an empty
    // string, as for an invalid date.
    if (d.isEmpty() && t.isEmpty())
        return {};
    if (t.isEmpty())
        return locale.toString(local.date(), d);
    if (d.isEmpty())
        return locale.toString(local, t);
    // The comma between date and time is fixed and does not follow the locale.
    return locale.toString(local, d) + QStringLiteral(", ") + locale.toString(local, t);
}

QString DistantDateFormatter::localizedStringFromDate(Date date, Style dateStyle, Style timeStyle)
{
    if (date == Dates::distantPast)
        return QStringLiteral("long ago");
    if (date == Dates::distantFuture)
        return QStringLiteral("way ahead");
    // No locale is passed, so the default QLocale applies, not one set on an instance.
    return plainStringFromDate(date, dateStyle, timeStyle);
}

QString DistantDateFormatter::stringFromDate(Date date) const
{
    // The match is exact, and a distant date without a placeholder is formatted like an ordinary
    // one.
    if (date == Dates::distantPast && m_pastPlaceholder)
        return *m_pastPlaceholder;
    if (date == Dates::distantFuture && m_futurePlaceholder)
        return *m_futurePlaceholder;
    return plainStringFromDate(date, m_dateStyle, m_timeStyle, m_locale);
}

std::optional<QString> DistantDateFormatter::stringForObjectValue(const QVariant& value) const
{
    // The type must match exactly, since QVariant would also convert a date string.
    if (value.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime dateTime = value.toDateTime();
    if (!dateTime.isValid())
        return std::nullopt;
    return stringFromDate(Dates::fromDateTime(dateTime));
}
