/*
 * Turns a number of seconds into calendar parts and writes each part in words.
 * stringFromTimeInterval() places both ends of the span on the local calendar, reduces them to a
 * first and a last date, and then moves a cursor from the first towards the last, taking out
 * years, months, weeks and days in that order. Each non-zero part goes through unitText(), which
 * gets its number from spelledNumber() and so from the English or Italian speller. The spellers
 * work on groups below a thousand or a million and rely on spelledNumber() to keep the input in
 * range.
 */
#include "kit/SpelledOutDurationFormatter.h"

#include "platform/Localization.h"

#include <QDate>
#include <QStringList>

#include <array>
#include <cmath>
#include <vector>

namespace {
// Upper limit of the spellers: below it a count of billions stays under 1000, which is what the
// helpers for one group can index.
constexpr qint64 trillion = 1'000'000'000'000;
// The span of a clock's day, for what is left below a calendar day.
constexpr double secondsPerDayOfClock = 86400;

// ---- English ----

const std::array<const char*, 20> englishSmall = { "zero", "one", "two", "three", "four", "five",
    "six", "seven", "eight", "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen",
    "sixteen", "seventeen", "eighteen", "nineteen" };
const std::array<const char*, 10> englishTens
    = { "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety" };

// Takes 0 to 999: 342 gives "three hundred forty-two" and 300 stops after "three hundred". Zero
// gives "zero", so callers that join groups must leave out empty ones themselves.
QString englishBelowThousand(int n)
{
    QString text;
    if (n >= 100) {
        text = QString::fromLatin1(englishSmall[n / 100]) + QStringLiteral(" hundred");
        n %= 100;
        if (n == 0)
            return text;
        text += QLatin1Char(' ');
    }
    if (n < 20)
        return text + QString::fromLatin1(englishSmall[n]);
    text += QString::fromLatin1(englishTens[n / 10]);
    if (n % 10)
        text += QLatin1Char('-') + QString::fromLatin1(englishSmall[n % 10]);
    return text;
}

// Splits off billions, millions and thousands in turn, then spells the remainder: 21,005 gives
// "twenty-one thousand five". A remainder of 0 adds nothing, so 1,000,000 is just "one million".
QString english(qint64 n)
{
    if (n < 1000)
        return englishBelowThousand(int(n));
    struct Scale {
        qint64 size;
        const char* name;
    };
    static const std::array<Scale, 3> scales
        = { { { 1'000'000'000, "billion" }, { 1'000'000, "million" }, { 1000, "thousand" } } };
    QStringList parts;
    for (const Scale& scale : scales) {
        if (n >= scale.size) {
            parts << englishBelowThousand(int(n / scale.size)) + QLatin1Char(' ')
                    + QString::fromLatin1(scale.name);
            n %= scale.size;
        }
    }
    if (n)
        parts << englishBelowThousand(int(n));
    return parts.join(QLatin1Char(' '));
}

// ---- Italian ----

const std::array<const char*, 20> italianSmall = { "zero", "uno", "due", "tre", "quattro", "cinque",
    "sei", "sette", "otto", "nove", "dieci", "undici", "dodici", "tredici", "quattordici",
    "quindici", "sedici", "diciassette", "diciotto", "diciannove" };
const std::array<const char*, 10> italianTens = { "", "", "venti", "trenta", "quaranta",
    "cinquanta", "sessanta", "settanta", "ottanta", "novanta" };

// 1 to 99; the tens lose their last vowel before uno and otto (ventuno, trentotto).
QString italianBelowHundred(int n)
{
    if (n < 20)
        return QString::fromLatin1(italianSmall[n]);
    QString tens = QString::fromLatin1(italianTens[n / 10]);
    const int unit = n % 10;
    if (unit == 0)
        return tens;
    if (unit == 1 || unit == 8)
        tens.chop(1);
    return tens + QString::fromLatin1(italianSmall[unit]);
}

// 1 to 999, written as one word; cento keeps its o except before otto and ottanta.
QString italianBelowThousand(int n)
{
    const int hundreds = n / 100;
    const int rest = n % 100;
    QString text;
    // One hundred is plain "cento" without a leading "uno"; 200 is "duecento".
    if (hundreds)
        text = (hundreds == 1 ? QString() : QString::fromLatin1(italianSmall[hundreds]))
            + QStringLiteral("cento");
    if (rest == 0)
        return text;
    // Drops the o for 8 and for 80 to 89, so 108 becomes "centotto" and 180 "centottanta".
    if (hundreds && (rest == 8 || rest / 10 == 8))
        text.chop(1);
    return text + italianBelowHundred(rest);
}

// Below a million: one word (duemilatrecento).
QString italianBelowMillion(int n)
{
    // 1000 is "mille", but from 2000 on the count is followed by "mila". Zero gives an empty text,
    // which is why italian() handles zero before it gets here.
    const int thousands = n / 1000;
    const int rest = n % 1000;
    QString text;
    if (thousands == 1)
        text = QStringLiteral("mille");
    else if (thousands)
        text = italianBelowThousand(thousands) + QStringLiteral("mila");
    if (rest)
        text += italianBelowThousand(rest);
    return text;
}

// Millions and billions stay separate words with a singular of their own, while everything below a
// million is one word: 2,001,500 gives "due milioni millecinquecento".
QString italian(qint64 n)
{
    if (n == 0)
        return QStringLiteral("zero");
    QStringList parts;
    struct Scale {
        qint64 size;
        const char* one;
        const char* many;
    };
    static const std::array<Scale, 2> scales = { { { 1'000'000'000, "un miliardo", "miliardi" },
        { 1'000'000, "un milione", "milioni" } } };
    for (const Scale& scale : scales) {
        const qint64 count = n / scale.size;
        if (count == 1)
            parts << QString::fromLatin1(scale.one);
        else if (count)
            parts << italianBelowMillion(int(count)) + QLatin1Char(' ')
                    + QString::fromLatin1(scale.many);
        n %= scale.size;
    }
    if (n)
        parts << italianBelowMillion(int(n));
    QString text = parts.join(QLatin1Char(' '));
    // A compound that ends in tre takes the accent (ventitré, centotré); tre alone does not.
    if (text.endsWith(QStringLiteral("tre")) && text != QStringLiteral("tre"))
        text = text.chopped(3) + QStringLiteral("tré");
    return text;
}

// ---- Units ----

struct Part {
    qint64 count;
    SpelledOutDurationFormatter::Unit unit;
};

// Zero takes the plural form as well, which gives the text for a length whose parts are all zero.
QString unitText(SpelledOutDurationFormatter::Unit unit, qint64 count)
{
    using F = SpelledOutDurationFormatter;
    // One of a unit is a phrase of its own: Italian chooses the article by the word (un anno,
    // una settimana).
    if (count == 1) {
        switch (unit) {
        case F::Year:
            return localized("durationSpelledOutYear", "Duration in words: exactly one year");
        case F::Month:
            return localized("durationSpelledOutMonth", "Duration in words: exactly one month");
        case F::Week:
            return localized("durationSpelledOutWeek", "Duration in words: exactly one week");
        case F::Day:
            return localized("durationSpelledOutDay", "Duration in words: exactly one day");
        }
    }
    QString format;
    switch (unit) {
    case F::Year:
        format = localized("durationSpelledOutYears", "Duration in words: years, as in two years");
        break;
    case F::Month:
        format
            = localized("durationSpelledOutMonths", "Duration in words: months, as in two months");
        break;
    case F::Week:
        format = localized("durationSpelledOutWeeks", "Duration in words: weeks, as in two weeks");
        break;
    case F::Day:
        format = localized("durationSpelledOutDays", "Duration in words: days, as in two days");
        break;
    }
    return formatted(
        format, { SpelledOutDurationFormatter::spelledNumber(count, Localization::language()) });
}
} // namespace

QString SpelledOutDurationFormatter::spelledNumber(qint64 number, const QString& language)
{
    // The range check also protects the spellers, which index their word tables with the digits
    // and narrow the groups to int.
    if (number < 0 || number >= trillion)
        return QString::number(number);
    return language == QLatin1String("it") ? italian(number) : english(number);
}

std::optional<QString> SpelledOutDurationFormatter::stringFromTimeInterval(
    double seconds, Date reference) const
{
    // NaN and infinity are turned away before any calendar arithmetic; the validity check below
    // covers dates the calendar cannot represent.
    if (!std::isfinite(seconds) || seconds < 0 || !std::isfinite(reference))
        return std::nullopt;
    Calendar& calendar = Calendar::current();
    const QDateTime from = calendar.localDateTime(reference);
    const QDateTime to = calendar.localDateTime(reference + seconds);
    if (!from.isValid() || !to.isValid())
        return std::nullopt;

    // Whole calendar days, then what is left of the clock's time rounded to the nearest day.
    const QDate first = from.date();
    // Compares clock times, not elapsed seconds, so noon to noon is one day even when the clocks
    // change between. From 22:00 on the 1st to 03:00 on the 3rd there are 2 date steps and -19
    // hours; borrowing a day makes that 1 day and 5 hours.
    qint64 days = first.daysTo(to.date());
    double left = (to.time().msecsSinceStartOfDay() - from.time().msecsSinceStartOfDay()) / 1000.0;
    if (left < 0) {
        --days;
        left += secondsPerDayOfClock;
    }
    // Exactly twelve hours rounds up, so the 5 hours of that example are dropped and 12 would have
    // made it 2 days.
    if (left >= secondsPerDayOfClock / 2)
        ++days;
    const QDate last = first.addDays(days);

    // Falls back to days if no known unit bit is set, so at least one part is always added and
    // parts.back() below is valid.
    const Units units = m_units & (Year | Month | Week | Day) ? m_units : Day;
    std::vector<Part> parts;
    QDate cursor = first;
    // The difference of the year numbers can be one too many, so it is lowered until the cursor no
    // longer passes the last date. From 2023-11-15 to 2025-03-01 it starts at 2, which would reach
    // 2025-11-15, and settles on 1.
    if (units & Year) {
        int years = last.year() - cursor.year();
        while (years > 0 && cursor.addYears(years) > last)
            --years;
        parts.push_back({ years, Year });
        cursor = cursor.addYears(years);
    }
    // Continues from the moved cursor: 2024-11-15 to 2025-03-01 starts at 4 months and settles on
    // 3, which leaves the cursor at 2025-02-15. QDate ends a month early where the day does not
    // exist, so January 31 to February 28 counts as a full month.
    if (units & Month) {
        int months = (last.year() - cursor.year()) * 12 + last.month() - cursor.month();
        while (months > 0 && cursor.addMonths(months) > last)
            --months;
        parts.push_back({ months, Month });
        cursor = cursor.addMonths(months);
    }
    // The 14 days left in that example become two weeks and zero days. What remains below the
    // smallest allowed unit is dropped: with weeks alone, ten days read as one week.
    qint64 rest = cursor.daysTo(last);
    if (units & Week) {
        parts.push_back({ rest / 7, Week });
        rest %= 7;
    }
    if (units & Day)
        parts.push_back({ rest, Day });

    QStringList texts;
    for (const Part& part : parts) {
        if (part.count)
            texts << unitText(part.unit, part.count);
    }
    // Parts were added from the largest unit to the smallest, so the last one is the smallest
    // allowed.
    if (texts.isEmpty())
        return unitText(parts.back().unit, 0);
    return texts.join(localized("durationListSeparator", "Between the parts of a duration"));
}
