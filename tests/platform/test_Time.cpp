/*
 * Tests date arithmetic on Date values, which count seconds since 1970 in UTC as floating-point
 * numbers, and the calendar that maps them to local days. Most calendar tests set a time zone for
 * their own scope and then ask the shared Calendar::current(), which has to notice the change.
 * Expected values are fixed moments around clock changes, month ends and leap days, where a day is
 * not 86400 seconds long or a date does not exist. The last tests change TZ in the running process
 * and compare the calendar with the C library.
 */
#include "platform/Time.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace {
constexpr Date kBerlinMar31 = 1711839600.0; // 2024-03-31 00:00 CET, clocks go forward
constexpr Date kBerlinOct27 = 1729980000.0; // 2024-10-27 00:00 CEST, clocks go back
// The day begins at 01:00 here, so code that assumes a local midnight finds no such time.
constexpr Date kSaoPauloNov4 = 1541300400.0; // 2018-11-04 01:00 -02, midnight was skipped
constexpr Date kKolkataJan1 = 1704047400.0; // 2024-01-01 00:00 IST

// localtime_r need not read TZ again, so this shows the zone the C library was last told about,
// not merely what the environment says now.
long localOffsetOfCLibrary(Date date)
{
    const time_t t = static_cast<time_t>(date);
    tm parts {};
    localtime_r(&t, &parts);
    return parts.tm_gmtoff;
}
} // namespace

