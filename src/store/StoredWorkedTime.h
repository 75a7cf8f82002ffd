#pragma once

#include "platform/StoreResult.h"
#include "platform/Time.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class SqliteDatabase;
class TavrinRun;

// A task's worked time as its stored runs give it, read by SQL sums instead of loading the
// runs: the total of its closed work runs, and the stored dates of the few work runs that
// measure up to now (running, without an end, ending before they start), which are measured at
// each call as TavrinRun::dateInterval measures them.
struct StoredWorkedTime {
    struct OpenRun {
        std::optional<Date> startDate;
        std::optional<Date> endDate;
        bool running = false;
    };
    double closedTotal = 0;
    std::vector<OpenRun> openRuns;

    // The worked time at `now`; 0 when it is not a finite number (as TavrinTask::workedTime).
    double at(Date now) const;

    // The same sums over runs in memory.
    static StoredWorkedTime ofRuns(const std::vector<std::shared_ptr<TavrinRun>>& runs);
    // The stored runs of one task (through the index of the runs' task); none on a failure.
    static std::optional<StoredWorkedTime> ofTask(
        SqliteDatabase& db, qint64 task, StoreResult* error = nullptr);
    // Every task's in one pass over the runs; tasks without work runs are missing.
    static std::unordered_map<qint64, StoredWorkedTime> ofEveryTask(
        SqliteDatabase& db, StoreResult* error = nullptr);
    // The same for the tasks whose ids are from `first` to `last`, through the index of the
    // runs' task: each task's sums are those of the pass over every task.
    static std::unordered_map<qint64, StoredWorkedTime> ofTasksBetween(
        SqliteDatabase& db, qint64 first, qint64 last, StoreResult* error = nullptr);
};
