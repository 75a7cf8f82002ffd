// The totals of the shown day (of the edited task or of every task; all sessions, work or
// breaks), the items of the Totals menu and its default choice, the legend's rows, and the
// words of the header and of the running-session label.
#include "DialTestSupport.h"

#include "editors/DayDialLegend.h"
#include "editors/DayDialTexts.h"
#include "editors/RunSliceTotal.h"

#include <gtest/gtest.h>

namespace {

using Task = RunSliceTotal::Task;
using Activity = RunSliceTotal::Activity;

// Checks what the day dial says about a whole day: totals, menu items, legend rows, header and
// running label. The totals and the legend compare two groups, the edited task's sessions of the
// day and the sessions of every task, which today() supplies as a pair. A RunSliceTotal is only a
// choice of task and activity; the seconds and the text come out when the two groups are passed to
// it. Tests therefore make their sessions first and call today() afterwards, again after adding
// more.
class RunSliceTotalTest : public DialTest {
protected:
    void SetUp() override
    {
        DialTest::SetUp();
        // The expected texts are English, while the header test below switches to Italian, so the
        // language is set before each test instead of being taken as found.
        Localization::setLanguage(QStringLiteral("en"));
    }
    // The edited task's group of today and every task's day.
    std::pair<std::shared_ptr<RunGroup>, std::shared_ptr<RunGroup>> today()
    {
        // back() needs at least one group. The legend's "nothing" case relies on groupsOf giving
        // one for a day without sessions too.
        return { groupsOf(task).back(), makeFatGroup(*manager, now()) };
    }
    // An empty item stands for the menu's separator and becomes "---", so one list comparison
    // covers the texts, their order and the place of the separator.
    static QStringList texts(const std::vector<std::optional<RunSliceTotal>>& items,
        const RunGroup& s, const RunGroup& f)
    {
        QStringList out;
        for (const auto& item : items)
            out << (item ? item->itemText(s, f) : QStringLiteral("---"));
        return out;
    }
};

TEST_F(RunSliceTotalTest, ARunningWorkSessionCountsUpToNowForWorkAndNothingForBreaks)
{
    // At 10:00 the task's work has run for 3600 s since 9:00 and the other task's break for 1800 s
    // since 9:30. The two add up to 5400 s only under Task::All; the other task's break must not
    // leak into the current task's totals.
    setNow(at(10));
    running(task, at(9));
    running(other, at(9, 30), QStringLiteral("break"));
    const auto [selected, fat] = today();
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::All).value(*selected, *fat), 3600);
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::Work).value(*selected, *fat), 3600);
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::Break).value(*selected, *fat), 0);
    EXPECT_EQ(RunSliceTotal(Task::All, Activity::All).value(*selected, *fat), 5400);
    EXPECT_EQ(RunSliceTotal(Task::All, Activity::Break).value(*selected, *fat), 1800);
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::Work).itemText(*selected, *fat),
        QStringLiteral("Worked on this task: 1h"));
    // A total of zero is worded "none" rather than as a zero duration.
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::Break).itemText(*selected, *fat),
        QStringLiteral("Breaks on this task: none"));
}

TEST_F(RunSliceTotalTest, TheMenuHasThreeItemsOrSevenWithAnotherTasksSession)
{
    work(task, at(8), at(9));
    pause(task, at(9), at(9, 10));
    {
        const auto [selected, fat] = today();
        EXPECT_EQ(texts(totalsMenuItems(*selected, *fat), *selected, *fat),
            (QStringList { QStringLiteral("Day activity on this task: 1h 10m"),
                QStringLiteral("Worked on this task: 1h"),
                QStringLiteral("Breaks on this task: 10m") }));
    }
    // One session of another task brings in the separator and three more items. The first three
    // keep their values, while the wider ones add these 30 minutes: 1h + 30m of work and 10m of
    // breaks make 1h 40m.
    work(other, at(10), at(10, 30));
    const auto [selected, fat] = today();
    EXPECT_EQ(texts(totalsMenuItems(*selected, *fat), *selected, *fat),
        (QStringList { QStringLiteral("Day activity on this task: 1h 10m"),
            QStringLiteral("Worked on this task: 1h"), QStringLiteral("Breaks on this task: 10m"),
            QStringLiteral("---"),
            QStringLiteral("Day activity on this task plus other tasks: 1h 40m"),
            QStringLiteral("Worked on this task plus other tasks: 1h 30m"),
            QStringLiteral("Breaks on this task plus other tasks: 10m") }));
}

TEST_F(RunSliceTotalTest, APartOfASessionOverMidnightAndAMissingKindCount)
{
    // Only the part after midnight belongs to today: 1 h of the 2 h session, 3600 s, plus the 1800
    // s of the next one gives 5400 s.
    work(task, at(23, 0, -1), at(1));
    auto unkinded = work(task, at(2), at(2, 30));
    // A session without a kind counts as work; otherwise the Work total would stop at 3600 s.
    unkinded->setKind(std::nullopt);
    const auto [selected, fat] = today();
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::Work).value(*selected, *fat), 5400);
    EXPECT_EQ(RunSliceTotal(Task::Current, Activity::All).value(*selected, *fat), 5400);
}

