// The plain-text summary of a log's sessions: ten lines ending in line feeds, then the day
// groups and their sessions joined by carriage returns; the label of the total for each kind
// filter; the date line without a date range.
#include "LogTestSupport.h"

#include "log/SessionExportTexts.h"
#include "log/SessionsSummary.h"

#include <gtest/gtest.h>

namespace {

// English is set after the base class's own set-up and dropped before its tear-down, the reverse
// order.
class SessionsSummaryTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        Localization::setLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        Localization::setLanguage(QString());
        LogTest::TearDown();
    }
    // Only the label of the total depends on the mode. The figures are fixed texts, because the
    // summary prints the totals it is given and doesn't add up the sessions. They do fit
    // twoDays(): 1h, 10m and 1h make 2h 10m, on average 43m.
    static SessionsSummary::Header header(std::optional<Mode> mode = std::nullopt)
    {
        return { QStringLiteral("From Monday to Wednesday"), QStringLiteral("Report"),
            SessionExportTexts::totalLabel(mode) + QStringLiteral(": 2h 10m"),
            QStringLiteral("43m"), QStringLiteral("10m"), QStringLiteral("1h"),
            { QStringLiteral("Kind"), QStringLiteral("Description"), QStringLiteral("Duration"),
                QStringLiteral("Start"), QStringLiteral("End") } };
    }
    // Each group adds its day line and then a line per session to the same list, which
    // SessionsSummary::text later joins.
    QStringList detailLines(const RunGroupList& groups)
    {
        SessionExportTexts texts;
        QStringList lines;
        for (const auto& group : groups)
            SessionsSummary::appendGroupLines(lines, *group, texts);
        return lines;
    }
    // The session list is handed over as a function, here the task's sorted sessions, and the mode
    // narrows what gets grouped.
    RunGroupList groupsOf(std::optional<Mode> mode = std::nullopt)
    {
        return makeRunGroups(task, mode, std::nullopt, [this] { return task->sortedRuns(); });
    }
};

// Unlike the separated-values text, nothing is quoted here: Say "hi" goes in as it stands. A
// missing description leaves its field empty, so two tabs meet. The day line has two spaces before
// its total, 1h and 10m making 1h 10m for Tuesday.
TEST_F(SessionsSummaryTest, TenLinesEndInLineFeedsAndTheDetailsAreJoinedByCarriageReturns)
{
    twoDays();
    first->setRunDescription(QStringLiteral("Say \"hi\""));
    second->setRunDescription(std::nullopt);
    const QString text = SessionsSummary::text(header(), detailLines(groupsOf()));
    const QString yesterday = QStringLiteral("Tuesday, 2 January 2024");
    const QString today = QStringLiteral("Wednesday, 3 January 2024");
    const QString expected = QStringLiteral("Task Sessions\n"
                                            "Date: From Monday to Wednesday\n"
                                            "Name: Report\n"
                                            "Total time: 2h 10m\n"
                                            "Average: 43m\n"
                                            "Min: 10m\n"
                                            "Max: 1h\n"
                                            "\n"
                                            "Details:\n"
                                            "Kind\tDescription\tDuration\tStart\tEnd\n")
        + yesterday + QStringLiteral("  1h 10m\r") + QStringLiteral("work\tSay \"hi\"\t1h\t")
        + yesterday + QLatin1Char('\t') + yesterday + QLatin1Char('\r')
        + QStringLiteral("break\t\t10m\t") + yesterday + QLatin1Char('\t') + yesterday
        + QLatin1Char('\r') + today + QStringLiteral("  1h\r")
        + QStringLiteral("work\tGeneral Activity\t1h\t") + today + QLatin1Char('\t') + today;
    EXPECT_EQ(text, expected);
    // The ten line feeds belong to the head alone. Splitting the text at line feeds therefore
    // leaves all the details in one last piece, however many sessions there are.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 10);
    EXPECT_FALSE(text.contains(QStringLiteral("\r\n")));
}

// The tenth line keeps its line feed, so the count is the same with and without sessions.
TEST_F(SessionsSummaryTest, WithoutGroupsTheTextEndsWithTheColumnTitles)
{
    const QString text = SessionsSummary::text(header(), {});
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("Details:\nKind\tDescription\tDuration\tStart\tEnd\n")));
    EXPECT_EQ(text.count(QLatin1Char('\n')), 10);
}

// section() counts from zero, so index 3 is the fourth line. The kind filter changes its label
// only.
TEST_F(SessionsSummaryTest, TheFourthLineNamesTheTotalOfTheKindFilter)
{
    EXPECT_TRUE(SessionsSummary::text(header(Mode::Break), {})
                    .section(QLatin1Char('\n'), 3, 3)
                    .startsWith(QStringLiteral("Break time: ")));
    EXPECT_TRUE(SessionsSummary::text(header(Mode::Work), {})
                    .section(QLatin1Char('\n'), 3, 3)
                    .startsWith(QStringLiteral("Worked time: ")));
    EXPECT_EQ(SessionExportTexts::totalLabel(std::nullopt), QStringLiteral("Total time"));
}

// The session line is the same under both days and shows the full two hours, while each day line
// counts just its own hour. Adding up the session lines would count this session twice; the day
// totals give the right sum.
TEST_F(SessionsSummaryTest, ASessionAcrossMidnightIsListedUnderBothDays)
{
    auto late = work(at(23, 0, -1), at(1, 0));
    const QStringList lines = detailLines(groupsOf());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], lines[3]);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Tuesday, 2 January 2024  1h")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Wednesday, 3 January 2024  1h")));
    EXPECT_EQ(lines[1],
        QStringLiteral(
            "work\tGeneral Activity\t2h\tTuesday, 2 January 2024\tWednesday, 3 January 2024"));
}

// The clock stands at 18:00, an hour after the start, yet the duration is the mark -1s and not the
// time elapsed. The last field isn't blank either: its text ends in 4001, so an empty field can't
// be used to tell that a session is still running.
TEST_F(SessionsSummaryTest, ARunningSessionShowsTheRunningMarkAndNoEnd)
{
    auto open = work(at(17), at(17));
    open->setIsRunning(true);
    open->setRunDescription(std::nullopt);
    const QStringList lines = detailLines(groupsOf());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("work\t\t-1s\tWednesday, 3 January 2024\t")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("4001"))) << lines[1].toStdString();
}

// A given range text is passed through as it is. The moment passed in matters only when there is
// none, and then gives the date without its time.
TEST_F(SessionsSummaryTest, WithoutADateRangeTheDateIsTodaysInFull)
{
    EXPECT_EQ(SessionExportTexts::dateRangeDescription(std::nullopt, at(18)),
        QStringLiteral("Wednesday, 3 January 2024"));
    EXPECT_EQ(SessionExportTexts::dateRangeDescription(QStringLiteral("Last week"), at(18)),
        QStringLiteral("Last week"));
}

} // namespace
