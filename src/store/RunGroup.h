#pragma once

#include "platform/Time.h"
#include "store/RunsManager.h"
#include "timer/Mode.h"

#include <memory>
#include <optional>
#include <vector>

class TavrinRun;
class TavrinTask;

enum class RunGroupError { addError, removeError };

// The runs of one calendar day: of one task (or of every task when there is none), meant for
// one kind (or both). Held by std::shared_ptr: the log and the day dial share groups. Only
// the runs change after the group is made; the group does not watch the store, so its users
// bring it up to date with accepts() and membershipIsCurrent().
//
// Two spans of the day are used: the calendar day, from date() to the start of the next
// calendar day (23 or 25 hours when the clocks change), for duration(); and the fixed window
// of 86400 s from date(), for accepts() and groupDayIntersects().
class RunGroup : public RunsManager {
public:
    static constexpr double windowLength = 86400.0;

    // `date` is the start of the group's calendar day. `mode` is only read by the views.
    RunGroup(Date date, RunList runs, std::shared_ptr<TavrinTask> task = nullptr,
        std::optional<Mode> mode = std::nullopt);
    ~RunGroup() override;

    Date date() const { return m_date; }
    const std::shared_ptr<TavrinTask>& task() const { return m_task; }
    std::optional<Mode> mode() const { return m_mode; }

    // The runs in the order they were appended or inserted.
    RunList runs() const override { return m_runs; }
    const RunList& runList() const { return m_runs; }
    virtual void setRuns(RunList runs) { m_runs = std::move(runs); }
    // Appends at the end, unchecked (the day-group builder's step).
    void appendRun(std::shared_ptr<TavrinRun> run) { m_runs.push_back(std::move(run)); }

    // The part of each run's interval inside the calendar day (a running run up to now),
    // summed and rounded up to whole seconds. Each part is taken to the microsecond first, so
    // that the rounding error of two dates far from 1970 never adds a second. A run held twice
    // counts twice.
    virtual double duration() const;
    // The first run that is being recorded, or null.
    virtual std::shared_ptr<TavrinRun> runningRun() const;
    // Whether the run belongs here: of the group's task when it has one (the same object), and
    // its interval meets the 86400 s window (touching counts). The kind is not tested.
    virtual bool accepts(const TavrinRun& run) const;
    // Inserts the run at insertionIndex(). Refused, leaving the runs as they were, with
    // RunGroupError::addError: a run already held, one not accepted, or no position (always
    // for an empty group).
    [[nodiscard]] virtual std::optional<RunGroupError> add(const std::shared_ptr<TavrinRun>& run);
    // Whether being held matches being accepted.
    virtual bool membershipIsCurrent(const TavrinRun& run) const;
    // The position of the first run that ends after the run's start; else of the first run
    // that starts before its end (so a run later than all others gets 0); none else and for
    // an empty group.
    virtual std::optional<int> insertionIndex(const TavrinRun& run) const;

    bool contains(const TavrinRun& run) const;
    // [date, date + 86400 s], closed.
    DateInterval window() const { return DateInterval(m_date, m_date + windowLength); }

private:
    friend void appendToDayGroups(std::vector<std::shared_ptr<RunGroup>>& groups,
        const std::shared_ptr<TavrinRun>& run, const std::shared_ptr<TavrinTask>& task,
        std::optional<Mode> mode);

    // The start of the next calendar day, found once: building groups asks it per run.
    Date dayEnd() const;

    Date m_date;
    RunList m_runs;
    std::shared_ptr<TavrinTask> m_task;
    std::optional<Mode> m_mode;
    mutable std::optional<Date> m_dayEnd;
};

using RunGroupList = std::vector<std::shared_ptr<RunGroup>>;

// Whether the group's 86400 s window meets the interval (touching counts).
bool groupDayIntersects(const RunGroup& group, const DateInterval& interval);

// Whether the run is of `mode` (when given; break is the kind "break" exactly) and its
// interval meets the calendar day of `date`, closed: a run ending at midnight also matches
// the next day, and a running run every day from its start to today.
bool runMatchesDay(const TavrinRun& run, std::optional<Mode> mode, Date date);

// One step of building day groups from runs handed over in order (the log hands them sorted
// by end, earliest first): the run joins the last group when that group is of the calendar
// day of the run's start, else opens a new group (task, mode); a run that ends on a later
// day also opens a group of the following day (only that one; never a running run). Groups
// are only appended, so runs out of day order give several groups of one day. Each step
// costs a comparison with the last group; the calendar is asked only for a new day.
void appendToDayGroups(RunGroupList& groups, const std::shared_ptr<TavrinRun>& run,
    const std::shared_ptr<TavrinTask>& task, std::optional<Mode> mode);
