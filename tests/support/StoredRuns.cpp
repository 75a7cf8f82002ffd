/*
 * Reads tasks and runs straight from a store file with SQLite. Each call opens its own read-only
 * connection, copies the rows into plain values and closes it again, so nothing stays open between
 * calls. The list readers report a file that cannot be opened as a test failure, while the
 * counting ones return -1 and can be used to poll.
 */
#include "StoredRuns.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

QString text(sqlite3_stmt* s, int column)
{
    // A NULL column yields a null pointer, which becomes a null QString.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)));
}

sqlite3* openReadOnly(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well.
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return nullptr;
    }
    return db;
}

// The runs of the store file at `path`, ordered by the column `order`.
std::vector<StoredRun> readRuns(const QString& path, const char* order)
{
    std::vector<StoredRun> out;
    sqlite3* db = openReadOnly(path);
    if (!db)
        return out;
    // A column name cannot be bound as a parameter, so it is joined into the text; the callers
    // pass the fixed names "id" and "startDate".
    const QByteArray sql
        = QByteArray(
              "SELECT id, startDate, endDate, isRunning, kind, runDescription FROM TavrinRun "
              "ORDER BY ")
        + order;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    // If the statement cannot be prepared, s stays null and the list comes back empty.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        StoredRun r;
        r.id = sqlite3_column_int64(s, 0);
        r.startDate = sqlite3_column_double(s, 1);
        r.endDate = sqlite3_column_double(s, 2);
        r.isRunning = sqlite3_column_int(s, 3) != 0;
        r.kind = text(s, 4);
        r.runDescription = text(s, 5);
        out.push_back(r);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

} // namespace

std::vector<StoredRun> storedRuns(const QString& path)
{
    return readRuns(path, "id");
}

std::vector<StoredRun> storedRunsByStart(const QString& path)
{
    return readRuns(path, "startDate");
}

QStringList storedTaskNames(const QString& path)
{
    QStringList out;
    sqlite3* db = openReadOnly(path);
    if (!db)
        return out;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM TavrinTask ORDER BY id", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        out << text(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

int storedCount(const QString& path, const char* sql)
{
    // Stays -1 when the open, the prepare or the first step fails, so an empty table, which counts
    // 0, differs from an unreadable file.
    int n = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

int storedTaskCount(const QString& path)
{
    return storedCount(path, "SELECT count(*) FROM TavrinTask");
}
