/*
 * Drives one compiled statement through bind, step and read. A refused binding is kept in
 * m_bindError, and next() then returns false with that error without stepping. The column readers
 * apply to the row for which next() just returned true. run() steps to the end and resets by
 * itself; a caller that loops over next() must call reset() before binding again, since SQLite
 * refuses bindings on a statement already stepped.
 */
#include "platform/SqliteStatement.h"

#include <sqlite3.h>

#include <cmath>

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement)
    : m_db(db)
    , m_statement(statement)
{
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int position, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        bindNull(position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        bindInt64(position, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        bindInt64(position, value.toLongLong());
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // Keeps the 64 bits: 18446744073709551615 is stored as -1, and a reader has to cast back
        // to unsigned.
        bindInt64(position, static_cast<int64_t>(value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        bindDouble(position, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because this local
        // array is gone before the step.
        checkBinding(sqlite3_bind_blob64(m_statement, position, bytes.constData(),
                         static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT),
            position);
        break;
    }
    default:
        bindText(position, value.toString());
        break;
    }
}

void SqliteStatement::checkBinding(int rc, int position)
{
    // m_bindError converts to true while no binding has failed, so a later refusal does not
    // replace the first.
    if (rc == SQLITE_OK || !m_bindError)
        return;
    m_bindError = StoreResult::failure(QStringLiteral("Cannot bind parameter ")
        + QString::number(position) + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc)));
}

void SqliteStatement::bindNull(int position)
{
    checkBinding(sqlite3_bind_null(m_statement, position), position);
}

void SqliteStatement::bindInt64(int position, int64_t value)
{
    checkBinding(sqlite3_bind_int64(m_statement, position, value), position);
}

void SqliteStatement::bindDouble(int position, double value)
{
    if (!std::isfinite(value)) {
        if (m_bindError)
            m_bindError = StoreResult::failure(
                QStringLiteral("A number that is not finite cannot be stored (parameter ")
                + QString::number(position) + QLatin1Char(')'));
        // Drops an earlier value from the parameter; this NULL is not stored, as next() refuses to
        // step until reset().
        checkBinding(sqlite3_bind_null(m_statement, position), position);
        return;
    }
    checkBinding(sqlite3_bind_double(m_statement, position, value), position);
}

void SqliteStatement::bindText(int position, const QString& value)
{
    // A null QString becomes empty text, not NULL, because constData() gives a valid pointer even
    // for an empty array.
    const QByteArray utf8 = value.toUtf8();
    checkBinding(sqlite3_bind_text64(m_statement, position, utf8.constData(),
                     static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8),
        position);
}

// With two values for a single parameter, position 2 is refused and the next step fails; with too
// few values after a reset(), the remaining parameters are NULL.
void SqliteStatement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values[i]);
}

bool SqliteStatement::next()
{
    if (!m_bindError) {
        m_result = m_bindError;
        return false;
    }
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        m_result = StoreResult::success();
    } else {
        m_result = StoreResult::failure(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    return false;
}

StoreResult SqliteStatement::run()
{
    while (next()) { }
    StoreResult r = m_result;
    reset();
    return r;
}

void SqliteStatement::reset()
{
    m_bindError = StoreResult::success();
    sqlite3_reset(m_statement);
    // sqlite3_reset() keeps the bound values, so without this a run with fewer arguments would
    // reuse old ones. m_result is left alone and stays readable.
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int64_t SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // Asked after sqlite3_column_text(), which may convert the value, so the count is in UTF-8
    // bytes; passing it on keeps text with an embedded zero byte whole.
    const int size = sqlite3_column_bytes(m_statement, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray SqliteStatement::blob(int column) const
{
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    const int size = sqlite3_column_bytes(m_statement, column);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back as
    // a null QByteArray; isNull() tells them apart.
    return data ? QByteArray(data, size) : QByteArray();
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(int64(column));
    case SQLITE_FLOAT:
        return real(column);
    case SQLITE_TEXT:
        return text(column);
    case SQLITE_BLOB:
        return blob(column);
    default:
        return {};
    }
}
