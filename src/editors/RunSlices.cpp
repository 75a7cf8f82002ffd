/*
 * Turns sessions into slices of the day dial and finds the session behind a slice again.
 * sliceForRun() gets the shape from makeRunSlice(), attaches the session and lets
 * applyRunColours() set the final gradient, while isRunEditable() decides whether the colours are
 * faded.
 */
#include "editors/RunSlices.h"

#include "editors/SessionColors.h"
#include "kit/SliceColors.h"
#include "store/RunGroup.h"
#include "store/Settings.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/SessionDurations.h"

bool isSameTask(const std::shared_ptr<TavrinTask>& a, const std::shared_ptr<TavrinTask>& b)
{
    return a == b;
}

bool isRunEditable(const TavrinRun& run, const RunGroup& group)
{
    // A group without a mode accepts both kinds; a group of work refuses a break even of its own
    // task.
    if (run.isRunning() || !isSameTask(run.task(), group.task()))
        return false;
    return !group.mode() || run.mode() == *group.mode();
}

SlicePtr makeRunSlice(const AngleRange& range, bool isBreak, const QString& name, bool disabled)
{
    auto slice = std::make_shared<Slice>(range.start, range.end, SliceColors::systemRed(), name);
    slice->setMinimumValue(DayDialAngles::degreesOfDuration(Settings::minimumRunTime()));
    slice->setMaximumValue(DayDialAngles::degreesOfDuration(maxRunDuration));
    slice->setGradient(SessionColors::sessionGradient(disabled, isBreak));
    slice->setGradientStyle(GradientStyle::radial);
    slice->setGradientAngle(90);
    return slice;
}

void applyRunColours(Slice& slice, const TavrinRun& run, const RunGroup& group)
{
    const bool editable = isRunEditable(run, group);
    // In a group without a task, a session that has one keeps the colours of its kind, but faded,
    // because isRunEditable() refuses it.
    if (group.task() && !isSameTask(run.task(), group.task())) {
        slice.setPattern({});
        slice.setGradient(SessionColors::otherTaskGradient(!editable));
    } else {
        slice.setGradient(SessionColors::sessionGradient(!editable, run.mode() == Mode::Break));
    }
}

SlicePtr sliceForRun(const std::shared_ptr<TavrinRun>& run, const RunGroup& group,
    const DayDialAngles& angles, Date now, bool selected)
{
    const auto task = run->task();
    SlicePtr slice = makeRunSlice(angles.runAngles(*run, now), run->mode() == Mode::Break,
        task ? task->name().value_or(QString()) : QString(), !isRunEditable(*run, group));
    slice->setRepresentedObject(run);
    applyRunColours(*slice, *run, group);
    slice->setSelected(selected);
    return slice;
}

std::shared_ptr<TavrinRun> runOfSlice(const Slice& slice)
{
    // The type asked for must stay the one sliceForRun() stores, a shared pointer to a non-const
    // session.
    const auto* run = slice.representedAs<std::shared_ptr<TavrinRun>>();
    return run ? *run : nullptr;
}
