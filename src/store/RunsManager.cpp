/*
 * Works out how far a run may move before it meets a neighbour, finds the first run touching an
 * interval, and sorts a list by end. The two limit searches and firstRun() each make one pass over
 * the list and expect no order in it. They read but never change the runs, so the answers follow
 * the runs' present values.
 */
#include "store/RunsManager.h"

#include "platform/RunLoop.h"
#include "store/TavrinRun.h"

#include <algorithm>
#include <utility>

std::optional<Date> RunsManager::minimumStartDate(
    const RunList& runs, const TavrinRun& run, double gap)
{
    const Date start = run.start();
    std::optional<Date> latest;
    for (const auto& other : runs) {
        if (other.get() == &run)
            continue;
        const Date end = other->end();
        // With gap 0.5, start 100 and other ends at 60, 90 and 120, 90 wins and the answer is
        // 90.5.
        if (end <= start && (!latest || end > *latest))
            latest = end;
    }
    if (!latest)
        return std::nullopt;
    return *latest + gap;
}

std::optional<Date> RunsManager::maximumEndDate(
    const RunList& runs, const TavrinRun& run, double gap)
{
    const Date end = run.end();
    // Read once, so runs without a start date all compare against the same instant.
    const Date at = now();
    std::optional<Date> earliest;
    for (const auto& other : runs) {
        if (other.get() == &run)
            continue;
        const Date start = other->startDate().value_or(at);
        if (start >= end && (!earliest || start < *earliest))
            earliest = start;
    }
    if (!earliest)
        return std::nullopt;
    return *earliest - gap;
}

std::shared_ptr<TavrinRun> RunsManager::firstRun(const RunList& runs, const DateInterval& interval)
{
    const Date at = now();
    for (const auto& run : runs) {
        const DateInterval span(run->startDate().value_or(at), run->end());
        if (span.intersects(interval))
            return run;
    }
    return nullptr;
}

void sortRunsByEndDescending(RunList& runs)
{
    // Each end is read once: reading it goes through the stored values.
    std::vector<std::pair<Date, std::shared_ptr<TavrinRun>>> keyed;
    keyed.reserve(runs.size());
    // std::move is only a cast here, so run->end() still sees the run. The list holds null
    // pointers until the last loop refills it.
    for (auto& run : runs)
        keyed.emplace_back(run->end(), std::move(run));
    std::stable_sort(
        keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        runs[i] = std::move(keyed[i].second);
}
