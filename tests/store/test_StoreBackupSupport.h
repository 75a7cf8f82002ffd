#pragma once

// Helpers of the backup, restore and save tests: raw SQLite files, a small tmpfs for a full
// disk, the sqlite3 command line and the log lines a call writes.

#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <ostream>

// Readable failures for QString and QStringList values.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// One connection to a test database.
class TestDatabase {
public:
    explicit TestDatabase(
        const QString& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr)
            != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~TestDatabase() { sqlite3_close(m_db); }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // SQLite's error text, empty on success.
    QString exec(const QString& sql)
    {
        if (!m_db)
            return QStringLiteral("not open");
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
        QString why;
        if (rc != SQLITE_OK)
            why = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        return why;
    }
    // The first column of the first row as text; "error: ..." when the statement fails.
    QString value(const QString& sql)
    {
        if (!m_db)
            return QStringLiteral("error: not open");
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(statement);
            return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        }
        QString result;
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW)
            result = QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        else if (rc != SQLITE_DONE)
            result = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(statement);
        return result;
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// A database like the store: write-ahead log, a table of `rows` items of `blobBytes` each.
inline void makeDatabase(const QString& path, int rows, int blobBytes = 64)
{
    TestDatabase db(path);
    ASSERT_TRUE(db.isOpen()) << path.toStdString();
    ASSERT_EQ(db.exec(QStringLiteral("PRAGMA journal_mode=WAL")), QString());
    ASSERT_EQ(
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS items(id INTEGER PRIMARY KEY, note TEXT, data BLOB)")),
        QString());
    ASSERT_EQ(db.exec(QStringLiteral("BEGIN")), QString());
    for (int i = 0; i < rows; ++i) {
        ASSERT_EQ(db.exec(QStringLiteral("INSERT INTO items(note, data) VALUES('item %1', "
                                         "randomblob(%2))")
                              .arg(i)
                              .arg(blobBytes)),
            QString());
    }
    ASSERT_EQ(db.exec(QStringLiteral("COMMIT")), QString());
}

// The number of items in the database at `path` (read only), -1 when it cannot be read.
inline int itemCount(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return -1;
    TestDatabase db(path, SQLITE_OPEN_READONLY);
    const QString value = db.value(QStringLiteral("SELECT count(*) FROM items"));
    bool ok = false;
    const int count = value.toInt(&ok);
    return ok ? count : -1;
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs the sqlite3 command line on `path` alone and returns what it prints.
inline QString sqliteCli(const QString& path, const QString& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { QStringLiteral("-readonly"), path, sql });
    if (!process.waitForFinished(30000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())
        .trimmed();
}

// Sets the modification time of `path`, as a copy brought back from elsewhere might have.
inline void setModified(const QString& path, Date moment)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(Dates::toDateTime(moment), QFileDevice::FileModificationTime));
}

// The names in `folder`, hidden ones too, sorted.
inline QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// The log lines written while `work` runs.
inline QStringList logLines(const std::function<void()>& work)
{
    ScopedLogCapture log;
    work();
    return log.messages();
}

// A small tmpfs, to run out of space on. Mounting needs CAP_SYS_ADMIN; without it the test
// skips itself (check mounted()).
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(const QString& parent, const char* size)
    {
        m_path = QDir(parent).filePath(QStringLiteral("tmpfs"));
        QDir().mkpath(m_path);
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, options.constData())
            == 0)
            m_mounted = true;
        else
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~ScopedTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // Writes a filler file until the file system is full.
    void fill()
    {
        QFile filler(QDir(m_path).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
    }

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

#define SKIP_WITHOUT_TMPFS(fs)                                                                     \
    do {                                                                                           \
        if (!(fs).mounted())                                                                       \
            GTEST_SKIP() << "a full disk needs a tmpfs, which cannot be mounted here: "            \
                         << (fs).error().toStdString();                                            \
    } while (0)