TEST(Dates, DistantDatesAreTheAgreedMoments)
{
    EXPECT_EQ(Dates::toDateTime(Dates::distantFuture),
        QDateTime(QDate(4001, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(Dates::toDateTime(Dates::distantPast),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()));
}

TEST(Dates, ConversionRoundsDownAndRefusesNonFiniteDates)
{
    // Rounding goes down, not towards zero or to the nearest: 1.9996 s gives 1999 ms and -0.0004 s
    // gives -1 ms.
    EXPECT_EQ(Dates::toDateTime(1.9996).toMSecsSinceEpoch(), 1999);
    EXPECT_EQ(Dates::toDateTime(-0.0004).toMSecsSinceEpoch(), -1);
    EXPECT_FALSE(Dates::toDateTime(NAN).isValid());
    EXPECT_FALSE(Dates::toDateTime(INFINITY).isValid());
    // Finite, but far too large for a count of milliseconds in 64 bits.
    EXPECT_FALSE(Dates::toDateTime(1e300).isValid());
    EXPECT_TRUE(std::isnan(Dates::fromDateTime(QDateTime())));
    // A quarter second is a whole number of milliseconds and exact in binary, so the round trip
    // loses nothing.
    EXPECT_EQ(Dates::fromDateTime(Dates::toDateTime(1700000000.25)), 1700000000.25);
}

TEST(DateInterval, IsClosedAtBothEnds)
{
    const DateInterval a(10, 20);
    EXPECT_DOUBLE_EQ(a.duration(), 10);
    EXPECT_TRUE(a.contains(10));
    EXPECT_TRUE(a.contains(20));
    EXPECT_FALSE(a.contains(20.0001));
    EXPECT_TRUE(a.intersects(DateInterval(20, 30))); // touching intervals meet
    EXPECT_TRUE(DateInterval(0, 10).intersects(a));
    EXPECT_FALSE(a.intersects(DateInterval(20.5, 30)));
    // Intervals that merely touch share one moment, so the result has zero length; nullopt is kept
    // for a real gap.
    EXPECT_EQ(a.intersection(DateInterval(20, 30)), DateInterval(20, 20));
    EXPECT_EQ(a.intersection(DateInterval(15, 30)), DateInterval(15, 20));
    EXPECT_EQ(a.intersection(DateInterval(0, 100)), a);
    EXPECT_EQ(a.intersection(DateInterval(21, 30)), std::nullopt);
    // An end before the start gives an empty length, not a negative one.
    EXPECT_EQ(DateInterval(5, 1).duration(), 0);
}

struct DayCase {
    const char* zone;
    Date inside; // a moment on the day
    Date dayStart; // the start of that day
    double dayLength; // seconds to the start of the next day
};

class CalendarDays : public ::testing::TestWithParam<DayCase> { };

TEST_P(CalendarDays, StartAndLengthOfTheDay)
{
    const DayCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    Calendar& cal = Calendar::current();
    EXPECT_EQ(cal.timeZoneId(), QByteArray(c.zone));
    EXPECT_EQ(cal.startOfDay(c.inside), c.dayStart);
    EXPECT_EQ(cal.startOfDay(c.dayStart), c.dayStart);
    EXPECT_EQ(cal.startOfNextDay(c.inside), c.dayStart + c.dayLength);
    // Midnight's next day is the following midnight, not the same instant.
    EXPECT_EQ(cal.startOfNextDay(c.dayStart), c.dayStart + c.dayLength);
    EXPECT_EQ(cal.dayInterval(c.inside).duration(), c.dayLength);
    // Days are closed at the start and open at the end: the last millisecond belongs to the day,
    // the next day's start does not.
    EXPECT_TRUE(cal.isSameDay(c.dayStart, c.dayStart + c.dayLength - 0.001));
    EXPECT_FALSE(cal.isSameDay(c.dayStart - 0.001, c.dayStart));
}

// Going forward leaves 23 hours (82800 s), going back makes 25 (90000 s). The Kolkata moment lies
// half a second before the day ends, in a zone whose offset is not a whole hour.
INSTANTIATE_TEST_SUITE_P(Zones, CalendarDays,
    ::testing::Values(DayCase { "Europe/Berlin", kBerlinMar31 + 5 * 3600, kBerlinMar31, 82800 },
        DayCase { "Europe/Berlin", kBerlinOct27 + 3600, kBerlinOct27, 90000 },
        DayCase { "America/Sao_Paulo", kSaoPauloNov4 + 3600, kSaoPauloNov4, 82800 },
        DayCase { "Asia/Kolkata", kKolkataJan1 + 86399.5, kKolkataJan1, 86400 },
        DayCase { "UTC", 1700000000.5, 1699920000, 86400 }));

TEST(Calendar, NextDayOfTheLastMinuteOfAMonthIsTheFirstOfTheNext)
{
    ScopedTimeZone zone("Europe/Berlin");
    const Date mar31Evening = 1711922340.0; // 2024-03-31 23:59 CEST
    EXPECT_EQ(Calendar::current().startOfNextDay(mar31Evening), 1711922400.0); // 2024-04-01
}

TEST(Calendar, AMomentJustBeforeMidnightBelongsToItsOwnDay)
{
    ScopedTimeZone zone("UTC");
    const Date midnight = 1699920000.0;
    // Rounding to the nearest millisecond would push this into the next day.
    EXPECT_FALSE(Calendar::current().isSameDay(midnight - 0.0004, midnight));
    EXPECT_EQ(Calendar::current().startOfDay(midnight - 0.0004), midnight - 86400);
}

TEST(Calendar, AddingKeepsTheLocalTimeAcrossDaylightSaving)
{
    ScopedTimeZone zone("Europe/Berlin");
    Calendar& cal = Calendar::current();
    const Date noonBefore = 1711796400.0; // 2024-03-30 12:00 CET
    // Noon to noon spans the lost hour, so one calendar day is 23 hours; adding 86400 s would land
    // on 13:00.
    EXPECT_EQ(cal.addingDays(noonBefore, 1) - noonBefore, 82800);
    EXPECT_EQ(cal.addingDays(noonBefore, 2) - noonBefore, 2 * 86400 - 3600);
    EXPECT_EQ(cal.addingDays(cal.addingDays(noonBefore, 1), -1), noonBefore);
    EXPECT_EQ(cal.localDateTime(cal.addingMonths(noonBefore, 1)),
        QDateTime(QDate(2024, 4, 30), QTime(12, 0), QTimeZone("Europe/Berlin")));
}

TEST(Calendar, AddingMonthsAndYearsClampsToTheEndOfTheMonth)
{
    ScopedTimeZone zone("UTC");
    Calendar& cal = Calendar::current();
    const Date jan31 = 1706702400.0; // 2024-01-31 12:00 UTC
    // February 2024 has no 31st, so the day is clamped to the 29th.
    EXPECT_EQ(cal.localDateTime(cal.addingMonths(jan31, 1)).date(), QDate(2024, 2, 29));
    const Date feb29 = 1709208000.0; // 2024-02-29 12:00 UTC
    EXPECT_EQ(cal.localDateTime(cal.addingYears(feb29, 1)).date(), QDate(2025, 2, 28));
    // Four years on is a leap year again, so the 29th needs no clamping.
    EXPECT_EQ(cal.localDateTime(cal.addingYears(feb29, 4)).date(), QDate(2028, 2, 29));
}

TEST(Calendar, AddingKeepsFractionsOfASecondExactly)
{
    ScopedTimeZone zone("Europe/Berlin");
    Calendar& cal = Calendar::current();
    // Several of these fractions are finer than a millisecond, so a detour through QDateTime alone
    // would lose them. For -1000.25 the floor is -1001 and the fraction 0.75.
    for (const Date date :
        { 1711796400.0006, 1711796400.5, 1711796400.123456, -1000.25, 1711796400.9999 }) {
        SCOPED_TRACE(date);
        const Date plusDay = cal.addingDays(date, 1);
        EXPECT_EQ(plusDay - std::floor(plusDay), date - std::floor(date));
        EXPECT_EQ(cal.addingDays(plusDay, -1), date);
        const Date plusMonth = cal.addingMonths(date, 1);
        EXPECT_EQ(plusMonth - std::floor(plusMonth), date - std::floor(date));
        const Date plusYear = cal.addingYears(date, 1);
        EXPECT_EQ(plusYear - std::floor(plusYear), date - std::floor(date));
    }
}

TEST(Calendar, NonFiniteDatesGiveNoAnswer)
{
    Calendar& cal = Calendar::current();
    EXPECT_TRUE(std::isnan(cal.startOfDay(NAN)));
    EXPECT_TRUE(std::isnan(cal.startOfNextDay(INFINITY)));
    EXPECT_TRUE(std::isnan(cal.addingDays(NAN, 1)));
    // A date that is not a number has no day, so it does not even share one with itself.
    EXPECT_FALSE(cal.isSameDay(NAN, NAN));
}

TEST(Calendar, DistantDatesHaveDays)
{
    ScopedTimeZone zone("UTC");
    Calendar& cal = Calendar::current();
    // The far future date is itself a midnight in UTC, so it is its own start of day.
    EXPECT_EQ(cal.startOfDay(Dates::distantFuture), Dates::distantFuture);
    EXPECT_EQ(cal.startOfNextDay(Dates::distantPast), Dates::distantPast + 86400);
}

TEST(Calendar, FollowsAChangeOfTzInsideTheRunningProcess)
{
    ScopedTimeZone utc("UTC");
    Calendar& cal = Calendar::current();
    const Date noon = 1704110400.0; // 2024-01-01 12:00 UTC
    EXPECT_EQ(cal.startOfDay(noon), 1704067200.0);
    cal.refreshTimeZone();

    // Only the environment changes: no tzset() from the test.
    setenv("TZ", "Asia/Kolkata", 1);
    // No refresh is asked for here: startOfDay must notice the new TZ by itself.
    EXPECT_EQ(cal.startOfDay(noon), kKolkataJan1);
    EXPECT_EQ(cal.timeZoneId(), QByteArray("Asia/Kolkata"));
    // The C library was told too.
    EXPECT_EQ(localOffsetOfCLibrary(noon), 19800);

    setenv("TZ", "America/Sao_Paulo", 1);
    EXPECT_EQ(cal.startOfDay(kSaoPauloNov4 + 7200), kSaoPauloNov4);
    EXPECT_EQ(localOffsetOfCLibrary(kSaoPauloNov4 + 7200), -7200); // summer time began

    setenv("TZ", "UTC", 1);
    // The first refresh may report the change to UTC; a second one right after it must find
    // nothing new.
    EXPECT_FALSE(cal.refreshTimeZone() && cal.refreshTimeZone());
    EXPECT_EQ(cal.startOfDay(noon), 1704067200.0);
}

TEST(Calendar, RefreshTellsWhetherTheZoneChanged)
{
    ScopedTimeZone utc("UTC");
    Calendar& cal = Calendar::current();
    // Takes in the change made by the scope above, so that the next call starts from a settled
    // zone.
    cal.refreshTimeZone();
    EXPECT_FALSE(cal.refreshTimeZone());
    setenv("TZ", "Europe/Berlin", 1);
    EXPECT_TRUE(cal.refreshTimeZone());
    EXPECT_FALSE(cal.refreshTimeZone());
}

struct ZoneNameCase {
    const char* tz;
    int januaryOffset; // seconds east of UTC on 2024-01-01
};

class CalendarZoneNames : public ::testing::TestWithParam<ZoneNameCase> { };

TEST_P(CalendarZoneNames, ReadsTheZoneAsTheCLibraryDoes)
{
    ScopedTimeZone zone(GetParam().tz);
    const Date noon = 1704110400.0;
    // The calendar and the C library are both checked against the same offset, so they can't drift
    // apart on how a TZ value is read.
    EXPECT_EQ(Calendar::current().timeZone().offsetFromUtc(Dates::toDateTime(noon)),
        GetParam().januaryOffset);
    EXPECT_EQ(localOffsetOfCLibrary(noon), GetParam().januaryOffset);
}

// A leading colon is accepted before a zone name. In a rule string the sign counts west of UTC, so
// CET-1 means 3600 s east. An unknown name falls back to UTC.
INSTANTIATE_TEST_SUITE_P(Names, CalendarZoneNames,
    ::testing::Values(ZoneNameCase { ":Europe/Rome", 3600 },
        ZoneNameCase { "CET-1CEST,M3.5.0,M10.5.0/3", 3600 }, ZoneNameCase { "Asia/Kolkata", 19800 },
        ZoneNameCase { "No/Such_Zone", 0 }, ZoneNameCase { "", 0 }));
