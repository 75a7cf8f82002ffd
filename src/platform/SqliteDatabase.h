#pragma once

#include "platform/SqliteStatement.h"
#include "platform/StoreResult.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

struct sqlite3;

// A connection to one SQLite file over the C API.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Immutable: read-only, for a file nothing writes while it is open: no locks, and no log or
    // index left beside a file in WAL mode (what a log holds is not read).
    enum class Access { ReadWrite, ReadOnly, Immutable };
    // Opens (and with `create`, creates) the file. A file that is not a database fails here or
    // at the first statement that reads it. A read-only connection never writes the file.
    StoreResult open(const QString& path, bool create = true, Access access = Access::ReadWrite);
    // Whether SQLite writes nothing through this connection: opened read-only, or the file
    // could only be opened for reading.
    bool isReadOnly() const;
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs SQL text without parameters (may hold several statements).
    StoreResult executeScript(const QString& sql);
    // Runs one statement with bound arguments.
    StoreResult execute(const QString& sql, const QVariantList& arguments = {});
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant queryValue(
        const QString& sql, const QVariantList& arguments = {}, StoreResult* error = nullptr);

    std::unique_ptr<SqliteStatement> prepare(const QString& sql, StoreResult* error = nullptr);
    // A prepared statement kept for the life of the connection, reset and unbound.
    SqliteStatement* cached(const QString& sql, StoreResult* error = nullptr);

    // "ok", or the first problem PRAGMA integrity_check (quick_check with `quick`) reports.
    QString integrityCheck(bool quick = false);

    QString lastError() const;

private:
    sqlite3* m_db = nullptr;
    QString m_path;
    QHash<QString, std::shared_ptr<SqliteStatement>> m_cache;
};
