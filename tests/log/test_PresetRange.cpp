// The log's date-range choices: their tags and stored form, their intervals on the clock's day,
// their titles, and what the date-range field says about a span.
#include "RunsFixture.h"

#include "log/DateRangeText.h"
#include "log/PresetRange.h"
#include "platform/Localization.h"
#include "store/RunGroupsOfSessions.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <string>

namespace {
// Seconds in a plain UTC day. A calendar day can differ from this, as the 25-hour day in Rome
// below shows, so `day` suits only dates with no clock change between them.
constexpr double day = 86400;
constexpr Date noon = RunsFixture::noon; // Thursday 2026-01-15 12:00 UTC
constexpr Date today = RunsFixture::today;
using Case = PresetRange::Case;

// Runs each test at a fixed moment, with date texts in the C locale so that the expected strings
// don't depend on the machine. Both the language and the default locale are process-wide, so
// TearDown sets them again for the tests that follow.
class PresetRangeTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override
    {
        Localization::setLanguage(QString());
        QLocale::setDefault(QLocale::system());
    }
    // A member, not a local, so the virtual time is already noon when SetUp runs and stays in
    // force until after TearDown.
    ScopedVirtualLoop clock { noon };
};

// ---- From the stored form ----

struct RawCase {
    const char* label;
    int tag;
    // A code rather than an interval, so the table rows stay short; intervalFor turns it into
    // dates.
    int interval; // 0 none, 1 today's, 2 last week's, 3 another
    std::optional<Case> expected;
    // Read only when `expected` is custom. The other rows put 0 here, and the test then demands
    // that customInterval() be empty.
    int expectedInterval; // of a custom result, as `interval`
};

class FromRawValue : public PresetRangeTest, public ::testing::WithParamInterface<RawCase> { };

// 12 January 00:00 to 14 January 00:00. It matches neither today's interval nor last week's, so a
// stored form holding it without a button can only come back as custom.
const DateInterval other(today - 3 * day, today - day);

// Builds the intervals from the same `today` as the fixture's clock. Codes 1 and 2 must equal what
// the presets compute at noon, or the rows without a button would fall through to custom. Code 0
// ends at the nullopt below the switch.
std::optional<DateInterval> intervalFor(int which)
{
    switch (which) {
    case 1:
        return DateInterval(today, today + day);
    case 2:
        return DateInterval(today - 7 * day, today);
    case 3:
        return other;
    }
    return std::nullopt;
}

// A tag from 0 to 5 decides the case alone. Tag -1 leaves the choice to the interval: none gives
// clear, today's or last week's gives that preset, and another becomes custom. Tags outside -1 to
// 5 give no range at all.
TEST_P(FromRawValue, PicksTheCaseByTagAndInterval)
{
    const RawCase& c = GetParam();
    const std::optional<PresetRange> range
        = PresetRange::fromRawValue({ c.tag, intervalFor(c.interval) });
    // An assertion rather than an expectation, because the lines below dereference both optionals.
    // Rows that expect nothing leave at the return.
    ASSERT_EQ(range.has_value(), c.expected.has_value());
    if (!range)
        return;
    EXPECT_EQ(range->kind(), *c.expected);
    if (*c.expected == Case::custom)
        EXPECT_EQ(range->customInterval(), intervalFor(c.expectedInterval));
    else
        EXPECT_EQ(range->customInterval(), std::nullopt);
}

