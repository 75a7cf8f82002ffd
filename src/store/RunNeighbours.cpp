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

} // namespace

namespace RunNeighbours {

std::optional<Date> minimumStartDate(
    ObjectContext& context, const TavrinRun& run, double gap, StoreResult* error)
{
    report(error, StoreResult::success());
    const Date start = run.start();
    StoreResult failure;
    if (!std::isfinite(start)) {
        const RunList all = everyRun(context, failure);
        report(error, failure);
        return failure ? RunsManager::minimumStartDate(all, run, gap) : std::nullopt;
    }
    const std::optional<Date> earliest = storedStart(context, false, failure);
    if (!failure) {
        report(error, failure);
        return std::nullopt;
    }
    for (double window = firstWindow;; window *= 2) {
        // A closed run of at most 8 hours that ends inside [start - window, start] starts
        // inside [start - window - 8 h, start]: both are read in the index on start and end.
        const auto runs = fetchRuns(
            context,
            { { QStringLiteral("startDate BETWEEN ? AND ? AND endDate BETWEEN ? AND ?"),
                  { start - window - maxRunDuration, start, start - window, start } },
                { openRuns, {} }, { longRunsStartingBy, { start } } },
            [&](const TavrinRun& other) { return &other != &run && other.end() <= start; },
            failure);
        if (!failure) {
            report(error, failure);
            return std::nullopt;
        }
        std::optional<Date> latest;
        for (const auto& other : runs)
            latest = std::max(latest.value_or(other->end()), other->end());
        // Runs ending before the window cannot end later than one inside it; when the window
        // reaches back past the earliest stored start there are none left to read.
        const bool complete = !earliest || start - window <= *earliest;
        if ((latest && *latest >= start - window) || complete) {
            if (!latest)
                return std::nullopt;
            return *latest + gap;
        }
    }
}

std::optional<Date> maximumEndDate(
    ObjectContext& context, const TavrinRun& run, double gap, StoreResult* error)
{
    report(error, StoreResult::success());
    const Date end = run.end();
    const Date at = now();
    StoreResult failure;
    if (!std::isfinite(end)) {
        const RunList all = everyRun(context, failure);
        report(error, failure);
        return failure ? RunsManager::maximumEndDate(all, run, gap) : std::nullopt;
    }
    const std::optional<Date> latestStart = storedStart(context, true, failure);
    if (!failure) {
        report(error, failure);
        return std::nullopt;
    }
    for (double window = firstWindow;; window *= 2) {
        const auto runs = fetchRuns(
            context,
            { { QStringLiteral("startDate BETWEEN ? AND ?"), { end, end + window } },
                { openRuns, {} } },
            [&](const TavrinRun& other) {
                return &other != &run && other.startDate().value_or(at) >= end;
            },
            failure);
        if (!failure) {
            report(error, failure);
            return std::nullopt;
        }
        std::optional<Date> earliest;
        for (const auto& other : runs) {
            const Date start = other->startDate().value_or(at);
            earliest = std::min(earliest.value_or(start), start);
        }
        const bool complete = !latestStart || end + window >= *latestStart;
        if ((earliest && *earliest <= end + window) || complete) {
            if (!earliest)
                return std::nullopt;
            return *earliest - gap;
        }
    }
}

} // namespace RunNeighbours
