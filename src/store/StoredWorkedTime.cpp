#include "store/StoredWorkedTime.h"

#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"
#include "store/TavrinRun.h"

#include <cmath>

namespace {

// A work run is one whose kind is not exactly "break". Its interval is its stored start to its
// stored end when it is stopped, has both dates, and its end is neither the distant future
// (?1) nor before its start: the closed runs, summed in SQL.
const QString closedRuns = QStringLiteral(
    "kind IS NOT 'break' AND isRunning = 0 AND startDate IS NOT NULL AND endDate IS NOT NULL "
    "AND endDate >= startDate AND endDate <> ?1");

// The other work runs, read one by one: the open ones through their index, and those that end
// at the distant future through the index of the long runs.
QString openRunsSql(const QString& taskTerm)
{
    const QString columns
        = QStringLiteral("SELECT task, startDate, endDate, isRunning FROM TavrinRun");
    return columns
        + QStringLiteral(" WHERE kind IS NOT 'break' AND (isRunning <> 0 OR startDate IS NULL OR "
                         "endDate IS NULL OR endDate < startDate)")
        + taskTerm + QStringLiteral(" UNION ALL ") + columns
        + QStringLiteral(" WHERE endDate - startDate > 28800 AND endDate = ?1 AND isRunning = 0 "
                         "AND endDate >= startDate AND kind IS NOT 'break'")
        + taskTerm;
}

std::optional<Date> dateColumn(const SqliteStatement& statement, int column)
{
    return statement.isNull(column) ? std::nullopt : std::optional<Date>(statement.real(column));
}

// Reads the open runs of the statement into the times of their tasks.
template <typename Sink> bool readOpenRuns(SqliteStatement& statement, Sink&& sink)
{
    while (statement.next()) {
        sink(statement.int64(0),
            StoredWorkedTime::OpenRun {
                dateColumn(statement, 1), dateColumn(statement, 2), statement.int64(3) != 0 });
    }
    const bool ok = statement.result().ok;
    statement.reset();
    return ok;
}

void fail(StoreResult* error, const StoreResult& failure)
{
    if (error)
        *error = failure;
}

} // namespace

double StoredWorkedTime::at(Date now) const
{
    double total = closedTotal;
    for (const OpenRun& run : openRuns)
        total += TavrinRun::intervalOf(run.startDate, run.endDate, run.running, now).duration();
    return std::isfinite(total) ? total : 0;
}

StoredWorkedTime StoredWorkedTime::ofRuns(const std::vector<std::shared_ptr<TavrinRun>>& runs)
{
    StoredWorkedTime time;
    for (const auto& run : runs) {
        if (run->mode() == Mode::Break)
            continue;
        const auto start = run->startDate();
        const auto end = run->endDate();
        if (!run->isRunning() && start && end && *end >= *start && *end != Dates::distantFuture)
            time.closedTotal += *end - *start;
        else
            time.openRuns.push_back({ start, end, run->isRunning() });
    }
    return time;
}

std::optional<StoredWorkedTime> StoredWorkedTime::ofTask(
    SqliteDatabase& db, qint64 task, StoreResult* error)
{
    StoreResult failure;
    SqliteStatement* sum
        = db.cached(QStringLiteral("SELECT total(endDate - startDate) FROM TavrinRun WHERE ")
                + closedRuns + QStringLiteral(" AND task = ?2"),
            &failure);
    if (!sum) {
        fail(error, failure);
        return std::nullopt;
    }
    StoredWorkedTime time;
    sum->bindDouble(1, Dates::distantFuture);
    sum->bindInt64(2, task);
    if (sum->next())
        time.closedTotal = sum->real(0);
    failure = sum->result();
    sum->reset();
    if (!failure) {
        fail(error, failure);
        return std::nullopt;
    }
    SqliteStatement* open = db.cached(openRunsSql(QStringLiteral(" AND task = ?2")), &failure);
    if (!open) {
        fail(error, failure);
        return std::nullopt;
    }
    open->bindDouble(1, Dates::distantFuture);
    open->bindInt64(2, task);
    if (!readOpenRuns(*open, [&](qint64, OpenRun run) { time.openRuns.push_back(run); })) {
        fail(error, open->result());
        return std::nullopt;
    }
    return time;
}

namespace {

// The pass over every task's runs, or over those of the tasks from ?2 to ?3.
std::unordered_map<qint64, StoredWorkedTime> timesOfTasks(
    SqliteDatabase& db, std::optional<std::pair<qint64, qint64>> tasks, StoreResult* error)
{
    std::unordered_map<qint64, StoredWorkedTime> times;
    const QString taskTerm = tasks ? QStringLiteral(" AND task BETWEEN ?2 AND ?3") : QString();
    StoreResult failure;
    SqliteStatement* sums = db.cached(QStringLiteral("SELECT task, total(endDate - startDate) FROM "
                                                     "TavrinRun WHERE ")
            + closedRuns + taskTerm + QStringLiteral(" GROUP BY task"),
        &failure);
    if (!sums) {
        fail(error, failure);
        return {};
    }
    sums->bindDouble(1, Dates::distantFuture);
    if (tasks) {
        sums->bindInt64(2, tasks->first);
        sums->bindInt64(3, tasks->second);
    }
    while (sums->next())
        times[sums->int64(0)].closedTotal = sums->real(1);
    failure = sums->result();
    sums->reset();
    if (!failure) {
        fail(error, failure);
        return {};
    }
    // The open runs of every task, through their own indexes (a range of tasks would read
    // them through the task's), kept for the tasks asked for.
    SqliteStatement* open = db.cached(openRunsSql(QString()), &failure);
    if (!open) {
        fail(error, failure);
        return {};
    }
    open->bindDouble(1, Dates::distantFuture);
    if (!readOpenRuns(*open, [&](qint64 task, StoredWorkedTime::OpenRun run) {
            if (!tasks || (task >= tasks->first && task <= tasks->second))
                times[task].openRuns.push_back(run);
        })) {
        fail(error, open->result());
        return {};
    }
    return times;
}

} // namespace

std::unordered_map<qint64, StoredWorkedTime> StoredWorkedTime::ofEveryTask(
    SqliteDatabase& db, StoreResult* error)
{
    return timesOfTasks(db, std::nullopt, error);
}

std::unordered_map<qint64, StoredWorkedTime> StoredWorkedTime::ofTasksBetween(
    SqliteDatabase& db, qint64 first, qint64 last, StoreResult* error)
{
    return timesOfTasks(db, std::pair { first, last }, error);
}
