/*
 * Checks how dates become text, with two far-off dates, distantPast and distantFuture, treated
 * apart from ordinary ones. An instance shows a placeholder for such a date if one is set for it
 * and otherwise formats it like the rest, while the static localizedStringFromDate uses fixed
 * words. The text depends on the time zone and the locale, so most expectations here pin both
 * before formatting.
 */
#include "platform/DistantDateFormatter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {
using Style = DistantDateFormatter::Style;
constexpr Date kMoment = 1700056800.0; // 2023-11-15 14:00 UTC

// Fixes the locale, so the expected texts do not change with the machine's settings.
DistantDateFormatter english(Style date, Style time)
{
    DistantDateFormatter f(date, time);
    f.setLocale(QLocale(QStringLiteral("en_US")));
    return f;
}
} // namespace

TEST(DistantDateFormatter, PlaceholdersStandForTheDistantDates)
{
    ScopedTimeZone zone("UTC");
    DistantDateFormatter f = english(Style::Short, Style::Short);
    f.setDistantPastPlaceholder(QStringLiteral("—"));
    f.setDistantFuturePlaceholder(QStringLiteral("running"));
    EXPECT_EQ(f.stringFromDate(Dates::distantPast), QStringLiteral("—"));
    EXPECT_EQ(f.stringFromDate(Dates::distantFuture), QStringLiteral("running"));
    // The date passes through a QDateTime here and must come back as exactly the same moment, or
    // the placeholder would not be recognised.
    EXPECT_EQ(f.stringForObjectValue(QVariant(Dates::toDateTime(Dates::distantFuture))),
        QStringLiteral("running"));
    EXPECT_EQ(f.stringFromDate(kMoment), QStringLiteral("11/15/23, 2:00 PM"));
}

TEST(DistantDateFormatter, WithoutAPlaceholderTheDistantDateIsFormatted)
{
    ScopedTimeZone zone("UTC");
    DistantDateFormatter f = english(Style::Short, Style::None);
    // Only the past has a placeholder. It must not be used for the future, which is formatted as a
    // plain date.
    f.setDistantPastPlaceholder(QStringLiteral("—"));
    // The short style has a two-digit year, so the year 4001 reads "01". The long style below, set
    // on the same object, shows it in full.
    EXPECT_EQ(f.stringFromDate(Dates::distantFuture), QStringLiteral("1/1/01"));
    f.setDateStyle(Style::Long);
    EXPECT_EQ(f.stringFromDate(Dates::distantFuture), QStringLiteral("January 1, 4001"));
}

TEST(DistantDateFormatter, OnlyDatesHaveText)
{
    DistantDateFormatter f = english(Style::Short, Style::Short);
    f.setDistantFuturePlaceholder(QStringLiteral("running"));
    // The value is that of the distant future and its placeholder is set, yet there is no text:
    // the type of the variant decides before its value does.
    EXPECT_EQ(f.stringForObjectValue(QVariant(Dates::distantFuture)), std::nullopt); // a number
    EXPECT_EQ(f.stringForObjectValue(QVariant(QStringLiteral("today"))), std::nullopt);
    EXPECT_EQ(f.stringForObjectValue(QVariant()), std::nullopt);
    // An invalid QDateTime has the right type but holds no moment, so it gives no text either,
    // rather than an empty one.
    EXPECT_EQ(f.stringForObjectValue(QVariant(QDateTime())), std::nullopt);
}

// One pair of styles with the text expected for the same moment in each of two locales.
struct StyleCase {
    Style date;
    Style time;
    const char* english;
    const char* italian;
};

class DistantDateStyles : public ::testing::TestWithParam<StyleCase> { };

TEST_P(DistantDateStyles, FormatsWithTheLocalesStyles)
{
    ScopedTimeZone zone("UTC");
    const StyleCase& c = GetParam();
    EXPECT_EQ(DistantDateFormatter::plainStringFromDate(
                  kMoment, c.date, c.time, QLocale(QStringLiteral("en_US"))),
        QString::fromUtf8(c.english));
    EXPECT_EQ(DistantDateFormatter::plainStringFromDate(
                  kMoment, c.date, c.time, QLocale(QStringLiteral("it_IT"))),
        QString::fromUtf8(c.italian));
}

// Style None leaves its part out, along with the comma that joins date and time, so None for both
// gives an empty string. The rows vary one part at a time and then combine them once.
INSTANTIATE_TEST_SUITE_P(Table, DistantDateStyles,
    ::testing::Values(StyleCase { Style::None, Style::None, "", "" },
        StyleCase { Style::Short, Style::None, "11/15/23", "15/11/23" },
        StyleCase { Style::Medium, Style::None, "Nov 15, 2023", "15 nov 2023" },
        StyleCase { Style::Long, Style::None, "November 15, 2023", "15 novembre 2023" },
        StyleCase { Style::Full, Style::None, "Wednesday, November 15, 2023",
            "mercoledì 15 novembre 2023" },
        StyleCase { Style::None, Style::Short, "2:00 PM", "14:00" },
        StyleCase { Style::None, Style::Medium, "2:00:00 PM", "14:00:00" },
        StyleCase { Style::Short, Style::Short, "11/15/23, 2:00 PM", "15/11/23, 14:00" }));

TEST(DistantDateFormatter, TheClassMethodNamesTheDistantDatesInFixedWords)
{
    ScopedTimeZone zone("UTC");
    EXPECT_EQ(DistantDateFormatter::localizedStringFromDate(
                  Dates::distantPast, Style::Short, Style::Short),
        QStringLiteral("long ago"));
    // The words do not depend on the styles: even None for both, which leaves an ordinary date
    // empty, gives "way ahead".
    EXPECT_EQ(DistantDateFormatter::localizedStringFromDate(
                  Dates::distantFuture, Style::None, Style::None),
        QStringLiteral("way ahead"));
    // An ordinary date takes the same path as the plain formatting. Comparing the two calls avoids
    // naming a text that would depend on the default locale.
    EXPECT_EQ(DistantDateFormatter::localizedStringFromDate(kMoment, Style::Short, Style::None),
        DistantDateFormatter::plainStringFromDate(kMoment, Style::Short, Style::None));
}

TEST(DistantDateFormatter, ShowsTheDateInTheCurrentZone)
{
    // Kolkata is five and a half hours ahead of UTC, so 14:00 becomes 19:30. The half hour would
    // expose a conversion that works in whole hours only.
    ScopedTimeZone zone("Asia/Kolkata");
    EXPECT_EQ(
        english(Style::None, Style::Short).stringFromDate(kMoment), QStringLiteral("7:30 PM"));
}
