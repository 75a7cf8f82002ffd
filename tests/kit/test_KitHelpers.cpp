/*
 * Pins down small helpers for dates, the clock format and text ranges with fixed inputs and exact
 * results. Dates are seconds since 1970 in UTC, but a day begins by local time, so the tests with
 * real dates first set a time zone for their scope. Text ranges run through one table, where each
 * row holds an input and the range or refusal it must give. The tests pass no state to one
 * another.
 */
#include "kit/KitHelpers.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KitConstants, DayAndHourLengthsAreFixed)
{
    EXPECT_EQ(hourDuration, 3600.0);
    EXPECT_EQ(dayDuration, 86400.0);
    // Compares addresses, not values, so a second constant with the same number would fail.
    EXPECT_EQ(&secondsPerDay, &dayDuration); // one constant, two names
    EXPECT_EQ(rowIndexesPasteboardType(), QStringLiteral("com.quillon.ombrelis.rowindexes"));
    EXPECT_EQ(&rowIndexesPasteboardType(), &rowIndexesPasteboardType());
}

TEST(StartOfNextDay, TheLastMinuteOfAMonthGoesToTheFirstOfTheNext)
{
    // The expected numbers hold only for this zone: Berlin's day ends at 22:00 UTC on 31 March, in
    // summer time, and at 23:00 UTC on 31 January.
    ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(startOfNextDay(1711922340.0), 1711922400.0); // 2024-03-31 23:59 -> 04-01 00:00
    EXPECT_EQ(startOfNextDay(1706741940.0), 1706742000.0); // 2024-01-31 23:59 -> 02-01 00:00
}

TEST(StartOfNextDay, MidnightGoesToTheFollowingMidnight)
{
    ScopedTimeZone zone("UTC");
    // Midnight belongs to the day it opens, so the answer is one full day later; a quarter of a
    // second earlier the answer is that midnight itself.
    EXPECT_EQ(startOfNextDay(1699920000.0), 1699920000.0 + dayDuration);
    EXPECT_EQ(startOfNextDay(1699920000.0 - 0.25), 1699920000.0);
}

TEST(StartOfNextDay, OnTheDayTheClocksGoForwardTheDayHas23Hours)
{
    ScopedTimeZone zone("Europe/Berlin");
    const Date dayStart = 1711839600.0; // 2024-03-31 00:00 CET
    // From 00:00 to the next midnight, 1711922400, there are 82,800 seconds. Adding dayDuration
    // instead would land on 01:00 of 1 April.
    EXPECT_EQ(startOfNextDay(dayStart + 1800) - dayStart, 23 * hourDuration);
    EXPECT_EQ(dayDuration, 86400.0);
}

TEST(StartOfNextDay, ADayWithoutMidnightStartsAtItsFirstHour)
{
    ScopedTimeZone zone("America/Sao_Paulo");
    const Date nov3Noon = 1541257200.0; // 2018-11-03 12:00 -03
    // The clocks jump from 00:00 to 01:00 that night, so the day has no midnight. Its first moment
    // is 12 hours after noon: 1541257200 + 43200 = 1541300400.
    EXPECT_EQ(startOfNextDay(nov3Noon), 1541300400.0); // 2018-11-04 01:00 -02
}

TEST(StartOfNextDayDeathTest, ADateWithNoNextDayStopsTheProgram)
{
    // The call runs in a child process, so its end does not stop the other tests; its error output
    // must match the pattern.
    EXPECT_DEATH(startOfNextDay(std::nan("")), "next day");
}

