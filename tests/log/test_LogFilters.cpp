// The log's four filters as one test of a session, and the four totals of what passes.
#include "RunsFixture.h"

#include "log/LogFilters.h"
#include "log/LogTotals.h"
#include "log/PresetRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {
// Checks which sessions the kind, text, date and duration filters let through, and how sessions
// are added up. Each table row pairs a set of filters with a description of one session; the test
// builds that session in a RunsFixture and asks both the direct call and the predicate. Filters a
// row does not set let the session pass. The totals tests hand lists straight to LogTotals, with
// no filter in between.
constexpr Date today = RunsFixture::today;
constexpr Date noon = RunsFixture::noon;
constexpr double hour = 3600;
constexpr double day = 86400;

// Rows are built when the table is registered, before a fixture exists, so they hold only plain
// data about the session. A missing kind or description is a different case from an empty one.
struct FilterCase {
    const char* label;
    LogFilters filters;
    const char* kind; // nullptr: no kind
    const char* description; // nullptr: no description
    Date start;
    Date end; // NaN: still running
    bool passes;
};

// This and the helpers below set a single filter and leave the others at their defaults, so a row
// that fails points to one filter.
LogFilters kind(Mode mode)
{
    LogFilters f;
    f.filteredMode = mode;
    return f;
}

LogFilters text(const char* part)
{
    LogFilters f;
    f.descriptionFilter = QString::fromUtf8(part);
    return f;
}

// Yesterday, both ends inside.
LogFilters yesterday()
{
    LogFilters f;
    f.dateRange = DateInterval(today - day, today);
    return f;
}

LogFilters lasting(double lower, double upper)
{
    LogFilters f;
    // Both bounds belong to the range: with 300 to 5400 seconds, 300 and 5400 pass, while 299 and
    // 5401 do not.
    f.durationRange = DurationRange::ClosedRange { lower, upper };
    return f;
}

// Filled in by the test, once its clock is set.
LogFilters lastWeek()
{
    LogFilters f;
    // Only a marker. The real interval depends on the clock, which is not yet set while the table
    // is being built, so the test swaps it in later.
    f.descriptionFilter = QStringLiteral("<last week>");
    return f;
}

// NaN is not equal even to itself, so the test has to recognise it with isnan.
constexpr double open = std::numeric_limits<double>::quiet_NaN();
const Date y = today - day; // the start of yesterday

class RunPassesFilters : public ::testing::TestWithParam<FilterCase> {
protected:
    RunsFixture store;
};

TEST_P(RunPassesFilters, DecidesOneSession)
{
    // A copy, because the parameter is const and the marker may have to be replaced.
    FilterCase c = GetParam();
    if (c.filters.descriptionFilter == QStringLiteral("<last week>")) {
        // The marker must go, or it would act as a text filter and reject every last-week row.
        c.filters.descriptionFilter.clear();
        c.filters.dateRange = PresetRange::lastWeek().interval();
    }
    auto run = std::isnan(c.end) ? store.running(c.start) : store.run(c.start, c.end);
    run->setKind(c.kind ? std::optional<QString>(QString::fromUtf8(c.kind)) : std::nullopt);
    run->setRunDescription(
        c.description ? std::optional<QString>(QString::fromUtf8(c.description)) : std::nullopt);
    EXPECT_EQ(c.filters.runPassesFilters(*run), c.passes);
    // The same question through the predicate form, which must agree with the direct call.
    EXPECT_EQ(c.filters.runPassesFilters()(*run), c.passes);
}

