/*
 * Pins down the text form of dates in XML: one fixed form for writing, in UTC and whole seconds,
 * and a more lenient one for reading. Date counts seconds from the start of 1970. Tables of chosen
 * cases cover the edges, then random dates check that reading undoes writing and that the written
 * text agrees with Qt. The generators have fixed seeds, so a failing date turns up again on the
 * next run.
 */
#include "store/XmlDates.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
// Builds expected values through Qt's calendar, so they do not depend on the parser or the
// formatter under test.
Date utc(int y, int mo, int d, int h, int mi, int s)
{
    return Dates::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()));
}
} // namespace

TEST(XmlDates, WritesTheFixedForm)
{
    struct Case {
        Date date;
        const char* text;
    };
    // Fractions round down, not toward zero: 30.75 s is written as 30, and -0.5 falls in the last
    // second of 1969. The last case steps back 366 days because year 0 is a leap year, which lands
    // on its first day.
    const Case cases[] = {
        { utc(2024, 5, 4, 9, 15, 0), "2024-05-04 09:15:00 +0000" },
        { utc(2024, 5, 4, 10, 40, 30) + 0.75, "2024-05-04 10:40:30 +0000" },
        { 0, "1970-01-01 00:00:00 +0000" },
        { -0.5, "1969-12-31 23:59:59 +0000" },
        { utc(2000, 2, 29, 23, 59, 59), "2000-02-29 23:59:59 +0000" },
        { Dates::distantFuture, "4001-01-01 00:00:00 +0000" },
        { Dates::distantPast, "0001-01-01 00:00:00 +0000" },
        { utc(1, 1, 1, 0, 0, 0) - 86400 * 366.0, "0000-01-01 00:00:00 +0000" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlDates::format(c.date), QString::fromLatin1(c.text)) << c.text;
    // NaN and infinity have no calendar date and give an empty text.
    EXPECT_EQ(XmlDates::format(NAN), QString());
    EXPECT_EQ(XmlDates::format(INFINITY), QString());
}

TEST(XmlDates, ReadsTheWrittenFormAndItsLenientVariants)
{
    const Date expected = utc(2024, 5, 4, 9, 15, 0);
    // The offset is taken off the written time to reach UTC: 11:15 at +02:00 and 04:15 at -0500
    // are both 09:15. Spaces and leading zeros may be missing.
    const char* accepted[] = {
        "2024-05-04 09:15:00 +0000",
        "2024-05-0409:15:00+0000",
        "2024-05-04 09:15:00 Z",
        "2024-05-04 09:15:00Z",
        "2024-05-04 09:15:00 +00:00",
        "2024-05-04 11:15:00 +02:00",
        "2024-05-04 11:15:00 +0200",
        "2024-05-04 11:15:00 +02",
        "2024-05-04 04:15:00 -0500",
        "2024-5-4 9:15:0 +0000",
        "2024- 05- 04  09: 15: 00 +0000",
    };
    for (const char* text : accepted) {
        const auto date = XmlDates::parse(QString::fromLatin1(text));
        // Stops at the first refused text, since the next line dereferences the result.
        ASSERT_TRUE(date.has_value()) << text;
        EXPECT_EQ(*date, expected) << text;
    }
}

TEST(XmlDates, RefusesWhatIsNotADate)
{
    // Values out of range are refused, not carried over: 24:00 does not become the next day, nor
    // 29 February 2023 the first of March. The zone is required, and nothing may follow it.
    const char* refused[] = {
        "",
        "nil",
        "2024-05-04",
        "2024-05-04 09:15:00",
        "2024-05-04 09:15:00 +0000 extra",
        "2024-13-04 09:15:00 +0000",
        "2024-00-04 09:15:00 +0000",
        "2023-02-29 09:15:00 +0000",
        "2024-04-31 09:15:00 +0000",
        "2024-05-04 24:00:00 +0000",
        "2024-05-04 09:60:00 +0000",
        "2024-05-04 09:15:60 +0000",
        "2024-05-04 09:15:00 +2400",
        "2024-05-04 09:15:00 UTC",
        "2024/05/04 09:15:00 +0000",
        "2024-05-04T09:15:00+0000",
        "2024-05-04 09:15:00.5 +0000",
        "abc",
    };
    for (const char* text : refused)
        EXPECT_FALSE(XmlDates::parse(QString::fromLatin1(text)).has_value()) << text;
    // The counterpart to the refused 2023 date: 2024 is a leap year, so its 29 February is read.
    EXPECT_EQ(*XmlDates::parse(u"2024-02-29 00:00:00 +0000"), utc(2024, 2, 29, 0, 0, 0));
}

TEST(XmlDates, RoundTripsWholeSecondsAcrossTheCalendar)
{
    std::mt19937_64 random(7);
    // The bounds are the first second of year 1 and the last of year 9999, so the year always has
    // four digits here.
    std::uniform_int_distribution<int64_t> seconds(-62135596800LL, 253402300799LL);
    for (int i = 0; i < 20000; ++i) {
        const Date date = Date(seconds(random));
        const QString text = XmlDates::format(date);
        const auto back = XmlDates::parse(text);
        ASSERT_TRUE(back.has_value()) << text.toStdString();
        ASSERT_EQ(*back, date) << text.toStdString();
    }
}

TEST(XmlDates, AgreesWithQtOnSampleDates)
{
    std::mt19937_64 random(11);
    // Covers roughly the years 1019 to 3871, which Qt's yyyy also writes with four digits.
    std::uniform_int_distribution<int64_t> seconds(-30000000000LL, 60000000000LL);
    for (int i = 0; i < 2000; ++i) {
        const Date date = Date(seconds(random));
        const QString qt = Dates::toDateTime(date).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral(" +0000");
        ASSERT_EQ(XmlDates::format(date), qt);
    }
}

TEST(XmlDates, YearsBeyondFourDigits)
{
    const Date far = utc(9999, 12, 31, 23, 59, 59) + 1;
    EXPECT_EQ(XmlDates::format(far), QStringLiteral("10000-01-01 00:00:00 +0000"));
    EXPECT_EQ(*XmlDates::parse(XmlDates::format(far)), far);
    // Year 0 has 366 days, so going back 400 from the start of year 1 passes it by 34 and gives a
    // negative year.
    const Date before = Dates::distantPast - 86400.0 * 400;
    EXPECT_EQ(*XmlDates::parse(XmlDates::format(before)), before);
    EXPECT_TRUE(XmlDates::format(before).startsWith(QLatin1Char('-')));
}
