/*
 * Opens one SQLite connection and runs SQL on it, turning failure codes into StoreResult messages.
 * execute() goes through cached(), which keeps one compiled statement per SQL text, while
 * queryValue() compiles its own and drops it on return. Both bind and step through
 * SqliteStatement. A successful open() has to come first, and close() destroys the cached
 * statements, so pointers from cached() end with it.
 */
#include "platform/SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

namespace {
// sqlite3_errmsg() describes the latest call on the connection, so read it before making another;
// without a handle only the generic text for the code is left.
QString messageOf(sqlite3* db, int rc)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(rc));
}
} // namespace

SqliteDatabase::~SqliteDatabase()
{
    close();
}

StoreResult SqliteDatabase::open(const QString& path, bool create, Access access)
{
    close();
    int flags = access == Access::ReadWrite
        ? SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0)
        : SQLITE_OPEN_READONLY;
    QByteArray name = QFile::encodeName(path);
    if (access == Access::Immutable) {
        // The immutable option can only travel in a URI. Encoding the path keeps a '?' or '#' in a
        // file name from being read as the start of a query or fragment.
        name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()
            + QByteArrayLiteral("?immutable=1");
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = messageOf(db, rc);
        // A failed open can still hand back a handle, which has to be closed, but only after its
        // message was read.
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
    // Cached statements go first, because sqlite3_close_v2() keeps the connection alive until its
    // last statement is finalized, as it does for one a caller still holds from prepare().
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
    // Stops at the first failing statement; the ones before it keep their effect unless a
    // transaction around them is rolled back.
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
    // A row leaves *error untouched; without one, *error tells an empty result (success) from a
    // failed step.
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

// The cache owns the statement, and asking for the same SQL again resets it, so a caller must
// finish reading its rows first.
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
    // A check that could not run gives its error text, so callers can treat whatever is not "ok"
    // as a problem.
    if (!error)
        return error.message;
    return result.toString();
}

QString SqliteDatabase::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}
