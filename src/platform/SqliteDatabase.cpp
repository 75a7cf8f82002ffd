#include "platform/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
QString messageOf(sqlite3* db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// Copies everything of `from` into `to`; both connections stay open.
StoreResult copyDatabase(sqlite3* from, sqlite3* to)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return StoreResult::failure(QString::fromUtf8(sqlite3_errmsg(to)));
    int rc = SQLITE_OK;
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(10);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return StoreResult::failure(QString::fromUtf8(sqlite3_errstr(rc)));
    const int finished = sqlite3_errcode(to);
    if (finished != SQLITE_OK && finished != SQLITE_DONE)
        return StoreResult::failure(QString::fromUtf8(sqlite3_errmsg(to)));
    return StoreResult::success();
}
} // namespace

SqliteDatabase::~SqliteDatabase()
{
    close();
}

StoreResult SqliteDatabase::open(const QString& path, bool create, Access access)
{
    close();
    const int flags = access == Access::ReadOnly
        ? SQLITE_OPEN_READONLY
        : SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = messageOf(db, rc);
        sqlite3_close(db);
        return StoreResult::failure(QStringLiteral("Cannot open %1: %2").arg(path, message));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    m_db = db;
    m_path = path;
    return StoreResult::success();
}

bool SqliteDatabase::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteDatabase::close()
{
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

StoreResult SqliteDatabase::executeScript(const QString& sql)
{
    if (!m_db)
        return StoreResult::failure(QStringLiteral("The database is not open"));
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : messageOf(m_db, rc);
        sqlite3_free(error);
        return StoreResult::failure(message);
    }
    return StoreResult::success();
}

StoreResult SqliteDatabase::execute(const QString& sql, const QVariantList& arguments)
{
    StoreResult error;
    SqliteStatement* statement = cached(sql, &error);
    if (!statement)
        return error;
    statement->bindAll(arguments);
    return statement->run();
}

QVariant SqliteDatabase::queryValue(
    const QString& sql, const QVariantList& arguments, StoreResult* error)
{
    StoreResult prepared;
    auto statement = prepare(sql, &prepared);
    if (!statement) {
        if (error)
            *error = prepared;
        return {};
    }
    statement->bindAll(arguments);
    QVariant value;
    if (statement->next())
        value = statement->value(0);
    else if (error)
        *error = statement->result();
    return value;
}

std::unique_ptr<SqliteStatement> SqliteDatabase::prepare(const QString& sql, StoreResult* error)
{
    if (!m_db) {
        if (error)
            *error = StoreResult::failure(QStringLiteral("The database is not open"));
        return nullptr;
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()),
        SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = StoreResult::failure(messageOf(m_db, rc));
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<SqliteStatement>(m_db, statement);
}

SqliteStatement* SqliteDatabase::cached(const QString& sql, StoreResult* error)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end()) {
        (*it)->reset();
        return it->get();
    }
    std::shared_ptr<SqliteStatement> statement = prepare(sql, error);
    if (!statement)
        return nullptr;
    m_cache.insert(sql, statement);
    return statement.get();
}

QString SqliteDatabase::integrityCheck(bool quick)
{
    StoreResult error;
    const QVariant result = queryValue(quick ? QStringLiteral("PRAGMA quick_check(1)")
                                             : QStringLiteral("PRAGMA integrity_check(1)"),
        {}, &error);
    if (!error)
        return error.message;
    return result.toString();
}

StoreResult SqliteDatabase::backupTo(const QString& destination)
{
    if (!m_db)
        return StoreResult::failure(QStringLiteral("The database is not open"));
    const QFileInfo target(destination);
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
    SqliteDatabase copy;
    StoreResult result = copy.open(temporary, true);
    if (result) {
        result = copyDatabase(m_db, copy.m_db);
        // The copy is one self-contained file, never in write-ahead-log mode.
        if (result)
            result = copy.executeScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    copy.close();
    if (result) {
        if (std::rename(QFile::encodeName(temporary).constData(),
                QFile::encodeName(destination).constData())
            != 0) {
            result = StoreResult::failure(
                QStringLiteral("Cannot move the copy to %1: %2")
                    .arg(destination, QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    if (!result) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
    }
    return result;
}

StoreResult SqliteDatabase::restoreFrom(const QString& source)
{
    if (!m_db)
        return StoreResult::failure(QStringLiteral("The database is not open"));
    SqliteDatabase from;
    StoreResult result = from.open(source, false);
    if (!result)
        return result;
    const QString check = from.integrityCheck(true);
    if (check != QLatin1String("ok"))
        return StoreResult::failure(QStringLiteral("%1 is damaged: %2").arg(source, check));
    m_cache.clear();
    return copyDatabase(from.m_db, m_db);
}

QString SqliteDatabase::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}