TEST(Uses24HourClock, FollowsTheLocalesShortTimeFormat)
{
    ScopedTimeZone zone("UTC");
    const Date afternoon = 1700056800.0; // 14:00 UTC
    const Date morning = 1700031600.0; // 07:00 UTC
    // Both halves of the day are tried because a 12-hour text shows a different symbol in each,
    // and either one must be enough.
    for (const Date moment : { afternoon, morning }) {
        SCOPED_TRACE(moment);
        EXPECT_FALSE(uses24HourClock(QLocale(QStringLiteral("en_US")), moment));
        EXPECT_FALSE(uses24HourClock(QLocale(QStringLiteral("ko_KR")), moment));
        EXPECT_TRUE(uses24HourClock(QLocale(QStringLiteral("de_DE")), moment));
        EXPECT_TRUE(uses24HourClock(QLocale(QStringLiteral("it_IT")), moment));
        EXPECT_TRUE(uses24HourClock(QLocale::c(), moment));
    }
    EXPECT_EQ(uses24HourClock(), uses24HourClock(QLocale::system(), now()));
}

TEST(Uses24HourClock, AnEmptySymbolIsNeverFound)
{
    // Every text contains the empty string, so a bare substring search would take "14:05" for a
    // 12-hour time. The symbols are passed as AM, then PM, and one of them may be empty.
    EXPECT_FALSE(showsAmPmSymbol(QStringLiteral("14:05"), QString(), QString()));
    EXPECT_FALSE(showsAmPmSymbol(QStringLiteral("14:05"), QString(), QStringLiteral("PM")));
    EXPECT_TRUE(showsAmPmSymbol(QStringLiteral("2:05 PM"), QString(), QStringLiteral("PM")));
    EXPECT_TRUE(showsAmPmSymbol(QStringLiteral("上午7:05"), QStringLiteral("上午"), QString()));
}

struct RangeCase {
    const char* name;
    QString text;
    // Location and length, counted in characters as a reader sees them.
    TextRange range;
    // Start and end in UTF-16 units, or nothing when the range does not fit in the text. In kMixed
    // { 2, 1 } becomes { 12, 14 }, since 1 + 11 units come before the accented letter.
    std::optional<StringRange> expected;
};

class RangeFromNSRange : public ::testing::TestWithParam<RangeCase> { };

TEST_P(RangeFromNSRange, CountsUserPerceivedCharacters)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(rangeFromNSRange(c.text, c.range), c.expected);
}

namespace {
// "a", a family emoji of 11 UTF-16 units, "e" with a combining accent (2 units), "z".
const QString kMixed = QStringLiteral("a")
    + QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")
    + QString::fromUtf8("e\u0301") + QStringLiteral("z");
} // namespace

// Location 3 with length 0 is valid in "abc", as it names the place after the last character;
// location 4 is not. kMixed has 4 characters in 1 + 11 + 2 + 1 = 15 units, so length 4 reaches the
// end and length 5 is refused, not shortened.
INSTANTIATE_TEST_SUITE_P(Table, RangeFromNSRange,
    ::testing::Values(
        RangeCase { "emptyAtStart", QStringLiteral("abc"), { 0, 0 }, StringRange { 0, 0 } },
        RangeCase { "emptyString", QString(), { 0, 0 }, StringRange { 0, 0 } },
        RangeCase { "middle", QStringLiteral("abcdef"), { 1, 3 }, StringRange { 1, 4 } },
        RangeCase { "upToTheEnd", QStringLiteral("abc"), { 1, 2 }, StringRange { 1, 3 } },
        RangeCase { "atTheEnd", QStringLiteral("abc"), { 3, 0 }, StringRange { 3, 3 } },
        RangeCase { "locationOnePast", QStringLiteral("abc"), { 4, 0 }, std::nullopt },
        RangeCase { "lengthPast", QStringLiteral("abc"), { 1, 3 }, std::nullopt },
        RangeCase { "negative", QStringLiteral("abc"), { -1, 1 }, std::nullopt },
        RangeCase { "emojiIsOneCharacter", kMixed, { 1, 1 }, StringRange { 1, 12 } },
        RangeCase { "combiningAccentIsOneCharacter", kMixed, { 2, 1 }, StringRange { 12, 14 } },
        RangeCase { "wholeMixed", kMixed, { 0, 4 }, StringRange { 0, 15 } },
        RangeCase { "mixedPast", kMixed, { 0, 5 }, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });
