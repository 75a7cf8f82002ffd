// Lengths of time in words, in English and Italian: the numbers, the calendar's parts counted
// from the reference moment, the rounding below a day and the days that the clocks change.
#include "kit/SpelledOutDurationFormatter.h"

#include "TestSupport.h"
#include "platform/Localization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {
using F = SpelledOutDurationFormatter;
// In seconds, and a double like the interval it feeds: day / 2 is 43200.0, the point where
// rounding turns.
constexpr double day = 86400;

// One number with its wording in both languages. The texts hold UTF-8, since Italian needs
// accents, so they must be read with fromUtf8 and not as Latin-1.
struct NumberCase {
    qint64 number;
    const char* english;
    const char* italian;
};

class SpelledNumber : public ::testing::TestWithParam<NumberCase> { };

TEST_P(SpelledNumber, ReadsAsWordsInBothLanguages)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(F::spelledNumber(c.number, QStringLiteral("en")), QString::fromUtf8(c.english));
    EXPECT_EQ(F::spelledNumber(c.number, QStringLiteral("it")), QString::fromUtf8(c.italian));
}

// The rows pick numbers where the wording bends. Italian drops a vowel before uno and otto (21
// ventuno, 28 ventotto, 108 centotto), accents a final tre only in compounds (3 tre, 23 ventitré),
// and changes mille to mila in the plural (1000 mille, 2023 duemilaventitré). English hyphenates
// tens and units and uses no "and". A negative number stays in digits.
INSTANTIATE_TEST_SUITE_P(Table, SpelledNumber,
    ::testing::Values(NumberCase { 0, "zero", "zero" }, NumberCase { 1, "one", "uno" },
        NumberCase { 3, "three", "tre" }, NumberCase { 13, "thirteen", "tredici" },
        NumberCase { 17, "seventeen", "diciassette" }, NumberCase { 20, "twenty", "venti" },
        NumberCase { 21, "twenty-one", "ventuno" }, NumberCase { 23, "twenty-three", "ventitré" },
        NumberCase { 28, "twenty-eight", "ventotto" }, NumberCase { 40, "forty", "quaranta" },
        NumberCase { 99, "ninety-nine", "novantanove" }, NumberCase { 100, "one hundred", "cento" },
        NumberCase { 108, "one hundred eight", "centotto" },
        NumberCase { 183, "one hundred eighty-three", "centottantatré" },
        NumberCase { 342, "three hundred forty-two", "trecentoquarantadue" },
        NumberCase { 1000, "one thousand", "mille" },
        NumberCase { 1001, "one thousand one", "milleuno" },
        NumberCase { 2023, "two thousand twenty-three", "duemilaventitré" },
        NumberCase { 21000, "twenty-one thousand", "ventunomila" },
        NumberCase { 1'000'000, "one million", "un milione" },
        NumberCase { 3'000'205, "three million two hundred five", "tre milioni duecentocinque" },
        // Beyond the words: digits.
        NumberCase { 1'000'000'000'000, "1000000000000", "1000000000000" },
        NumberCase { -4, "-4", "-4" }));

struct LengthCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // ASCII letters and digits.
    const char* label;
    const char* zone;
    // Months and years differ in length, so the same seconds can read differently from another
    // start.
    Date reference;
    double seconds;
    F::Units units;
    const char* english; // nullptr: no text
    const char* italian;
};

class SpelledLength : public ::testing::TestWithParam<LengthCase> {
protected:
    // The test body ends with Italian set. TearDown runs after a failed expectation too, so that
    // language does not carry over into the next test.
    void TearDown() override { Localization::setLanguage(QString()); }
};

// Keeps "no text" apart from an empty text: nullptr becomes nullopt, which equals only a formatter
// result without a value.
std::optional<QString> text(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

TEST_P(SpelledLength, CountsTheCalendarsPartsFromTheReference)
{
    const LengthCase& c = GetParam();
    // Lives to the end of the body, so both languages are counted in the case's zone.
    ScopedTimeZone zone(c.zone);
    F formatter;
    formatter.setAllowedUnits(c.units);
    // The formatter already exists here and serves both languages, so it has to look the language
    // up at each call, not when it is built.
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(formatter.stringFromTimeInterval(c.seconds, c.reference), text(c.english));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(formatter.stringFromTimeInterval(c.seconds, c.reference), text(c.italian));
}

constexpr Date jan1 = 1767225600; // 2026-01-01 00:00 UTC
constexpr Date jan5 = 1767571200; // 2026-01-05
constexpr Date feb1 = 1769904000; // 2026-02-01
constexpr Date march10of2025 = 1741564800;
constexpr Date leapDay = 1709164800; // 2024-02-29
// Midnight in Rome, which is 23:00 UTC on the 28th.
constexpr Date romeMarch29 = 1774738800; // 23 hours long in Rome
// Midnight in Rome, still on summer time, so 22:00 UTC on the 24th.
constexpr Date romeOctober25 = 1792879200; // 25 hours long
constexpr F::Units all = F::Year | F::Month | F::Week | F::Day;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Larger units are taken first, each counted on the calendar. EveryPart: from 2025-03-10 a year is
// 365 days and two months to 10 May are 61, leaving 451 - 426 = 25 days, or three weeks and four
// days. NoYearsMonthsCount: thirteen months from 5 January 2026 are 396 days, leaving 24.
// FromALeapDay ends on 2025-02-28, which counts as a full year because that year has no 29
// February. A zero length still names the smallest unit.
INSTANTIATE_TEST_SUITE_P(Table, SpelledLength,
    ::testing::Values(
        LengthCase { "OneWeek", "UTC", jan5, 7 * day, all, "one week", "una settimana" },
        LengthCase { "WeekAndDays", "UTC", jan5, 9 * day, all, "one week, two days",
            "una settimana, due giorni" },
        LengthCase { "JanuaryIsAMonth", "UTC", jan1, 31 * day, all, "one month", "un mese" },
        LengthCase { "FebruaryIsShorter", "UTC", feb1, 31 * day, all, "one month, three days",
            "un mese, tre giorni" },
        LengthCase { "OneYear", "UTC", jan1, 365 * day, all, "one year", "un anno" },
        LengthCase { "FromALeapDay", "UTC", leapDay, 365 * day, all, "one year", "un anno" },
        LengthCase { "EveryPart", "UTC", march10of2025, 451 * day, all,
            "one year, two months, three weeks, four days",
            "un anno, due mesi, tre settimane, quattro giorni" },
        LengthCase { "WeeksOnly", "UTC", jan5, 161 * day, F::Week | F::Day, "twenty-three weeks",
            "ventitré settimane" },
        LengthCase { "NoYearsMonthsCount", "UTC", jan5, 420 * day, F::Month | F::Day,
            "thirteen months, twenty-four days", "tredici mesi, ventiquattro giorni" },
        LengthCase { "Nothing", "UTC", jan5, 0, all, "zero days", "zero giorni" },
        LengthCase { "HalfADayRoundsUp", "UTC", jan5, day / 2, all, "one day", "un giorno" },
        LengthCase { "LessRoundsDown", "UTC", jan5, day / 2 - 1, all, "zero days", "zero giorni" },
        LengthCase {
            "ShortDayIsADay", "Europe/Rome", romeMarch29, 23 * 3600, all, "one day", "un giorno" },
        LengthCase {
            "LongDayIsADay", "Europe/Rome", romeOctober25, 25 * 3600, all, "one day", "un giorno" },
        LengthCase { "Negative", "UTC", jan5, -day, all, nullptr, nullptr },
        LengthCase { "NotANumber", "UTC", jan5, nan, all, nullptr, nullptr }),
    [](const auto& info) { return std::string(info.param.label); });
} // namespace
