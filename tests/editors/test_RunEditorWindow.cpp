// The session editor's window arithmetic, without widgets: the unit, the available range, the
// lead-in rules, the knob values, the range read back from the knobs and the zoom.
#include "editors/RunEditorWindow.h"

#include "store/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// 2024-01-10 00:00:00 UTC.
constexpr Date day = 1704844800.0;

// Hours may lie outside 0 to 23: at(-1) is 23:00 of the day before. The seconds take fractions,
// for the half-second gaps between sessions.
constexpr Date at(int h, int m = 0, double s = 0)
{
    return day + h * 3600.0 + m * 60.0 + s;
}

// A window over `range` with `available` as its room, plain mode.
RunEditorWindow window(DateInterval range, DateInterval available, double maxDuration = 0)
{
    RunEditorWindow w;
    w.range = range;
    w.availableRange = available;
    w.maxDuration = maxDuration;
    return w;
}

// The setting counts only when it is finite and strictly above one second. It is not rounded, so
// 1.5 stays 1.5, while NaN and both infinities fall back to 1 and never reach the divisions by the
// unit.
TEST(RunEditorWindow, UnitIsTheMinimumRunTimeAboveOneSecondElseOne)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double minimumRunTime;
        double unit;
    } cases[] = { { 60, 60 }, { 1.5, 1.5 }, { 1, 1 }, { 0.5, 1 }, { 0, 1 }, { -30, 1 }, { nan, 1 },
        { inf, 1 }, { -inf, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ(RunEditorWindow::unit(c.minimumRunTime), c.unit) << c.minimumRunTime;
}

TEST(RunEditorWindow, UnitIsReadFromTheSettingAtEachUse)
{
    ScopedDefaults defaults;
    EXPECT_EQ(RunEditorWindow::unit(), 1) << "nothing stored";
    Settings::setMinimumRunTime(60);
    EXPECT_EQ(RunEditorWindow::unit(), 60);
    Settings::setMinimumRunTime(0.5);
    EXPECT_EQ(RunEditorWindow::unit(), 1);
    // Stored as text, past the typed setter, because setMinimumRunTime can only write numbers.
    UserDefaults::standard().setString(Settings::Key::minimumRunTime, QStringLiteral("many"));
    EXPECT_EQ(RunEditorWindow::unit(), 1) << "not a number";
}

// Plain mode, unit 60, a 10-minute session from 11:00 with room from 09:00 to 14:10.
TEST(RunEditorWindow, PlainWindowBetweenNeighbours)
{
    RunEditorWindow w = window({ at(11), at(11, 10) }, { at(9), at(14, 10) });
    const std::optional<double> span = w.zoomedSpan(false, 0, 0, 60);
    ASSERT_TRUE(span);
    EXPECT_EQ(*span, 18600);
    // zoomedSpan hands the new length back, and the test stores it: leadIn and layOut work from
    // maxDuration, so it has to be set before they are called.
    w.maxDuration = *span;
    // Centring would need (18600 - 600) / 2 = 9000 s before the session, but only 7200 s are free
    // there, so the lead-in is all of that room.
    EXPECT_EQ(w.leadIn(), 7200) << "the window starts at the available start";
    // Slider values count units of 60 s from the window's start: 18600 / 60 = 310 for the whole
    // window, 7200 / 60 = 120 for the start and ten more for the 600 s session. layOut also sets
    // referenceTimeOffset, the date of slider value 0.
    const RunEditorWindow::Placement p = w.layOut(60);
    EXPECT_EQ(p.maxValue, 310);
    EXPECT_EQ(p.start, 120);
    EXPECT_EQ(p.end, 130);
    EXPECT_EQ(w.referenceTimeOffset, at(9));
    EXPECT_EQ(w.zoomMaximum(), 18600);
    EXPECT_EQ(w.zoomMinimum(), 600);
}

// A side without a neighbour reaches half the window limit from the session: with 28800 s that is
// 4 h, so 11:00 goes back to 07:00 and 11:10 on to 15:10. Only an end found this way is held at
// now; a neighbour's limit stands even when it is later. When the resulting end lies before the
// start there is no interval, as with a start limit of 11:30 and an end held at 11:20.
TEST(RunEditorWindow, AvailableRangeFromNeighboursHalfWindowsAndNow)
{
    const DateInterval session { at(11), at(11, 10) };
    const struct {
        const char* name;
        std::optional<Date> minimumStart;
        std::optional<Date> maximumEnd;
        double windowLimit;
        Date now;
        std::optional<DateInterval> expected;
    } cases[] = {
        { "both neighbours", at(9), at(14, 10), 28800, at(20), DateInterval(at(9), at(14, 10)) },
        // No later neighbour, now an hour after the end: range end + 4 h would be later.
        { "held at now", at(9), std::nullopt, 28800, at(12, 10), DateInterval(at(9), at(12, 10)) },
        { "half a window after", at(9), std::nullopt, 28800, at(23),
            DateInterval(at(9), at(15, 10)) },
        { "half a window before", std::nullopt, at(14), 28800, at(23),
            DateInterval(at(7), at(14)) },
        { "a neighbour's limit is not held at now", at(9), at(14), 28800, at(11, 30),
            DateInterval(at(9), at(14)) },
        { "zoom: half a day each side", std::nullopt, std::nullopt, 86400, at(23, 59),
            DateInterval(at(-1), at(23, 10)) },
        // The start limit after now, no later neighbour: no interval can be formed.
        { "start limit after now", at(11, 30), std::nullopt, 28800, at(11, 20), std::nullopt },
        { "neighbours closer than the session", at(11, 0, 0.5), at(11, 0, 0.2), 28800, at(20),
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto available = RunEditorWindow::formAvailableRange(
            session, c.minimumStart, c.maximumEnd, c.windowLimit, c.now);
        EXPECT_EQ(available, c.expected);
    }
}

TEST(RunEditorWindow, TimeBeforeAndAfter)
{
    RunEditorWindow w = window({ at(11), at(11, 10) }, { at(9), at(12, 10) });
    EXPECT_EQ(w.timeBefore(), 7200);
    EXPECT_EQ(w.timeAfter(), 3600);
    // The available range is still set here; without a session there is nothing to measure from,
    // so both sides count as zero.
    w.range.reset();
    EXPECT_EQ(w.timeBefore(), 0);
    EXPECT_EQ(w.timeAfter(), 0);
}

// The spare time is the window less the session, here 3600 - 600 = 3000 s, and half of it, 1500 s,
// goes before the session if both sides have that much. With only 600 s before, the lead-in is
// 600; with only 600 s after, it is 3000 - 600 = 2400. The check for spare time comes first: a
// window no longer than the session gives 0 however much room there is.
TEST(RunEditorWindow, LeadInRulesFirstMatchWins)
{
    // A 10-minute session at 11:00; the window length and the room vary.
    const struct {
        const char* name;
        DateInterval available;
        double maxDuration;
        double leadIn;
    } cases[] = {
        { "no spare", { at(9), at(14) }, 600, 0 },
        { "less than the session", { at(9), at(14) }, 300, 0 },
        { "no time before", { at(11), at(14) }, 3600, 0 },
        { "no time after: the session ends the window", { at(9), at(11, 10) }, 3600, 3000 },
        { "little before: the window starts at the available start", { at(10, 50), at(14) }, 3600,
            600 },
        { "little after: the window ends at the available end", { at(9), at(11, 20) }, 3600, 2400 },
        { "room on both sides: centred", { at(9), at(14) }, 3600, 1500 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(window({ at(11), at(11, 10) }, c.available, c.maxDuration).leadIn(), c.leadIn);
    }
}

TEST(RunEditorWindow, SessionLongerThanItsAvailableSpan)
{
    // Overlapping data: the neighbours' limits lie inside the session.
    RunEditorWindow w = window({ at(11), at(12) }, { at(11, 10), at(11, 50) });
    // The limits leave only 40 minutes, 2400 s, for a session of 3600 s. The window must never be
    // shorter than the session, or the knobs would not fit on the slider.
    const std::optional<double> span = w.zoomedSpan(false, 0, 0, 60);
    ASSERT_TRUE(span);
    EXPECT_EQ(*span, 3600) << "raised to the session's length";
    w.maxDuration = *span;
    EXPECT_EQ(w.leadIn(), 0);
    const RunEditorWindow::Placement p = w.layOut(60);
    EXPECT_EQ(p.maxValue, 60);
    EXPECT_EQ(p.start, 0);
    EXPECT_EQ(p.end, 60);
}

TEST(RunEditorWindow, ZoomModeWindowIsThreeTimesTheSession)
{
    // A 20-minute session on a free day.
    const DateInterval session { at(11), at(11, 20) };
    RunEditorWindow w;
    // Set before windowLimit() is asked below, since the limit depends on the mode.
    w.useZoom = true;
    w.range = session;
    w.availableRange
        = *RunEditorWindow::formAvailableRange(session, {}, {}, w.windowLimit(), at(23, 59));
    const std::optional<double> span = w.zoomedSpan(false, 0, 0, 60);
    ASSERT_TRUE(span);
    EXPECT_EQ(*span, 3600);
    w.maxDuration = *span;
    // Half a day on each side of the 20 minutes makes 87600 s available; the maximum is cut to the
    // limit of one day.
    EXPECT_EQ(w.zoomMaximum(), 86400);
    EXPECT_FALSE(w.zoomedSpan(false, 0, 0, 60)) << "the same length changes nothing";
}

// The tolerance is a tenth of the old window, 6 minutes of 60. A knob closer than that to its edge
// asks for a new span, but only if there is free time beyond that edge. In the second case the
// knobs stand 10 and 20 minutes from the edges, so neither asks. The new span is three times the
// session: 3 * 1800 = 5400 s.
TEST(RunEditorWindow, ZoomHeuristicAfterADrag)
{
    // Old window 1 h, session 30 min, room on both sides; in zoom mode a new span of 90 min.
    const struct {
        const char* name;
        DateInterval available;
        double startKnobSeconds;
        std::optional<double> span;
    } cases[] = {
        { "start knob 5 min from the start: tol 6 min, re-zoom", { at(9), at(14) }, 300, 5400 },
        { "start knob 10 min from the start: the old window stays", { at(9), at(14) }, 600,
            std::nullopt },
        { "end knob 5 min from the end: re-zoom", { at(9), at(14) }, 1500, 5400 },
        { "start knob near the start without room before", { at(11), at(14) }, 300, std::nullopt },
        { "end knob near the end without room after", { at(9), at(11, 30) }, 1500, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunEditorWindow w = window({ at(11), at(11, 30) }, c.available, 3600);
        w.useZoom = true;
        // The table gives seconds and the knobs count minutes: 1500 s is value 25, which puts the
        // end knob at 55 of 60.
        const double start = c.startKnobSeconds / 60;
        EXPECT_EQ(w.zoomedSpan(true, start, start + 30, 60), c.span);
    }
}

TEST(RunEditorWindow, ZoomHeuristicTakesTheSpanWhenTheSessionFillsOrBarelyFillsTheWindow)
{
    // old − d < tol: a 55-minute session in a 1-hour window.
    RunEditorWindow nearlyFull = window({ at(11), at(11, 55) }, { at(9), at(14) }, 3600);
    EXPECT_EQ(nearlyFull.zoomedSpan(true, 2, 57, 60), std::optional<double>(5 * 3600));
    // d < tol: a 5-minute session in a 1-hour window, knobs in the middle.
    RunEditorWindow tiny = window({ at(11), at(11, 5) }, { at(9), at(14) }, 3600);
    EXPECT_EQ(tiny.zoomedSpan(true, 30, 35, 60), std::optional<double>(5 * 3600));
}

TEST(RunEditorWindow, UntouchedKnobsGiveTheSessionBackUnchanged)
{
    // A 90 s session off the minute grid; unit 60.
    const DateInterval session { at(11, 0, 17.25), at(11, 1, 47.25) };
    RunEditorWindow w = window(session, { at(9), at(14) }, 3600);
    // layOut has to come first: rangeFromSlider compares the knobs with the values placed here and
    // counts moved ones from the referenceTimeOffset set here.
    const RunEditorWindow::Placement p = w.layOut(60);
    EXPECT_EQ(p.end - p.start, 1) << "90 s is one whole unit on the slider";
    // A knob still at its placed value gives back the session's own date, not the one computed
    // from the grid. Otherwise merely opening the editor would turn 90 s into 60 s, and moving one
    // knob would shift the other end too.
    EXPECT_EQ(w.rangeFromSlider(p.start, p.end, 60), session);

    const struct {
        const char* name;
        double start;
        double end;
        DateInterval expected;
    } cases[] = {
        { "end knob one unit later", p.start, p.end + 1,
            DateInterval(session.start, w.referenceTimeOffset + (p.start + 2) * 60) },
        { "start knob one unit earlier", p.start - 1, p.end,
            DateInterval(w.referenceTimeOffset + (p.start - 1) * 60, session.end) },
        { "both moved", p.start + 3, p.end + 5,
            DateInterval(w.referenceTimeOffset + (p.start + 3) * 60,
                w.referenceTimeOffset + (p.end + 5) * 60) },
        { "a hair above a whole unit is that unit", p.start + 3 + 1e-9, p.end + 5 - 1e-9,
            DateInterval(w.referenceTimeOffset + (p.start + 3) * 60,
                w.referenceTimeOffset + (p.end + 5) * 60) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(w.rangeFromSlider(c.start, c.end, 60), c.expected);
    }
}

// Doubles of this size lie about 2.4e-7 s apart, so a difference meant to be 7200 s can come out
// slightly smaller. Cutting it down to whole units would then give 119 instead of 120; a value
// that close to a unit has to count as that unit.
TEST(RunEditorWindow, KnobValuesSurviveTheRoundingOfDatesNearToday)
{
    // Neighbour limits with the 0.5 s gap and dates whose differences carry rounding.
    const DateInterval session { at(11) + 0.1 + 0.2, at(11, 10) + 0.1 + 0.2 };
    RunEditorWindow w = window(session, { at(9) + 0.3, at(14, 10) + 0.3 }, 18600);
    const RunEditorWindow::Placement p = w.layOut(60);
    EXPECT_EQ(p.maxValue, 310);
    EXPECT_EQ(p.start, 120);
    EXPECT_EQ(p.end, 130);
}

TEST(RunEditorWindow, NoRangeLaysOutNothing)
{
    RunEditorWindow w;
    // A window length is set on purpose: the zeros below come from the missing session alone, and
    // no placement is remembered for a later comparison.
    w.maxDuration = 600;
    const RunEditorWindow::Placement p = w.layOut(60);
    EXPECT_EQ(p.maxValue, 0);
    EXPECT_EQ(p.start, 0);
    EXPECT_EQ(p.end, 0);
    EXPECT_FALSE(w.lastPlacement());
    EXPECT_FALSE(w.zoomedSpan(false, 0, 0, 60));
    EXPECT_EQ(w.leadIn(), 0);
}

} // namespace
