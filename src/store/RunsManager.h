#pragma once

#include "platform/Time.h"

#include <memory>
#include <optional>
#include <vector>

class TavrinRun;

using RunList = std::vector<std::shared_ptr<TavrinRun>>;

// Every holder of a list of runs (a task, the manager, a day group, the day dial, the log)
// keeps runGap() seconds between neighbouring runs; how far a run may be moved follows from
// that. Runs are compared by object identity; a run's start is its startDate or now, its end
// is TavrinRun::end() (the distant future while it runs or has no end date).
//
// The rules are also offered on a plain list (the static overloads), for holders that are not
// conformers, such as a task: RunsManager::minimumStartDate(task->runs(), *run).
class RunsManager {
public:
    static constexpr double defaultRunGap = 0.5;

    virtual ~RunsManager() = default;

    // The runs held, in the holder's own order.
    virtual RunList runs() const = 0;
    // The separation kept between neighbours: 0.5 s for every holder.
    virtual double runGap() const { return defaultRunGap; }

    // The latest end of another run at or before the run's start, plus the gap; none when no
    // other run ends by then (runs that overlap the run do not limit it).
    std::optional<Date> minimumStartDate(const TavrinRun& run) const
    {
        return minimumStartDate(runs(), run, runGap());
    }
    // The earliest start of another run at or after the run's end, less the gap; none when
    // there is none (always for a running or open-ended run).
    std::optional<Date> maximumEndDate(const TavrinRun& run) const
    {
        return maximumEndDate(runs(), run, runGap());
    }
    // The first run, in list order, whose span from start to end meets `interval` (touching
    // counts); null when none does. A run ending before its start spans its start alone.
    std::shared_ptr<TavrinRun> firstRun(const DateInterval& interval) const
    {
        return firstRun(runs(), interval);
    }

    static std::optional<Date> minimumStartDate(
        const RunList& runs, const TavrinRun& run, double gap = defaultRunGap);
    static std::optional<Date> maximumEndDate(
        const RunList& runs, const TavrinRun& run, double gap = defaultRunGap);
    static std::shared_ptr<TavrinRun> firstRun(const RunList& runs, const DateInterval& interval);
};

// Sorts by end, latest first, keeping the order of runs with equal ends; running and
// open-ended runs come first.
void sortRunsByEndDescending(RunList& runs);
