#include "store/RunGroupsOfSessions.h"

#include "platform/Log.h"
#include "store/DayCalendar.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"

#include <algorithm>

RunGroupList makeRunGroups(const std::shared_ptr<TavrinTask>& task, std::optional<Mode> mode,
    std::optional<Date> date, const RunProvider& provider)
{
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

RunList sortedRunsOfArrangedObjects(const ManagedObject::ObjectList& arranged)
{
    RunList runs;
    runs.reserve(arranged.size());
    for (const auto& object : arranged) {
        auto run = std::dynamic_pointer_cast<TavrinRun>(object);
        if (!run)
            fatal(QStringLiteral("invalid runs controller contents"));
        runs.push_back(std::move(run));
    }
    sortRunsByEnd(runs);
    return runs;
}
