#pragma once

#include "platform/StoreResult.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Values always go in through bind(); nothing is spliced into SQL.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds by 1-based position: null, bool, integers, double, QString and QByteArray. A binding
    // SQLite refuses (no such parameter, a value too big) is kept as an error: the next step
    // fails with it without running.
    void bind(int position, const QVariant& value);
    void bindNull(int position);
    void bindInt64(int position, int64_t value);
    // A double that is not finite is not bound: the next step fails without running, since
    // SQLite would store NaN as NULL and an infinity as a number no reader expects.
    void bindDouble(int position, double value);
    void bindText(int position, const QString& value);
    void bindAll(const QVariantList& values);

    // True while a row is available; false when done or on error (see result()).
    bool next();
    // Runs to completion; the error when a step failed.
    StoreResult run();
    // The error of the last step, if any.
    StoreResult result() const { return m_result; }
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    // By the stored type: null, qint64, double, QString or QByteArray.
    QVariant value(int column) const;

private:
    // Keeps the first refused binding as m_bindError.
    void checkBinding(int rc, int position);

    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    StoreResult m_result;
    // Set by a refused binding; cleared by reset().
    StoreResult m_bindError;
};
