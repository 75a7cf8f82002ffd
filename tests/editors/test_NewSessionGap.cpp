// Where a session added at a pointed moment of the day dial goes: centred on the moment in the
// free gap between the day's sessions of every task (0.5 s from each), cut at the gap's
// edges, never past the end of the day nor past now.
#include "DialTestSupport.h"

#include "editors/NewSessionGap.h"

#include <gtest/gtest.h>

namespace {

class NewSessionGapTest : public DialTest { };

TEST_F(NewSessionGapTest, TheSessionIsCentredOnTheMomentAndCutAtTheGapsEdges)
{
    // Seconds after the day's start.
    struct Neighbour {
        double from, to;
        bool ofOtherTask;
        bool running = false;
    };
    struct Case {
        const char* label;
        std::vector<Neighbour> neighbours;
        double pointed; // seconds after the day's start
        double length;
        double nowAfter; // seconds after the day's start
        std::optional<std::pair<double, double>> expected; // seconds after the day's start
    };
    constexpr double h = 3600;
    constexpr double day = 86400;
    for (const Case& c : std::vector<Case> {
             { "a past day without sessions at 23:50: cut at midnight", {}, 23 * h + 50 * 60, 3000,
                 2 * day, std::pair { 23 * h + 25 * 60, 24 * h } },
             { "between 09:00-10:00 and another task's 10:20-10:40 at 10:10: the gap exactly",
                 { { 9 * h, 10 * h, false }, { 10 * h + 1200, 10 * h + 2400, true } },
                 10 * h + 10 * 60, 3000, 2 * day,
                 std::pair { 10 * h + 0.5, 10 * h + 20 * 60 - 0.5 } },
             { "a gap longer than the length: the length, centred", {}, 14 * h, 3000, 2 * day,
                 std::pair { 14 * h - 1500, 14 * h + 1500 } },
             { "10 minutes after a neighbour's end: starts 0.5 s after it, not shifted",
                 { { 9 * h, 10 * h, false } }, 10 * h + 600, 3000, 2 * day,
                 std::pair { 10 * h + 0.5, 10 * h + 600 + 1500 } },
             { "a break takes its own length", {}, 15 * h, 600, 2 * day,
                 std::pair { 15 * h - 300, 15 * h + 300 } },
             { "a running session bounds it from above by its start",
                 { { 12 * h, 12 * h, true, true } }, 11 * h + 50 * 60, 3000, 13 * h,
                 std::pair { 11 * h + 25 * 60, 12 * h - 0.5 } },
             { "today: never past now", {}, 9 * h + 50 * 60, 3000, 10 * h,
                 std::pair { 9 * h + 25 * 60, 10 * h } },
             { "a moment in the half second after a session: from the gap's edge",
                 { { 9 * h, 10 * h, false } }, 10 * h + 0.2, 600, 2 * day,
                 std::pair { 10 * h + 0.5, 10 * h + 0.5 + 300 } },
             { "sessions less than a second apart leave no gap",
                 { { 9 * h, 10 * h, false }, { 10 * h + 0.8, 11 * h, false } }, 10 * h + 0.4, 3000,
                 2 * day, std::nullopt },
             { "no length, no session", {}, 14 * h, 0, 2 * day, std::nullopt },
         }) {
        RunList runs;
        for (const Neighbour& n : c.neighbours) {
            const auto& on = n.ofOtherTask ? other : task;
            runs.push_back(
                n.running ? running(on, at(0) + n.from) : work(on, at(0) + n.from, at(0) + n.to));
        }
        const auto interval = NewSessionGap::sessionInterval(
            runs, at(0) + c.pointed, at(0), c.length, at(0) + c.nowAfter);
        ASSERT_EQ(interval.has_value(), c.expected.has_value()) << c.label;
        if (!interval)
            continue;
        EXPECT_NEAR(interval->start - at(0), c.expected->first, 1e-6) << c.label;
        EXPECT_NEAR(interval->end - at(0), c.expected->second, 1e-6) << c.label;
    }
}

TEST_F(NewSessionGapTest, TheFreeGapIsBoundedByTheDayAndNow)
{
    work(task, at(9), at(10));
    const RunList none;
    // A day that is over: the whole day.
    EXPECT_EQ(NewSessionGap::freeGap(none, at(12), at(0), at(12, 0, 3)),
        DateInterval(at(0), at(0) + 86400));
    // Today at noon: up to noon; from noon on nothing is left.
    EXPECT_EQ(NewSessionGap::freeGap(none, at(11), at(0), at(12)), DateInterval(at(0), at(12)));
    EXPECT_FALSE(NewSessionGap::freeGap(none, at(12), at(0), at(0) - 1));
}

} // namespace
