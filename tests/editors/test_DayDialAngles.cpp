// Times and degrees on the day dial: one turn is 86400 s from the shown day's start, whatever
// the day's real length, clamped to the day; and the sessions of the shown day, read through
// the index, drawn where their times say.
#include "DialTestSupport.h"

#include "editors/DayDialAngles.h"

#include <gtest/gtest.h>

namespace {

class DayDialAnglesTest : public DialTest { };

TEST_F(DayDialAnglesTest, ATimeOfDayIsItsShareOfTheTurn)
{
    const DayDialAngles angles(at(0));
    struct Case {
        Date date;
        double degrees;
    };
    for (const Case& c : std::vector<Case> { { at(0), 0 }, { at(6), 90 }, { at(14, 30), 217.5 },
             { at(0, 0, 1), 360 }, { at(23, 0, -1), -15 } }) {
        EXPECT_DOUBLE_EQ(angles.degrees(c.date), c.degrees);
        EXPECT_DOUBLE_EQ(angles.date(c.degrees), c.date);
    }
    EXPECT_DOUBLE_EQ(DayDialAngles::degreesOfDuration(60), 0.25);
    EXPECT_EQ(angles.intervalAngles(DateInterval(at(22, 0, -1), at(1))), (AngleRange { 0, 15 }));
    EXPECT_EQ(angles.intervalAngles(DateInterval(at(23), at(2, 0, 1))), (AngleRange { 345, 360 }));
}

TEST_F(DayDialAnglesTest, ASessionOverMidnightIsOnBothDaysDials)
{
    const auto night = work(task, at(23, 0, -1), at(1));
    const DayDialAngles today(at(0));
    const DayDialAngles yesterday(at(0, 0, -1));
    EXPECT_EQ(today.runAngles(*night, now()), (AngleRange { 0, 15 }));
    EXPECT_EQ(yesterday.runAngles(*night, now()), (AngleRange { 345, 360 }));
    // Ending at midnight, a session of the day before is an empty slice at the top.
    const auto evening = work(task, at(22, 0, -1), at(0));
    EXPECT_EQ(today.runAngles(*evening, now()), (AngleRange { 0, 0 }));
}

TEST_F(DayDialAnglesTest, RunningAndOpenSessionsReachNowOrTheDaysEnd)
{
    setNow(at(10));
    const auto live = running(task, at(9));
    EXPECT_EQ(DayDialAngles(at(0)).runAngles(*live, now()), (AngleRange { 135, 150 }));
    // Shown on the day it began, a session running since yesterday reaches that day's end.
    const auto sinceYesterday = running(task, at(20, 0, -1));
    EXPECT_EQ(
        DayDialAngles(at(0, 0, -1)).runAngles(*sinceYesterday, now()), (AngleRange { 300, 360 }));
    auto noEnd = work(task, at(8), at(8));
    noEnd->setEndDate(std::nullopt);
    EXPECT_EQ(DayDialAngles(at(0)).runAngles(*noEnd, now()), (AngleRange { 120, 360 }));
    auto noStart = work(task, at(8), at(11));
    noStart->setStartDate(std::nullopt);
    EXPECT_EQ(DayDialAngles(at(0)).runAngles(*noStart, now()), (AngleRange { 150, 165 }));
    // An end before the start: an empty slice at the start.
    const auto reversed = work(task, at(9), at(8));
    EXPECT_EQ(DayDialAngles(at(0)).runAngles(*reversed, now()), (AngleRange { 135, 135 }));
}

TEST_F(DayDialAnglesTest, OnTheLongDayOfOctoberTheTwentyFifthHourIsClampedAtTheEnd)
{
    // 2026-10-25 in Rome has 25 hours: the clocks go back at 03:00.
    const Date day = rome(2026, 10, 25);
    const Date next = rome(2026, 10, 26);
    ASSERT_EQ(next - day, 25 * 3600.0);
    setNow(next + 3600);
    const auto late = work(task, next - 1800, next - 600); // in the 25th hour
    const DayDialAngles angles(day);
    EXPECT_EQ(angles.runAngles(*late, now()), (AngleRange { 360, 360 }));
    // From 22:00 (23 hours after midnight) to 23:50 (24 h 50 min after it).
    const auto acrossTheEnd = work(task, rome(2026, 10, 25, 22), rome(2026, 10, 25, 23, 50));
    EXPECT_EQ(angles.runAngles(*acrossTheEnd, now()), (AngleRange { 345, 360 }));
    // The day's sessions still include the 25th hour's.
    const auto fat = makeFatGroup(*manager, day);
    EXPECT_TRUE(fat->contains(*late));
}

} // namespace