// Tag 5 without an interval still gives a custom range, filled with the clock's day: 15 January
// 00:00 to 16 January 00:00. Tags 0 to 4 drop a stored interval, so { 3, other } is last month and
// keeps no trace of `other`.
INSTANTIATE_TEST_SUITE_P(Table, FromRawValue,
    ::testing::Values(RawCase { "NoButtonNoInterval", -1, 0, Case::clear, 0 },
        RawCase { "NoButtonTodaysInterval", -1, 1, Case::today, 0 },
        RawCase { "NoButtonLastWeeksInterval", -1, 2, Case::lastWeek, 0 },
        RawCase { "NoButtonAnotherInterval", -1, 3, Case::custom, 3 },
        RawCase { "ClearIgnoresTheInterval", 0, 3, Case::clear, 0 },
        RawCase { "TodayIgnoresTheInterval", 1, 3, Case::today, 0 },
        RawCase { "LastWeek", 2, 0, Case::lastWeek, 0 },
        RawCase { "LastMonthWhateverTheInterval", 3, 3, Case::lastMonth, 0 },
        RawCase { "LastYear", 4, 1, Case::lastYear, 0 },
        RawCase { "CustomWithoutIntervalIsToday", 5, 0, Case::custom, 1 },
        RawCase { "CustomKeepsItsInterval", 5, 3, Case::custom, 3 },
        RawCase { "SixIsNothing", 6, 0, std::nullopt, 0 },
        RawCase { "MinusTwoIsNothing", -2, 1, std::nullopt, 0 }),
    [](const auto& info) { return std::string(info.param.label); });

// The tags are what gets stored, so renumbering the cases would change the meaning of values
// already written. The loop at the end sends every case through rawValue() and back, which also
// shows that a custom range keeps its dates.
TEST_F(PresetRangeTest, TheStoredFormCarriesAnIntervalForACustomRangeOnly)
{
    using Raw = PresetRange::RawValue;
    EXPECT_EQ(PresetRange::clear().rawValue(), (Raw { 0, std::nullopt }));
    EXPECT_EQ(PresetRange::today().rawValue(), (Raw { 1, std::nullopt }));
    EXPECT_EQ(PresetRange::lastWeek().rawValue(), (Raw { 2, std::nullopt }));
    EXPECT_EQ(PresetRange::lastMonth().rawValue(), (Raw { 3, std::nullopt }));
    EXPECT_EQ(PresetRange::lastYear().rawValue(), (Raw { 4, std::nullopt }));
    EXPECT_EQ(PresetRange::custom(other).rawValue(), (Raw { 5, other }));
    // A default-constructed range is the lifetime choice, the one with no interval.
    EXPECT_EQ(PresetRange().kind(), Case::clear);
    for (const PresetRange& range :
        { PresetRange::clear(), PresetRange::today(), PresetRange::lastWeek(),
            PresetRange::lastMonth(), PresetRange::lastYear(), PresetRange::custom(other) })
        EXPECT_EQ(PresetRange::fromRawValue(range.rawValue()), range);
}

// ---- Intervals ----

struct IntervalCase {
    const char* label;
    const char* zone;
    Date now;
    PresetRange range;
    Date start;
    Date end;
};

// Doesn't build on PresetRangeTest, since each row brings its own time zone and moment.
class PresetInterval : public ::testing::TestWithParam<IntervalCase> { };

// Asks twice: once with the moment read from the clock and once with it passed in. Both must give
// the same dates, so a caller may use either form.
TEST_P(PresetInterval, FollowsTheCalendarOfTheClocksDay)
{
    const IntervalCase& c = GetParam();
    ScopedTimeZone zone(c.zone);
    ScopedVirtualLoop clock(c.now);
    EXPECT_EQ(c.range.interval(), DateInterval(c.start, c.end));
    EXPECT_EQ(c.range.interval(c.now), DateInterval(c.start, c.end));
}

constexpr Date march31 = 1774958400; // 2026-03-31 12:00 UTC
constexpr Date leapNoon = 1709208000; // 2024-02-29 12:00 UTC
constexpr Date romeOctober25 = 1792879200; // 00:00 in Rome, 25 hours before the next midnight

