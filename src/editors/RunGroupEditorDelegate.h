#pragma once

#include "platform/Time.h"
#include "store/RunsManager.h"
#include "store/TavrinManagerEvents.h"

#include <functional>
#include <memory>

class TavrinRun;
class TavrinTask;

// What the day dial hands to the window that opened it for one day group (an activity log):
// the log's selected session, which the dial reads when it rebuilds and writes when the user
// selects a slice, and the inserts and deletions of sessions, which the log makes (undoably)
// instead of the dial. Without a delegate (today's dial of the main window) the dial selects
// alone and inserts and deletes through TavrinManager.
//
// The dial holds its delegate weakly: a delegate that is destroyed is simply gone.
class RunGroupEditorDelegate {
public:
    RunGroupEditorDelegate()
        : m_anchor(std::make_shared<RunGroupEditorDelegate*>(this))
    {
    }
    RunGroupEditorDelegate(const RunGroupEditorDelegate&)
        : RunGroupEditorDelegate()
    {
    }
    RunGroupEditorDelegate& operator=(const RunGroupEditorDelegate&) { return *this; }
    virtual ~RunGroupEditorDelegate() = default;

    // The session of the log's selected row; null for a day row or no selection.
    virtual std::shared_ptr<TavrinRun> selectedRun() const = 0;
    // The user selected `run` (or nothing) on the dial.
    virtual void setSelectedRun(const std::shared_ptr<TavrinRun>& run) = 0;
    // Inserts one session of `task` from `start` to `end` as one undoable step ("%d Add
    // Session(s)" with 1), announces it and hands the new run to `completion`.
    virtual void addSessions(bool isBreak, Date start, Date end,
        const std::shared_ptr<TavrinTask>& task, EventSender sender,
        std::function<void(const std::shared_ptr<TavrinRun>&)> completion)
        = 0;
    // Deletes the runs as one undoable step, then calls `completion`.
    virtual void deleteRuns(RunList runs, EventSender sender, std::function<void()> completion) = 0;

    std::weak_ptr<RunGroupEditorDelegate*> weakHandle() const { return m_anchor; }

private:
    std::shared_ptr<RunGroupEditorDelegate*> m_anchor;
};
