// The manager's operations on a task's sessions and its neighbour rules over every run.
#include "store/TavrinManager.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/RunLoop.h"
#include "store/RunNeighbours.h"
#include "store/TasksController.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "store/UndoableChange.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <algorithm>
#include <unordered_set>

namespace {
// The work runs of the task, latest end first (a run without an end first of all).
RunList candidates(const RunList& runs)
{
    // Only work runs are kept, so `addTime` and `subtractTime` never change the length of a break.
    RunList work;
    for (const auto& run : runs) {
        if (run->mode() == Mode::Work)
            work.push_back(run);
    }
    sortRunsByEndDescending(work);
    return work;
}
} // namespace

std::optional<Date> TavrinManager::minimumStartDate(const TavrinRun& run) const
{
    StoreResult error;
    const auto date = RunNeighbours::minimumStartDate(viewContext(), run, runGap(), &error);
    // A store error goes to `fatal` before the date is returned, so it is not passed off as an
    // ordinary missing limit.
    if (!error.ok)
        fatal(error.message);
    return date;
}

std::optional<Date> TavrinManager::maximumEndDate(const TavrinRun& run) const
{
    StoreResult error;
    const auto date = RunNeighbours::maximumEndDate(viewContext(), run, runGap(), &error);
    if (!error.ok)
        fatal(error.message);
    return date;
}

// Lengthens a single run: the latest-ending finished work run that has enough room before the next
// start. The starts come from all runs of the task, so a break blocks the room as well. A run with
// no start at or after its end is passed over, and if no run fits, nothing changes and no event is
// posted.
void TavrinManager::addTime(const std::shared_ptr<TavrinTask>& task, double seconds)
{
    if (!task)
        return;
    const RunList runs = task->sessions();
    // Every start once, sorted, so that each candidate's next start is one binary search.
    const Date at = now();
    std::vector<Date> starts;
    starts.reserve(runs.size());
    // A run without a start date counts as starting now, so that the list can be sorted and
    // searched.
    for (const auto& run : runs)
        starts.push_back(run->startDate().value_or(at));
    std::sort(starts.begin(), starts.end());

    for (const auto& run : candidates(runs)) {
        if (run->isRunning())
            continue;
        const Date end = run->end();
        // Finds the first start at or after this end; a run that starts exactly at the end leaves
        // no room.
        const auto next = std::lower_bound(starts.begin(), starts.end(), end);
        if (next == starts.end())
            continue;
        // The gap must remain free after the extension. With an end at 1000, the next start at
        // 1600 and 300 seconds to add, the run fits only if the gap is below 300.
        if (*next - RunsManager::defaultRunGap - end > seconds) {
            run->setEnd(end + seconds);
            postTaskEventAsync(TaskEvent::totalChanged(task, indexOfTask(task)));
            return;
        }
    }
}

// Takes the whole amount from one run, the latest-ending one that is longer than `seconds`, so
// that some length remains. It is not spread: with runs of 200 and 250 seconds, subtracting 300
// changes neither, and a run of exactly 300 is passed over too.
void TavrinManager::subtractTime(const std::shared_ptr<TavrinTask>& task, double seconds)
{
    if (!task)
        return;
    for (const auto& run : candidates(task->sessions())) {
        // A finished run without an end date measures up to now; taking time off its end
        // would put the end two thousand years away.
        const Date end = run->end();
        if (run->isRunning() || end == Dates::distantFuture)
            continue;
        if (run->duration() > seconds) {
            run->setEnd(end - seconds);
            postTaskEventAsync(TaskEvent::totalChanged(task, indexOfTask(task)));
            return;
        }
    }
}

