// The day dial's words for the pointer: why a clicked session cannot be edited, what a
// session's slice holds, and what a click on the empty ring would add; in English and Italian.
#include "DialTestSupport.h"

#include "editors/DayDialTexts.h"
#include "editors/RunSliceToolTip.h"

#include <gtest/gtest.h>

namespace {

// Checks the words the day dial gives the pointer. RunSliceToolTip::forClick decides from a
// session and a group whether a click needs an explanation, while DayDialTexts composes the texts
// for a slice and for the empty ring. The expected texts are literal strings, so a change of
// wording in the program has to be repeated here. They also depend on the clock, which a test sets
// with setNow before asking for them, and on the language, which is shared state and goes back to
// English after each test.
class RunSliceToolTipTest : public DialTest {
protected:
    void TearDown() override
    {
        // The click test ends in Italian and the language outlives a test, so without this the
        // English texts expected by the next one would not match.
        Localization::setLanguage(QStringLiteral("en"));
        DialTest::TearDown();
    }
    // Keeps two results apart: nullopt when there is no tooltip, and an empty string when there is
    // one with nothing to say, as for the session without a task.
    std::optional<QString> clickText(const std::shared_ptr<TavrinRun>& run, const RunGroup& group)
    {
        const auto tip = RunSliceToolTip::forClick(run, group);
        return tip ? std::optional(tip->text()) : std::nullopt;
    }
};

TEST_F(RunSliceToolTipTest, AClickedSessionThatCannotBeEditedSaysWhy)
{
    setNow(at(12));
    const auto live = running(task, at(11));
    const auto foreign = work(other, at(8), at(9));
    const auto unnamed = makeTask(QString(), 3);
    const auto nameless = work(unnamed, at(6), at(7));
    const auto rest = pause(task, at(9), at(9, 10));
    const auto own = work(task, at(10), at(10, 30));
    // Both groups are empty on purpose: forClick judges by the group's task and mode, not by its
    // list of sessions. A mode of nullopt admits work and breaks alike.
    const RunGroup all(at(0), {}, task, std::nullopt);
    const RunGroup workOnly(at(0), {}, task, Mode::Work);

    EXPECT_EQ(clickText(live, all), QStringLiteral("This session is running and can't be edited"));
    EXPECT_EQ(RunSliceToolTip::forClick(live, all)->type, RunSliceToolTipType::running);
    EXPECT_EQ(clickText(foreign, all),
        QStringLiteral("    This session pertains to the \u201cEmail\u201d task;\n"
                       "    To edit it open that Task Sessions window."));
    EXPECT_EQ(RunSliceToolTip::forClick(foreign, all)->type, RunSliceToolTipType::disabledTask);
    EXPECT_TRUE(clickText(nameless, all)->contains(QStringLiteral("\u201c<Untitled>\u201d")));
    EXPECT_EQ(clickText(rest, workOnly),
        QStringLiteral("Break sessions are disabled;\n"
                       "To enable them select \u201cBreak\u201d or \u201cAll\u201d in the Task "
                       "Sessions window"));
    EXPECT_EQ(RunSliceToolTip::forClick(rest, workOnly)->type, RunSliceToolTipType::disabledMode);
    // Editable sessions and no session: no tooltip.
    EXPECT_FALSE(clickText(own, all));
    // The same break is refused under workOnly above; only the group's mode makes the difference.
    EXPECT_FALSE(clickText(rest, all));
    EXPECT_FALSE(clickText(nullptr, all));
    // Another task's session without a task has nothing to name.
    const auto orphan = work(nullptr, at(13), at(14));
    EXPECT_EQ(clickText(orphan, all), QString());

    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(clickText(rest, workOnly),
        QStringLiteral("Le sessioni di Pausa sono disattivate;\n"
                       "Per attivarle scegli \u201cPausa\u201d o \u201cTutte\u201d nella finestra "
                       "Sessioni dell'attività"));
}

TEST_F(RunSliceToolTipTest, ASlicesTextNamesTaskDescriptionKindAndDuration)
{
    // The running session has no end yet, so its length is taken up to this time: 9:15 to 10:30
    // gives 1h 15m.
    setNow(at(10, 30));
    const auto described = work(task, at(8), at(9));
    const auto plain = pause(task, at(9), at(9, 10));
    // With no description the quoted part disappears from the text, leaving only task, kind and
    // duration.
    plain->setRunDescription(QString());
    const auto live = running(task, at(9, 15));
    EXPECT_EQ(DayDialTexts::sliceToolTip(QStringLiteral("Report"), *described, at(0)),
        QStringLiteral("Report \u2018General Activity\u2019 Work\n(1h)"));
    EXPECT_EQ(DayDialTexts::sliceToolTip(QStringLiteral("Report"), *plain, at(0)),
        QStringLiteral("Report Break\n(10m)"));
    EXPECT_EQ(DayDialTexts::sliceToolTip(QStringLiteral("Report"), *live, at(0)),
        QStringLiteral("Report \u2018General Activity\u2019 Work\n(1h 15m and running\u2026)"));

    // Over midnight: beyond it on the first day, before it on the second.
    setNow(at(12, 0, 1));
    // From 23:00 to 1:00 the text gives the whole 2h, not the part inside the day. The last
    // argument is the day shown, and it alone decides which midnight note is added.
    const auto late = work(task, at(23), at(1, 0, 1));
    EXPECT_EQ(DayDialTexts::sliceToolTip(QStringLiteral("Report"), *late, at(0)),
        QStringLiteral("Report \u2018General Activity\u2019 Work\n(2h)\n\u2139\ufe0f goes beyond "
                       "midnight"));
    EXPECT_TRUE(DayDialTexts::sliceToolTip(QStringLiteral("Report"), *late, at(0, 0, 1))
                    .endsWith(QStringLiteral("goes before midnight")));
}

TEST_F(RunSliceToolTipTest, TheEmptyRingInvitesToAddOnlyBeforeNow)
{
    // The ring covers 15 degrees an hour from midnight, so 217.5 / 15 = 14.5 is 14:30, 165 is
    // 11:00 and 180 is 12:00.
    setNow(at(12));
    // Yesterday at 14:30.
    EXPECT_EQ(DayDialTexts::emptyDialToolTip(at(0, 0, -1), std::nullopt, 217.5),
        QStringLiteral("Left click to add session at 14:30:00"));
    EXPECT_EQ(DayDialTexts::emptyDialToolTip(at(0, 0, -1), Mode::Break, 217.5),
        QStringLiteral("Left click to add break at 14:30:00"));
    // Today: 11:00 is past, 14:30 still to come.
    EXPECT_EQ(DayDialTexts::emptyDialToolTip(at(0), Mode::Work, 165),
        QStringLiteral("Left click to add work at 11:00:00"));
    EXPECT_FALSE(DayDialTexts::emptyDialToolTip(at(0), std::nullopt, 217.5));
    // The limit is strict: a session starting exactly now is not offered.
    EXPECT_FALSE(DayDialTexts::emptyDialToolTip(at(0), std::nullopt, 180)) << "now itself";
    EXPECT_EQ(DayDialTexts::addSessionItemTitle(Mode::Work), QStringLiteral("Add Work Session"));
    EXPECT_EQ(DayDialTexts::addSessionItemTitle(Mode::Break), QStringLiteral("Add Break Session"));
}

} // namespace
