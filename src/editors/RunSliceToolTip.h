#pragma once

#include <QString>

#include <memory>
#include <optional>

class RunGroup;
class TavrinRun;

// Why a clicked session cannot be edited on the day dial.
enum class RunSliceToolTipType { disabledMode, disabledTask, running };

// The tooltip a click on a session that cannot be edited shows for a while: the session and
// the reason.
struct RunSliceToolTip {
    std::shared_ptr<TavrinRun> run;
    RunSliceToolTipType type = RunSliceToolTipType::running;

    // The tooltip for a click on `run` on the dial of `group`; none for a session that may be
    // edited (or no session): running, else of another kind than the group's (the same task),
    // else of another task.
    static std::optional<RunSliceToolTip> forClick(
        const std::shared_ptr<TavrinRun>& run, const RunGroup& group);

    // "This session is running and can't be edited"; for another task the task's name
    // ("<Untitled>" without one) and the hint to open that task's sessions; for another kind
    // the kind and the hint to show it. A session of another task that has none: empty.
    QString text() const;
};
