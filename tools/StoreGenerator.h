#pragma once

// Makes large stores for benchmarks and manual checks: `tasks` tasks with `runsPerTask` runs
// each, written straight through SQLite in one transaction with the program's own schema.

#include "platform/PersistentContainer.h"
#include "platform/SqliteDatabase.h"
#include "platform/Time.h"
#include "store/TavrinModel.h"

#include <QStringList>

#include <optional>

namespace StoreGenerator {

// Run j of task i starts (j * tasks + i) hours after `firstStart` and lasts 20 to 60 minutes;
// every fifth run is a break. With `only`, just the runs that meet it (touching counts) are
// written, as they would be in the whole store: the same store cut down to one day.
inline StoreResult generate(const QString& folder, int tasks, int runsPerTask,
    Date firstStart = 1'500'000'000.0, std::optional<DateInterval> only = std::nullopt)
{
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    StoreResult result = container.loadPersistentStore(folder);
    if (!result)
        return result;
    SqliteDatabase& db = container.store()->database();
    const QStringList descriptions
        = { QStringLiteral("Writing"), QStringLiteral("Meeting with clients"),
              QStringLiteral("Design review"), QStringLiteral("Réunion"), QString() };
    if (!(result = db.executeScript(QStringLiteral("BEGIN IMMEDIATE"))))
        return result;
    auto task = db.prepare(QStringLiteral("INSERT INTO TavrinTask (id, \"index\", name, complete, "
                                          "sidebarViewStyle, target, taskDescription) "
                                          "VALUES (?, ?, ?, 0, 0, 0, ?)"));
    auto run = db.prepare(QStringLiteral(
        "INSERT INTO TavrinRun (endDate, kind, runDescription, startDate, isRunning, task) "
        "VALUES (?, ?, ?, ?, 0, ?)"));
    for (int i = 0; i < tasks && result; ++i) {
        task->bindInt64(1, i + 1);
        task->bindInt64(2, i % 32000);
        task->bindText(3, QStringLiteral("Task %1").arg(i + 1));
        task->bindText(4, descriptions[i % descriptions.size()]);
        result = task->run();
        for (int j = 0; j < runsPerTask && result; ++j) {
            const Date start = firstStart + (double(j) * tasks + i) * 3600.0;
            const double length = 1200 + (i * 7 + j * 13) % 2400 + 0.5;
            if (only && !only->intersects(DateInterval(start, start + length)))
                continue;
            run->bindDouble(1, start + length);
            run->bindText(2, j % 5 == 4 ? QStringLiteral("break") : QStringLiteral("work"));
            run->bindText(3, descriptions[(i + j) % descriptions.size()]);
            run->bindDouble(4, start);
            run->bindInt64(5, i + 1);
            result = run->run();
        }
    }
    if (!result) {
        db.executeScript(QStringLiteral("ROLLBACK"));
        return result;
    }
    return db.executeScript(QStringLiteral("COMMIT"));
}

} // namespace StoreGenerator