void TavrinManager::createRun(Mode mode, Date start, Date end,
    const std::shared_ptr<TavrinTask>& task, EventSender sender,
    std::function<void(const std::shared_ptr<TavrinRun>&)> completion)
{
    if (!task)
        return;
    ObjectContext& context = viewContext();
    std::weak_ptr<TavrinManager> self = weak_from_this();
    UndoableChange change(
        context, formatted(localized("%d Add Session(s)", "Add Sessions"), { 1 }));
    // The first refresh follows an undo, which removes the run again, and the second a redo, which
    // brings it back. Both hold the manager weakly, so the undo history does not keep it alive.
    change.registerRefresh(
        [self, task] {
            if (auto manager = self.lock())
                manager->postRunDeletedAsync(task);
        },
        [self, task] {
            // The row is looked up when the posted closure runs, so it matches the list at that
            // moment.
            RunLoop::main().post([self, task] {
                if (auto manager = self.lock())
                    manager->postTaskEventAsync(
                        TaskEvent::runAdded(task, manager->indexOfTask(task)));
            });
        });
    auto run = TavrinRun::create(context, mode);
    run->setStartDate(start);
    run->setEnd(end);
    run->setRunDescription(task->taskDescription().value_or(QString()));
    task->addToSessions(run);
    // The sender is passed on here so that the view that added the run can recognise its own
    // change; the redo event above has none.
    postTaskEventAsync(TaskEvent::runAdded(task, indexOfTask(task), sender));
    if (completion)
        completion(run);
    change.close();
}

// If the recording run is in the list, the recording is stopped first and the method then calls
// itself with the same runs. A list that ends up empty registers no undo step but still reaches
// `completion`.
void TavrinManager::deleteRuns(RunList runs, EventSender sender, std::function<void()> completion)
{
    // Each run once, and only runs that are still there to delete.
    std::unordered_set<const TavrinRun*> seen;
    // The order of the tests matters: `seen` takes in only runs that passed the others, so the
    // lookup of the current run below ignores one that is already gone. A second entry of the same
    // run fails the insert and is erased.
    std::erase_if(runs, [&](const std::shared_ptr<TavrinRun>& run) {
        return !run || run->isDeleted() || !run->context() || !seen.insert(run.get()).second;
    });
    const auto& current = m_tavrinSet->session->currentRun;
    if (current && seen.count(current.get())) {
        std::weak_ptr<TavrinManager> self = weak_from_this();
        stopRecordingThen([self, runs, sender, completion] {
            auto manager = self.lock();
            if (!manager)
                return;
            // Read again because the stop normally clears it. A run that is still current must be
            // closed here, or the next call would find it recording and stop once more, without
            // end.
            const auto& still = manager->m_tavrinSet->session->currentRun;
            if (still && std::find(runs.begin(), runs.end(), still) != runs.end())
                manager->closeRecordingRunWithoutSessionControl();
            manager->deleteRuns(runs, sender, completion);
        });
        return;
    }

    // Collected before the deletion, while the runs still lead to their tasks. Each task is kept
    // once and so gets one event, however many of its runs go.
    std::vector<std::shared_ptr<TavrinTask>> tasks;
    for (const auto& run : runs) {
        auto task = run->task();
        if (task && std::find(tasks.begin(), tasks.end(), task) == tasks.end())
            tasks.push_back(std::move(task));
    }
    if (!runs.empty()) {
        ObjectContext& context = viewContext();
        std::weak_ptr<TavrinManager> self = weak_from_this();
        UndoableChange change(context,
            formatted(localized("%d Delete Session(s)", "Delete Sessions"), { int(runs.size()) }));
        change.registerRefresh(
            [self] {
                RunLoop::main().post([self] {
                    auto manager = self.lock();
                    if (!manager)
                        return;
                    // After an undo every listed task is announced, not just the affected ones;
                    // the position in this list serves as the row.
                    const auto list = manager->tasks();
                    for (std::size_t row = 0; row < list.size(); ++row)
                        manager->postTaskEventAsync(TaskEvent::runAdded(list[row], int(row)));
                });
            },
            [self, tasks] {
                RunLoop::main().post([self, tasks] {
                    auto manager = self.lock();
                    if (!manager)
                        return;
                    for (const auto& task : tasks)
                        manager->postTaskEventAsync(
                            TaskEvent::runDeleted(task, manager->indexOfTask(task)));
                });
            });
        for (const auto& run : runs)
            context.deleteObject(run);
        change.close();
    }
    for (const auto& task : tasks)
        postTaskEventAsync(TaskEvent::runDeleted(task, indexOfTask(task), sender));
    if (completion)
        completion();
}