// A date range accepts a session when its start or its end lies inside, limits included. One that
// covers all of yesterday, from an hour before to an hour after, has neither end inside and is
// left out. Work means every kind but "break", even a missing one, whereas Break needs exactly
// that kind. A duration range leaves out the running session however wide it is.
INSTANTIATE_TEST_SUITE_P(Table, RunPassesFilters,
    ::testing::Values(
        FilterCase { "NoFilterPassesARunningSession", {}, "work", nullptr, noon - hour, open, true },
        FilterCase { "WorkListsWork", kind(Mode::Work), "work", "", y, y + hour, true },
        FilterCase { "WorkLeavesOutBreaks", kind(Mode::Work), "break", "", y, y + hour, false },
        FilterCase { "AMissingKindIsWork", kind(Mode::Work), nullptr, "", y, y + hour, true },
        FilterCase { "AnyOtherKindIsWork", kind(Mode::Work), "rest", "", y, y + hour, true },
        FilterCase { "BreakLeavesOutOtherKinds", kind(Mode::Break), "rest", "", y, y + hour, false },
        FilterCase { "BreakListsBreaks", kind(Mode::Break), "break", "", y, y + hour, true },
        FilterCase { "TextIgnoresCase", text("abc"), "work", "ABC", y, y + hour, true },
        FilterCase { "TextInsideAWord", text("abc"), "work", "xabcx", y, y + hour, true },
        FilterCase { "TextIgnoresDiacritics", text("abc"), "work", "ábc", y, y + hour, true },
        FilterCase { "FilterWithAccentFindsPlain", text("àbc"), "work", "abc", y, y + hour, true },
        FilterCase { "TextMustBeWhole", text("abc"), "work", "ab c", y, y + hour, false },
        FilterCase { "NoDescriptionFailsAText", text("abc"), "work", nullptr, y, y + hour, false },
        FilterCase { "EmptyTextPassesNoDescription", text(""), "work", nullptr, y, y + hour, true },
        FilterCase { "StartsBeforeEndsInside", yesterday(), "work", "", y - hour, y + hour, true },
        FilterCase { "StartsInsideStillRunning", yesterday(), "work", "", y + hour, open, true },
        FilterCase { "RunningFromBefore", yesterday(), "work", "", y - hour, open, false },
        FilterCase { "CoversTheWholeRange", yesterday(), "work", "", y - hour, today + hour, false },
        FilterCase { "EndsOnTheRangesStart", yesterday(), "work", "", y - hour, y, true },
        FilterCase { "StartsOnTheRangesEnd", yesterday(), "work", "", today, today + hour, true },
        FilterCase { "WhollyBefore", yesterday(), "work", "", y - 2 * hour, y - hour, false },
        FilterCase { "LastWeekLeavesOutToday", lastWeek(), "work", "", today + hour, noon, false },
        FilterCase { "LastWeekListsYesterday", lastWeek(), "work", "", y + hour, y + 2 * hour, true },
        FilterCase { "LastWeekListsItsFirstDay", lastWeek(), "work", "", today - 7 * day,
            today - 7 * day + hour, true },
        FilterCase { "LastWeekLeavesOutTheDayBefore", lastWeek(), "work", "",
            today - 7 * day - 2 * hour, today - 7 * day - hour, false },
        FilterCase { "ShortestInside", lasting(300, 5400), "work", "", y, y + 300, true },
        FilterCase { "LongestInside", lasting(300, 5400), "work", "", y, y + 5400, true },
        FilterCase { "TooShort", lasting(300, 5400), "work", "", y, y + 299, false },
        FilterCase { "TooLong", lasting(300, 5400), "work", "", y, y + 5401, false },
        FilterCase { "ARangeHidesTheRunningSession", lasting(0, 86400), "work", "", noon - 60,
            open, false },
        FilterCase { "AllFourTogether",
            [] {
                // The session is a break of 3600 seconds, within 60 to 7200, lies inside
                // yesterday, and its "Coffee" matches "coffee" without regard to case.
                LogFilters f = lasting(60, 7200);
                f.filteredMode = Mode::Break;
                f.descriptionFilter = QStringLiteral("coffee");
                f.dateRange = DateInterval(today - day, today);
                return f;
            }(),
            "break", "Coffee with Ada", y + hour, y + 2 * hour, true },
        FilterCase { "OneOfFourFails",
            [] {
                // Length and text both match here; the kind alone rejects the session, so one
                // failing filter is enough.
                LogFilters f = lasting(60, 7200);
                f.filteredMode = Mode::Work;
                f.descriptionFilter = QStringLiteral("coffee");
                return f;
            }(),
            "break", "Coffee with Ada", y + hour, y + 2 * hour, false }),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RunPassesFiltersPredicate, KeepsTheFiltersOfTheMomentItWasMade)
{
    RunsFixture store;
    auto run = store.run(y, y + hour, QStringLiteral("work"), QStringLiteral("abc"));
    LogFilters filters = text("abc");
    // The predicate holds its own copy of the filters. The changes below would reject the session
    // twice over, by text and by kind, yet it still passes.
    const LogFilters::Predicate predicate = filters.runPassesFilters();
    filters.descriptionFilter = QStringLiteral("zzz");
    filters.filteredMode = Mode::Break;
    EXPECT_TRUE(predicate(*run));
    EXPECT_FALSE(filters.runPassesFilters(*run));
}

TEST(RunPassesFiltersPredicate, AStartlessSessionCountsFromNow)
{
    RunsFixture store;
    auto run = store.run(y, noon + hour);
    run->setStartDate(std::nullopt);
    LogFilters filters;
    // The session ends an hour after noon, outside this range, so it can pass only if its missing
    // start is taken as the present moment, noon.
    filters.dateRange = DateInterval(noon - 60, noon + 60);
    EXPECT_TRUE(filters.runPassesFilters(*run));
    // This range holds the start that was removed, so passing here would mean the old date was
    // still in use.
    filters.dateRange = DateInterval(y, y + hour);
    EXPECT_FALSE(filters.runPassesFilters(*run));
}

// ---- Totals ----

TEST(LogTotalsOf, NothingToCountGivesFourZeros)
{
    RunsFixture store;
    EXPECT_EQ(LogTotals::of({}), LogTotals {});
    // With only a running session the count is zero as well, and the average must come out as 0,
    // not as a division by zero.
    EXPECT_EQ(LogTotals::of({ store.running(noon - hour) }), LogTotals {});
}

TEST(LogTotalsOf, CountsTheFinishedSessionsOnceAndLeavesOutTheRunningOne)
{
    RunsFixture store;
    const RunList runs = {
        store.run(y + hour, y + hour + 600),
        // Over midnight: listed under two days, counted once.
        store.run(today - hour, today + 2 * hour),
        store.run(today + 3 * hour, today + 3 * hour + 1200, QStringLiteral("break")),
        store.running(noon - 60),
    };
    const LogTotals totals = LogTotals::of(runs);
    // 600 + 10800 + 1200 = 12600 seconds over three sessions gives an average of 4200. The running
    // session has lasted 60 seconds, so counting it would lower both the average and the shortest.
    // Breaks count like work.
    EXPECT_DOUBLE_EQ(totals.total, 600 + 3 * hour + 1200);
    EXPECT_DOUBLE_EQ(totals.average, (600 + 3 * hour + 1200) / 3);
    EXPECT_DOUBLE_EQ(totals.shortest, 600);
    EXPECT_DOUBLE_EQ(totals.longest, 3 * hour);
    using A = LogTotals::Aggregate;
    // The single aggregates must agree with the totals computed together.
    EXPECT_DOUBLE_EQ(aggregateDuration(runs, A::sum), totals.total);
    EXPECT_DOUBLE_EQ(aggregateDuration(runs, A::average), totals.average);
    EXPECT_DOUBLE_EQ(aggregateDuration(runs, A::min), 600);
    EXPECT_DOUBLE_EQ(aggregateDuration(runs, A::max), 3 * hour);
}
} // namespace
