/*
 * Holds the fast day lookup of DayCalendar against the slower Calendar, which serves as the
 * reference, and against days whose length is known. Neither lookup is given a zone: both follow
 * the one that ScopedTimeZone puts in force for its block, so it has to be in place before they
 * are called.
 */
#include "store/DayCalendar.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {
// The zone is passed explicitly, so expected values do not depend on the zone in force.
Date local(const char* zone, int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return Dates::fromDateTime(QDateTime(QDate(y, m, d), QTime(h, min, s), QTimeZone(zone)));
}

// The fast days must be Calendar's days, in zones with ordinary, midnight and odd clock changes.
TEST(DayCalendar, AgreesWithTheCalendarEverywhere)
{
    const char* zones[] = { "Europe/Rome", "UTC", "America/Sao_Paulo", "Asia/Beirut",
        "Australia/Lord_Howe", "America/Havana", "Pacific/Apia", "Asia/Kolkata" };
    // The fixed seed makes a failure repeatable. The moments run from about 1947 to 2042, counted
    // in seconds from 1970.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> moments(-700'000'000.0, 2'300'000'000.0);
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        // Both loops share this count, so a zone that is wrong throughout stops soon after five
        // failures instead of flooding the output.
        int mismatches = 0;
        for (int i = 0; i < 2000 && mismatches < 5; ++i) {
            const Date date = moments(random);
            const DateInterval fast = DayCalendar::dayInterval(date);
            const DateInterval slow = Calendar::current().dayInterval(date);
            if (!(fast == slow)) {
                ++mismatches;
                ADD_FAILURE() << std::fixed << date << ": " << fast.start << "-" << fast.end
                              << " vs " << slow.start << "-" << slow.end;
            }
        }
        // Every midnight and the seconds around it for two years of days.
        Date day = Calendar::current().startOfDay(1'600'000'000.0);
        for (int i = 0; i < 800 && mismatches < 5; ++i) {
            // Half a second before midnight belongs to the previous day. In Rome, 7200 s after
            // midnight is the very instant at which the clocks go forward in spring.
            for (Date date : { day - 0.5, day, day + 0.25, day + 7200.0 }) {
                if (!(DayCalendar::dayInterval(date) == Calendar::current().dayInterval(date))) {
                    ++mismatches;
                    ADD_FAILURE() << std::fixed << "around midnight " << date;
                }
            }
            // Adding 86400 s instead would drift off midnight at the first clock change.
            day = Calendar::current().startOfNextDay(day);
        }
    }
}

TEST(DayCalendar, DaysOfTheClockChangesInRome)
{
    ScopedTimeZone tz("Europe/Rome");
    struct Case {
        const char* name;
        Date date;
        double length;
    };
    const Case cases[] = {
        { "spring forward", local("Europe/Rome", 2024, 3, 31, 12), 23 * 3600.0 },
        { "fall back", local("Europe/Rome", 2024, 10, 27, 1, 30), 25 * 3600.0 },
        { "ordinary", local("Europe/Rome", 2024, 3, 2, 23, 59, 59), 24 * 3600.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DateInterval day = DayCalendar::dayInterval(c.date);
        EXPECT_EQ(day.duration(), c.length);
        // The start belongs to the day and the end does not.
        EXPECT_LE(day.start, c.date);
        EXPECT_GT(day.end, c.date);
        EXPECT_EQ(Calendar::current().localDateTime(day.start).time(), QTime(0, 0));
    }
}

TEST(DayCalendar, FollowsAChangeOfZone)
{
    const Date moment = 1'700'000'000.0; // 2023-11-14 22:13:20 UTC
    {
        // This moment is 23:13:20 on the 14th in Rome and 07:13:20 on the 15th in Tokyo, so a day
        // remembered from one zone would be wrong in the other.
        ScopedTimeZone tz("Europe/Rome");
        EXPECT_EQ(DayCalendar::startOfDay(moment), local("Europe/Rome", 2023, 11, 14));
    }
    {
        ScopedTimeZone tz("Asia/Tokyo");
        EXPECT_EQ(DayCalendar::startOfDay(moment), local("Asia/Tokyo", 2023, 11, 15));
    }
}
} // namespace