// Last week, month and year end at the midnight that begins today, so today itself is left out. A
// day missing from the target month falls back to that month's last: 31 March gives 28 February,
// and 29 February 2024 gives 28 February 2023. In Rome, today is 90000 seconds long, so its end
// has to come from the calendar and not from adding 86400.
INSTANTIATE_TEST_SUITE_P(Table, PresetInterval,
    ::testing::Values(
        IntervalCase { "Today", "UTC", noon, PresetRange::today(), today, today + day },
        IntervalCase { "LastWeekEndsWhereTodayBegins", "UTC", noon, PresetRange::lastWeek(),
            1767830400, today },
        IntervalCase { "LastMonth", "UTC", noon, PresetRange::lastMonth(), 1765756800, today },
        IntervalCase { "LastYear", "UTC", noon, PresetRange::lastYear(), 1736899200, today },
        IntervalCase { "LastMonthOfTheLastOfMarch", "UTC", march31, PresetRange::lastMonth(),
            1772236800, 1774915200 },
        IntervalCase { "LastYearOfALeapDay", "UTC", leapNoon, PresetRange::lastYear(), 1677542400,
            1709164800 },
        IntervalCase { "TodayOfTwentyFiveHours", "Europe/Rome", romeOctober25 + 12 * 3600,
            PresetRange::today(), romeOctober25, romeOctober25 + 25 * 3600 },
        IntervalCase {
            "CustomIsItsOwn", "UTC", noon, PresetRange::custom(other), other.start, other.end }),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PresetRangeTest, LifetimeHasNoInterval)
{
    EXPECT_EQ(PresetRange::clear().interval(), std::nullopt);
}

// A preset holds no dates of its own. Last week is 8 to 15 January before the clock advances and 9
// to 16 January after it, so an interval kept across midnight goes stale and has to be asked for
// again.
TEST_F(PresetRangeTest, TheIntervalsFollowTheClock)
{
    const std::optional<DateInterval> before = PresetRange::lastWeek().interval();
    clock.loop.advance(day);
    EXPECT_EQ(
        PresetRange::lastWeek().interval(), DateInterval(before->start + day, before->end + day));
}

// ---- Titles ----

TEST_F(PresetRangeTest, ThePresetsAreTitledByName)
{
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(PresetRange::clear().title(), QStringLiteral("Lifetime"));
    EXPECT_EQ(PresetRange::today().title(), QStringLiteral("Today"));
    EXPECT_EQ(PresetRange::lastWeek().title(), QStringLiteral("Last Week"));
    EXPECT_EQ(PresetRange::lastMonth().title(), QStringLiteral("Last Month"));
    EXPECT_EQ(PresetRange::lastYear().title(), QStringLiteral("Last Year"));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(PresetRange::lastWeek().title(), QStringLiteral("Ultima settimana"));
}

// The title comes from the length alone, not from the dates: nine days split into one week and two
// days, and 21 days are three weeks with no days part. The same range object gives its title in
// the language set at the time of the call.
TEST_F(PresetRangeTest, ACustomRangeIsTitledByItsLengthInWords)
{
    const PresetRange nineDays = PresetRange::custom(DateInterval(today - 9 * day, today));
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(nineDays.title(), QStringLiteral("one week, two days"));
    EXPECT_EQ(
        PresetRange::custom(DateInterval(today, today + day)).title(), QStringLiteral("one day"));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(nineDays.title(), QStringLiteral("una settimana, due giorni"));
    EXPECT_EQ(PresetRange::custom(DateInterval(today - 21 * day, today)).title(),
        QStringLiteral("tre settimane"));
}

struct CorrectionCase {
    const char* text;
    const char* corrected;
};

// Needs no clock, locale or language, because the correction is a static function from text to
// text.
class CustomTitleCorrection : public ::testing::TestWithParam<CorrectionCase> { };

TEST_P(CustomTitleCorrection, MendsTheItalianArticles)
{
    EXPECT_EQ(PresetRange::correctedCustomTitle(QString::fromUtf8(GetParam().text)),
        QString::fromUtf8(GetParam().corrected));
}

