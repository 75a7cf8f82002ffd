// Which sessions the day dial lets the user edit, and the slice of each: angles, name, limits
// and colours (the edited task's in the session colours, faded when not editable; the other
// tasks' in pink).
#include "DialTestSupport.h"

#include "editors/RunSlices.h"
#include "editors/SessionColors.h"
#include "store/Settings.h"

#include <gtest/gtest.h>

namespace {

// Checks how a session becomes a slice of the day dial. isRunEditable compares a session with the
// group's task and mode, and sliceForRun turns the session into angles, name, limits and colours,
// keeping a link back to it that runOfSlice reads. The colours depend on the same comparison: the
// group passed in, not the session alone, decides between session colours and pink, and between
// full and faded. applyRunColours makes that choice again on an existing slice after its session
// has changed.
class RunSlicesTest : public DialTest { };

TEST_F(RunSlicesTest, OnlyStoppedSessionsOfTheGroupsTaskAndKindAreEditable)
{
    struct Case {
        const char* label;
        bool runOfTask; // else of the other task, or of none (groupTask false)
        bool groupTask;
        bool isRunning;
        const char* kind;
        // An empty mode is a group of all kinds, which lets both work and breaks be edited.
        std::optional<Mode> groupMode;
        bool editable;
    };
    for (const Case& c : std::vector<Case> {
             { "a stopped work session of the task", true, true, false, "work", {}, true },
             { "running", true, true, true, "work", {}, false },
             { "another task's", false, true, false, "work", {}, false },
             { "a break in a work group", true, true, false, "break", Mode::Work, false },
             { "a work session in a work group", true, true, false, "work", Mode::Work, true },
             { "no kind in a work group", true, true, false, nullptr, Mode::Work, true },
             { "no kind in a break group", true, true, false, nullptr, Mode::Break, false },
             { "no task in a group without task", false, false, false, "work", {}, true },
         }) {
        const auto groupTask = c.groupTask ? task : nullptr;
        auto run = makeRun(c.groupTask ? (c.runOfTask ? task : other) : nullptr, at(9), at(10),
            c.kind ? QString::fromLatin1(c.kind) : QString());
        // A missing kind is not the same as an empty string, so the placeholder given to makeRun
        // is replaced by nullopt. The table expects such a session to count as work: editable in a
        // work group, not in a break group.
        if (!c.kind)
            run->setKind(std::nullopt);
        run->setIsRunning(c.isRunning);
        const RunGroup group(at(0), { run }, groupTask, c.groupMode);
        // Every condition has to hold at once: stopped, same task, and a kind the group admits.
        // Two absent tasks count as the same task, as the last row shows.
        EXPECT_EQ(isRunEditable(*run, group), c.editable) << c.label;
    }
    // A group without task and a session of a task: not the same task.
    const RunGroup none(at(0), {}, nullptr, std::nullopt);
    EXPECT_FALSE(isRunEditable(*work(task, at(9), at(10)), none));
}

TEST_F(RunSlicesTest, ASessionsSliceHasItsAnglesNameLimitsAndRun)
{
    // Set before the slice is made because its minimum comes from this setting: 60 s of 86400 s is
    // 0.25 of 360 degrees.
    Settings::setMinimumRunTime(60);
    const auto run = work(task, at(6), at(14, 30));
    const RunGroup group(at(0), { run }, task, std::nullopt);
    const SlicePtr slice = sliceForRun(run, group, DayDialAngles(at(0)), now(), true);
    // An hour is 15 degrees, so 6:00 gives 90 and 14:30 gives 217.5.
    EXPECT_DOUBLE_EQ(slice->start(), 90);
    EXPECT_DOUBLE_EQ(slice->end(), 217.5);
    EXPECT_EQ(slice->name(), QStringLiteral("Report"));
    EXPECT_DOUBLE_EQ(slice->minimumValue(), 0.25);
    // This session spans 127.5 degrees, more than the maximum, yet its end above stays at 217.5:
    // making the slice does not cut a longer session down.
    EXPECT_DOUBLE_EQ(slice->maximumValue(), 120);
    EXPECT_EQ(slice->color(), SliceColors::systemRed());
    EXPECT_EQ(slice->gradientStyle(), GradientStyle::radial);
    EXPECT_DOUBLE_EQ(slice->gradientAngle(), 90);
    EXPECT_TRUE(slice->isSelected());
    EXPECT_EQ(runOfSlice(*slice), run);
    EXPECT_EQ(slice->gradient(), SessionColors::sessionGradient(false, false));
    const auto untitled = work(nullptr, at(15), at(16));
    // A session without a task gets an empty name; the title of the group's task is not borrowed.
    EXPECT_EQ(sliceForRun(untitled, group, DayDialAngles(at(0)), now(), false)->name(), QString());
}

TEST_F(RunSlicesTest, TheColoursTellTheEditedTaskTheOthersAndWhatCannotBeEdited)
{
    setNow(at(18));
    const auto own = work(task, at(8), at(9));
    const auto ownBreak = pause(task, at(9, 10), at(9, 20));
    const auto ownRunning = running(task, at(17));
    const auto foreign = work(other, at(10), at(11));
    const auto loose = work(nullptr, at(12), at(13));
    const DayDialAngles angles(at(0));
    // Goes through sliceForRun, so the choice of gradient is tested together with the making of
    // the slice. In sessionGradient the first flag means faded and the second a break.
    auto gradientOf = [&](const std::shared_ptr<TavrinRun>& run, const RunGroup& group) {
        return sliceForRun(run, group, angles, now(), false)->gradient();
    };
    using SessionColors::otherTaskGradient;
    using SessionColors::sessionGradient;
    const RunGroup ofTask(at(0), { own, ownBreak, ownRunning }, task, std::nullopt);
    EXPECT_EQ(gradientOf(own, ofTask), sessionGradient(false, false));
    EXPECT_EQ(gradientOf(ownBreak, ofTask), sessionGradient(false, true));
    EXPECT_EQ(gradientOf(ownRunning, ofTask), sessionGradient(true, false));
    EXPECT_EQ(gradientOf(foreign, ofTask), otherTaskGradient(true));
    // Inside a task's group, a session without a task counts as another task's and turns pink.
    EXPECT_EQ(gradientOf(loose, ofTask), otherTaskGradient(true));
    const RunGroup workOnly(at(0), { own, ownBreak }, task, Mode::Work);
    // The same break had its full colours in ofTask; here the group's mode makes it not editable,
    // so it fades but stays violet.
    EXPECT_EQ(gradientOf(ownBreak, workOnly), sessionGradient(true, true));
    // Without a task every session has the session colours; those without a task are
    // editable.
    const RunGroup noTask(at(0), { loose }, nullptr, std::nullopt);
    // With no edited task there are no "others" to show in pink: a session that belongs to a task
    // is merely faded.
    EXPECT_EQ(gradientOf(foreign, noTask), sessionGradient(true, false));
    EXPECT_EQ(gradientOf(loose, noTask), sessionGradient(false, false));

    EXPECT_EQ(otherTaskGradient(false).startColor(), SliceColors::rgb(1.0, 0.75, 0.85));
    EXPECT_NEAR(otherTaskGradient(true).endColor().alphaF(), 0.25, 1e-3);
    EXPECT_EQ(sessionGradient(false, true).startColor(), SliceColors::rgb(0.749, 0.352, 0.949));
    // rgb() leaves the alpha out, so the faded colour can be compared with the opaque one; the
    // next check covers the alpha. That one needs a tolerance because QColor stores alpha as an
    // integer and 0.25 is not exact.
    EXPECT_EQ(
        sessionGradient(true, false).endColor().rgb(), SliceColors::rgb(0.137, 0.47, 0.745).rgb());
    EXPECT_NEAR(sessionGradient(true, false).endColor().alphaF(), 0.25, 1e-3);
}

TEST_F(RunSlicesTest, ARefreshedSliceOfAnotherTaskKeepsTheOtherTasksColours)
{
    setNow(at(18));
    const auto foreign = running(other, at(17));
    const RunGroup ofTask(at(0), { foreign }, task, std::nullopt);
    const SlicePtr slice = sliceForRun(foreign, ofTask, DayDialAngles(at(0)), now(), false);
    // The session stops after its slice was made, so the slice has to be recoloured in place.
    // Being stopped must not move it to the session colours: the group's task is still checked,
    // and the gradient stays the faded pink.
    foreign->setIsRunning(false);
    foreign->setEnd(at(17, 30));
    applyRunColours(*slice, *foreign, ofTask);
    EXPECT_EQ(slice->gradient(), SessionColors::otherTaskGradient(true))
        << "not the faded work colours of the edited task";
}

} // namespace
