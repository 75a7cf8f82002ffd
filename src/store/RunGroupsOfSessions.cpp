/*
 * Fetches runs, orders them by end and folds them into day groups. The order matters to
 * makeRunGroups(), since appendToDayGroups() compares a run with the last group only. The sorts
 * are stable, and dayRunsSortedByEnd() builds on that by sorting from the weakest key to the
 * strongest: row order, then start, then end.
 */
#include "store/RunGroupsOfSessions.h"

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/DayCalendar.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"

#include <algorithm>

RunGroupList makeRunGroups(const std::shared_ptr<TavrinTask>& task, std::optional<Mode> mode,
    std::optional<Date> date, const RunProvider& provider)
{
    // Calling an empty std::function throws, so a missing provider counts as one without runs.
    const RunList runs = provider ? provider() : RunList {};
    RunGroupList groups;
    for (const auto& run : runs) {
        if (run)
            appendToDayGroups(groups, run, task, mode);
    }
    if (groups.empty() && date)
        groups.push_back(std::make_shared<RunGroup>(
            DayCalendar::dayInterval(*date).start, RunList {}, task, mode));
    return groups;
}

void sortRunsByEnd(RunList& runs)
{
    // Each end is read once: end() asks the store for two values.
    std::vector<std::pair<Date, std::shared_ptr<TavrinRun>>> keyed;
    keyed.reserve(runs.size());
    // The move only passes a reference; the pointer is emptied inside emplace_back(), after end()
    // has been read. A null run sorts among the open-ended ones.
    for (auto& run : runs)
        keyed.emplace_back(run ? run->end() : Dates::distantFuture, std::move(run));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        runs[i] = std::move(keyed[i].second);
}

RunList allRunsSortedByEnd(const TavrinManager& manager)
{
    RunList runs = manager.fetchRuns();
    sortRunsByEnd(runs);
    return runs;
}

RunList dayRunsSortedByEnd(const TavrinManager& manager, Date date, std::optional<Mode> mode)
{
    const DateInterval day = DayCalendar::dayInterval(date);
    RunList runs = manager.fetchRuns(day);
    // One fixed instant for the filter and the start sort: runs without a start must compare the
    // same way throughout a sort.
    const Date at = now();
    // Null runs must go here, because the comparators below dereference both sides.
    std::erase_if(runs, [&](const auto& run) {
        return !run || (mode && run->mode() != *mode) || !run->dateInterval(at).intersects(day);
    });
    // The order of a fetch of every run before its sorts: the stored rows by row id, then the
    // runs not saved yet as the context lists them. Only runs equal in start and end keep it.
    std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        // Saved rows 7 and 3 and an unsaved run come out as 3, 7, unsaved. Two unsaved runs
        // compare equal and keep their fetched order.
        if (a->isInserted() != b->isInserted())
            return b->isInserted();
        return !a->isInserted() && a->rowId() < b->rowId();
    });
    std::stable_sort(runs.begin(), runs.end(), [at](const auto& a, const auto& b) {
        return a->startDate().value_or(at) < b->startDate().value_or(at);
    });
    sortRunsByEnd(runs);
    return runs;
}

std::shared_ptr<RunGroup> makeFatGroup(
    const TavrinManager& manager, Date date, std::optional<Mode> mode)
{
    return std::make_shared<RunGroup>(
        DayCalendar::startOfDay(date), dayRunsSortedByEnd(manager, date, mode), nullptr, mode);
}

RunList sortedRunsOfArrangedObjects(const ManagedObject::ObjectList& arranged)
{
    RunList runs;
    runs.reserve(arranged.size());
    for (const auto& object : arranged) {
        // A null object fails the cast as well and ends in the same stop.
        auto run = std::dynamic_pointer_cast<TavrinRun>(object);
        if (!run)
            fatal(QStringLiteral("invalid runs controller contents"));
        runs.push_back(std::move(run));
    }
    sortRunsByEnd(runs);
    return runs;
}