// The article follows the noun's gender: "uno" becomes "una" before settimana and "un" before
// anno, mese and giorno, at every place in the list. It also works at the end of a longer word,
// which turns "ventuno giorni" into "ventun giorni". Text without such a pair comes back
// unchanged, the empty string included.
INSTANTIATE_TEST_SUITE_P(Table, CustomTitleCorrection,
    ::testing::Values(CorrectionCase { "uno settimana", "una settimana" },
        CorrectionCase { "uno anno, uno mese", "un anno, un mese" },
        CorrectionCase { "uno settimana, uno giorno", "una settimana, un giorno" },
        CorrectionCase { "ventuno giorni", "ventun giorni" },
        // Plain and case-sensitive.
        CorrectionCase { "Uno settimana", "Uno settimana" },
        CorrectionCase { "one week", "one week" }, CorrectionCase { "", "" }));

// ---- The date-range field ----

TEST_F(PresetRangeTest, ADayOrLessShowsOneDate)
{
    EXPECT_EQ(dateRangeFieldText(DateInterval(today, today + day)),
        QStringLiteral("Thursday, 15 January 2026"));
    EXPECT_EQ(dateRangeFieldText(DateInterval(today + 3600, today + 7200)),
        QStringLiteral("Thursday, 15 January 2026"));
}

TEST_F(PresetRangeTest, LongerShowsFromAndTo)
{
    EXPECT_EQ(dateRangeFieldText(DateInterval(today - 7 * day, today)),
        QStringLiteral("From Thursday, 8 January 2026 to Thursday, 15 January 2026"));
    // One second past a day is enough for two dates. The second is the day of the end instant
    // itself, so a week ending at today's midnight reads "to Thursday, 15 January" although it
    // holds nothing of that day.
    EXPECT_EQ(dateRangeFieldText(DateInterval(today, today + day + 1)),
        QStringLiteral("From Thursday, 15 January 2026 to Friday, 16 January 2026"));
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_TRUE(dateRangeFieldText(DateInterval(today - 7 * day, today)).startsWith(u"Da "));
}

// The field goes by length in seconds, not by calendar days. This day lasts 25 hours, more than
// 86400 seconds, so it gets the two-date form even though the range is the Today preset.
TEST_F(PresetRangeTest, TodayOfTwentyFiveHoursShowsTwoDates)
{
    ScopedTimeZone rome("Europe/Rome");
    // Ten hours after Rome's midnight, which is 09:00 by the wall since the clocks went back in
    // between.
    clock.loop.setWall(romeOctober25 + 10 * 3600);
    EXPECT_EQ(dateRangeFieldText(*PresetRange::today().interval()),
        QStringLiteral("From Sunday, 25 October 2026 to Monday, 26 October 2026"));
}

// Sessions on 10 January and across the midnight of 12 to 13 January give three groups. The
// interval runs from 10 January 00:00 to 14 January 00:00, and the empty 11 January between them
// doesn't matter. Without groups it is the day of the moment passed in.
TEST_F(PresetRangeTest, TheListedDaysRunFromTheFirstGroupToTheDayAfterTheLast)
{
    RunsFixture store;
    EXPECT_EQ(intervalOfRunGroups({}, noon), DateInterval(today, today + day));
    RunList runs = { store.run(today - 5 * day + 3600, today - 5 * day + 7200),
        store.run(today - 2 * day - 3600, today - 2 * day + 3600) };
    const RunGroupList groups
        = makeRunGroups(nullptr, std::nullopt, std::nullopt, [&runs] { return runs; });
    // The second session starts at 23:00 and ends at 01:00, so it makes a group on both days: two
    // sessions, three groups.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(intervalOfRunGroups(groups, noon), DateInterval(today - 5 * day, today - day));
    EXPECT_EQ(dateRangeFieldText(intervalOfRunGroups({}, noon)),
        QStringLiteral("Thursday, 15 January 2026"));
}
} // namespace