TEST_F(RunSliceTotalTest, TheDefaultFollowsTheGroupsKindAndTheRawValuesTheirCases)
{
    const RunGroup both(at(0), {}, task, std::nullopt);
    const RunGroup workOnly(at(0), {}, task, Mode::Work);
    const RunGroup breaksOnly(at(0), {}, task, Mode::Break);
    EXPECT_EQ(defaultTotal(both), RunSliceTotal(Task::Current, Activity::All));
    EXPECT_EQ(defaultTotal(workOnly), RunSliceTotal(Task::Current, Activity::Work));
    EXPECT_EQ(defaultTotal(breaksOnly), RunSliceTotal(Task::Current, Activity::Break));
    EXPECT_EQ(RunSliceTotal(), RunSliceTotal(Task::Current, Activity::Work));
    // Raw values outside the cases give nullopt instead of a default, so the caller has to handle
    // them. The numbers tested here are the first one past each enum's end and the one before it.
    EXPECT_EQ(RunSliceTotal::taskFromRawValue(1), Task::All);
    EXPECT_EQ(RunSliceTotal::taskFromRawValue(2), std::nullopt);
    EXPECT_EQ(RunSliceTotal::activityFromRawValue(2), Activity::Break);
    EXPECT_EQ(RunSliceTotal::activityFromRawValue(3), std::nullopt);
    // A negative interval is a signal to the formatter, not a duration: it yields words instead of
    // a time.
    EXPECT_EQ(
        RunSliceTotal().formatter().stringFromTimeInterval(-1), QStringLiteral("one running…"));
    EXPECT_EQ(RunSliceTotal(Task::All, Activity::Break).label(),
        QStringLiteral("Breaks on this task plus other tasks: "));
}

TEST_F(RunSliceTotalTest, TheLegendShowsTheRowsTheDayNeeds)
{
    struct Case {
        const char* label;
        std::function<void()> make;
        LegendVisibility shown;
    };
    // The cases build on each other: sessions made by one stay for the next, so each row adds to
    // the legend and the order of the list matters.
    const std::vector<Case> cases {
        { "nothing", [] {}, { false, false, false } },
        { "work only", [&] { work(task, at(8), at(9)); }, { true, false, false } },
        { "and a break", [&] { pause(task, at(9), at(9, 5)); }, { true, true, false } },
        { "and another task", [&] { work(other, at(10), at(11)); }, { true, true, true } },
    };
    for (const Case& c : cases) {
        c.make();
        const auto [selected, fat] = today();
        EXPECT_EQ(LegendVisibility::of(*selected, *fat), c.shown) << c.label;
    }
    // A missing kind is work; without a task, another task's session still shows its row.
    auto unkinded = work(task, at(12), at(13));
    unkinded->setKind(std::nullopt);
    // The session is stopped and has no kind, and the same group serves as both arguments, so
    // nothing but this session can make the work row show.
    const RunGroup kindless(at(0), { unkinded }, task, std::nullopt);
    EXPECT_TRUE(LegendVisibility::of(kindless, kindless).work);
    const auto fat = makeFatGroup(*manager, now());
    // The edited group has neither task nor sessions; the row can only come from the other group.
    const RunGroup noTask(at(0), {}, nullptr, std::nullopt);
    EXPECT_TRUE(LegendVisibility::of(noTask, *fat).otherWork);
}

TEST_F(RunSliceTotalTest, TheHeaderNamesTheDayAndTheLabelTheRunningKind)
{
    // Days other than today and yesterday are written as dates in the default locale's format, so
    // it is fixed here and put back to C at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(DayDialTexts::dayText(at(0)), QStringLiteral("Today"));
    // The calendar day decides, not the hours gone by: 23:59 of the day before is already
    // "Yesterday".
    EXPECT_EQ(DayDialTexts::dayText(at(23, 59, -1)), QStringLiteral("Yesterday"));
    EXPECT_EQ(DayDialTexts::dayText(at(12, 0, -2)), QStringLiteral("31 Dec 2023"));
    EXPECT_EQ(DayDialTexts::dayText(at(12, 0, 1)), QStringLiteral("3 Jan 2024"));
    EXPECT_EQ(DayDialTexts::editSessionsTitle(at(5)), QStringLiteral("Today - Edit sessions"));

    const RunGroup quiet(at(0), { work(task, at(8), at(9)) }, nullptr, std::nullopt);
    EXPECT_EQ(DayDialTexts::runningLabelText(quiet), std::nullopt);
    auto unkinded = running(other, at(11));
    // An unknown kind is read as work, just like a missing one.
    unkinded->setKind(QStringLiteral("nap"));
    const RunGroup working(at(0), { unkinded }, nullptr, std::nullopt);
    EXPECT_EQ(DayDialTexts::runningLabelText(working), QStringLiteral("A work session is running"));
    const RunGroup resting(
        at(0), { running(other, at(11), QStringLiteral("break")) }, nullptr, std::nullopt);
    EXPECT_EQ(
        DayDialTexts::runningLabelText(resting), QStringLiteral("A break session is running"));
    // The same group is asked again: the text is composed at the call, so it follows the language
    // at once.
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(DayDialTexts::runningLabelText(resting),
        QStringLiteral("Una sessione di pausa è in corso"));
    EXPECT_EQ(DayDialTexts::dayText(at(0)), QStringLiteral("Oggi"));
    QLocale::setDefault(QLocale::c());
}

} // namespace
