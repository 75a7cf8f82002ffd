#include "store/RunNeighbours.h"

#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "platform/RunLoop.h"
#include "platform/SqliteDatabase.h"
#include "store/RunsManager.h"
#include "store/TavrinRun.h"
#include "timer/SessionDurations.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The first window; each next one is twice as long.
constexpr double firstWindow = maxRunDuration;

// Read whole at every window: the runs of the index of the open runs (running, without a start
// or an end, ending before they start) and those of the index of the long runs.
const QString openRuns = QStringLiteral(
    "isRunning <> 0 OR startDate IS NULL OR endDate IS NULL OR endDate < startDate");
const QString longRunsStartingBy = QStringLiteral("endDate - startDate > 28800 AND startDate <= ?");

// The earliest (or latest) stored start, through the index on the start.
std::optional<Date> storedStart(ObjectContext& context, bool latest, StoreResult& error)
{
    const QVariant value = context.store()->database().queryValue(latest
            ? QStringLiteral("SELECT MAX(startDate) FROM TavrinRun")
            : QStringLiteral("SELECT MIN(startDate) FROM TavrinRun"),
        {}, &error);
    return value.isNull() ? std::nullopt : std::optional<Date>(value.toDouble());
}

RunList fetchRuns(ObjectContext& context, std::vector<FetchRequest::Prefilter> prefilters,
    std::function<bool(const TavrinRun&)> predicate, StoreResult& error)
{
    FetchRequest request = TavrinRun::fetchRequest();
    request.prefilters = std::move(prefilters);
    request.predicate = [predicate = std::move(predicate)](const ManagedObject& object) {
        return predicate(static_cast<const TavrinRun&>(object));
    };
    return TavrinRun::cast(context.fetch(request, &error));
}

void report(StoreResult* error, const StoreResult& result)
{
    if (error)
        *error = result;
}

// Dates no window can reach (never stored by the program itself): the rule over every run.
RunList everyRun(ObjectContext& context, StoreResult& error)
{
    return TavrinRun::fetchAll(context, &error);
}

// The search both rules share, outward from `edge` (the run's start, looking back, or its end,
// looking ahead): windows are read, each twice as long as the last, until the nearest edge
// `nearestIn` finds in one lies inside it or the window reaches past the stored start furthest
// that way; the answer is that edge moved by `shift`. `overEveryRun` answers for an edge no
// window can reach.
std::optional<Date> searchWindows(ObjectContext& context, Date edge, bool ahead, double shift,
    const std::function<std::optional<Date>(const RunList&)>& overEveryRun,
    const std::function<std::optional<Date>(double window, StoreResult&)>& nearestIn,
    StoreResult* error)
{
    report(error, StoreResult::success());
    StoreResult failure;
    if (!std::isfinite(edge)) {
        const RunList all = everyRun(context, failure);
        report(error, failure);
        return failure ? overEveryRun(all) : std::nullopt;
    }
    const std::optional<Date> furthest = storedStart(context, ahead, failure);
    if (!failure) {
        report(error, failure);
        return std::nullopt;
    }
    for (double window = firstWindow;; window *= 2) {
        const std::optional<Date> nearest = nearestIn(window, failure);
        if (!failure) {
            report(error, failure);
            return std::nullopt;
        }
        // Runs beyond the window cannot be nearer than one inside it; when the window reaches
        // past the furthest stored start there are none left to read.
        const Date reach = ahead ? edge + window : edge - window;
        const bool inside = nearest && (ahead ? *nearest <= reach : *nearest >= reach);
        const bool complete = !furthest || (ahead ? reach >= *furthest : reach <= *furthest);
        if (inside || complete) {
            if (!nearest)
                return std::nullopt;
            return *nearest + shift;
        }
    }
}

} // namespace

namespace RunNeighbours {

std::optional<Date> minimumStartDate(
    ObjectContext& context, const TavrinRun& run, double gap, StoreResult* error)
{
    const Date start = run.start();
    return searchWindows(
        context, start, false, gap,
        [&](const RunList& all) { return RunsManager::minimumStartDate(all, run, gap); },
        [&](double window, StoreResult& failure) {
            // A closed run of at most 8 hours that ends inside [start - window, start] starts
            // inside [start - window - 8 h, start]: both are read in the index on start and end.
            const auto runs = fetchRuns(
                context,
                { { QStringLiteral("startDate BETWEEN ? AND ? AND endDate BETWEEN ? AND ?"),
                      { start - window - maxRunDuration, start, start - window, start } },
                    { openRuns, {} }, { longRunsStartingBy, { start } } },
                [&](const TavrinRun& other) { return &other != &run && other.end() <= start; },
                failure);
            std::optional<Date> latest;
            for (const auto& other : runs)
                latest = std::max(latest.value_or(other->end()), other->end());
            return latest;
        },
        error);
}

std::optional<Date> maximumEndDate(
    ObjectContext& context, const TavrinRun& run, double gap, StoreResult* error)
{
    const Date end = run.end();
    const Date at = now();
    return searchWindows(
        context, end, true, -gap,
        [&](const RunList& all) { return RunsManager::maximumEndDate(all, run, gap); },
        [&](double window, StoreResult& failure) {
            const auto runs = fetchRuns(
                context,
                { { QStringLiteral("startDate BETWEEN ? AND ?"), { end, end + window } },
                    { openRuns, {} } },
                [&](const TavrinRun& other) {
                    return &other != &run && other.startDate().value_or(at) >= end;
                },
                failure);
            std::optional<Date> earliest;
            for (const auto& other : runs) {
                const Date start = other->startDate().value_or(at);
                earliest = std::min(earliest.value_or(start), start);
            }
            return earliest;
        },
        error);
}

} // namespace RunNeighbours
