#pragma once

#include "editors/DayDialAngles.h"
#include "kit/Slice.h"

#include <QString>

#include <memory>

class RunGroup;
class TavrinRun;
class TavrinTask;

// Which sessions the day dial lets the user edit and the slice it draws for each. The dial's
// slices keep their session (a std::shared_ptr<TavrinRun>) as represented object.

// The same task, or both none (identity of the objects).
bool isSameTask(const std::shared_ptr<TavrinTask>& a, const std::shared_ptr<TavrinTask>& b);

// A session may be selected, moved, resized and deleted when it is not running, is of the
// group's task (both none counts) and, in a group of one kind, is of that kind.
bool isRunEditable(const TavrinRun& run, const RunGroup& group);

// A session's slice over `range`: red, at least `minimumRunTime` and at most 8 hours long, in
// the session colours of its kind (faded when disabled), radial gradient at 90 degrees.
SlicePtr makeRunSlice(const AngleRange& range, bool isBreak, const QString& name, bool disabled);

// The slice of `run` on the dial of `group` (the shown day): its angles, the task's name, the
// session colours (faded when it cannot be edited), or, in a group of a task, the other tasks'
// pink for the sessions of other tasks; the run as represented object.
SlicePtr sliceForRun(const std::shared_ptr<TavrinRun>& run, const RunGroup& group,
    const DayDialAngles& angles, Date now, bool selected);

// Gives an existing slice of `run` the colours sliceForRun() would give it, for a session that
// changed (a running one that grew, one changed elsewhere).
void applyRunColours(Slice& slice, const TavrinRun& run, const RunGroup& group);

// The session a slice stands for, or null.
std::shared_ptr<TavrinRun> runOfSlice(const Slice& slice);
