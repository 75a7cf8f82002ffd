#include "store/EarlyWorkedTimes.h"

#include "platform/SqliteDatabase.h"
#include "platform/SqliteStatement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What tells one file and one version of it from another.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp { status.st_dev, status.st_ino, status.st_size, status.st_mtim };
}

struct Read {
    std::optional<EarlyWorkedTimes::Times> times;
    // The file before and after the read; the read counts only when they are one.
    std::optional<FileStamp> before;
    std::optional<FileStamp> after;
};

// A connection of its own to the file, mapped: the pass reads pages without copying them, and
// nothing shrinks the file while the program starts.
bool openForReading(SqliteDatabase& db, const QString& path)
{
    if (!db.open(path, false, SqliteDatabase::Access::Immutable))
        return false;
    db.executeScript(QStringLiteral("PRAGMA mmap_size=1073741824"));
    return true;
}

std::optional<EarlyWorkedTimes::Times> readPart(const QString& path, qint64 first, qint64 last)
{
    SqliteDatabase db;
    if (!openForReading(db, path))
        return std::nullopt;
    StoreResult error;
    EarlyWorkedTimes::Times times = StoredWorkedTime::ofTasksBetween(db, first, last, &error);
    if (!error)
        return std::nullopt;
    return times;
}

// The tasks' ids cut into a few ranges, each read on a thread of its own.
int parts()
{
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
}

Read readTimes(const QString& path, int schemaVersion, FileStamp before)
{
    Read read;
    read.before = before;
    {
        SqliteDatabase db;
        if (!openForReading(db, path))
            return read;
        StoreResult error;
        const QVariant version = db.queryValue(QStringLiteral("PRAGMA user_version"), {}, &error);
        if (!error || version.toInt() != schemaVersion)
            return read;
        // Each through the index of the runs' task (both in one would scan it).
        const std::unique_ptr<SqliteStatement> range = db.prepare(
            QStringLiteral(
                "SELECT (SELECT min(task) FROM TavrinRun), (SELECT max(task) FROM TavrinRun)"),
            &error);
        if (!range || !range->next() || !range->result())
            return read;
        EarlyWorkedTimes::Times times;
        if (!range->isNull(0)) {
            const qint64 first = range->int64(0);
            const qint64 last = range->int64(1);
            const qint64 step = (last - first) / parts() + 1;
            std::vector<std::future<std::optional<EarlyWorkedTimes::Times>>> others;
            for (qint64 from = first + step; from <= last; from += step) {
                try {
                    others.push_back(std::async(
                        std::launch::async, readPart, path, from, std::min(last, from + step - 1)));
                } catch (const std::system_error&) {
                    others.push_back(std::async(std::launch::deferred, readPart, path, from,
                        std::min(last, from + step - 1)));
                }
            }
            times = StoredWorkedTime::ofTasksBetween(db, first, first + step - 1, &error);
            bool complete = error.ok;
            for (auto& other : others) {
                std::optional<EarlyWorkedTimes::Times> part = other.get();
                complete = complete && part;
                if (part)
                    times.merge(*part);
            }
            if (!complete)
                return read;
        }
        read.times = std::move(times);
    }
    read.after = stampOf(path);
    return read;
}

struct Pending {
    std::future<Read> read;
};
std::optional<Pending>& pending()
{
    static std::optional<Pending> state;
    return state;
}

} // namespace

void EarlyWorkedTimes::begin(const QString& path, int schemaVersion)
{
    discard();
    const std::optional<FileStamp> stamp = stampOf(path);
    if (!stamp || stamp->size == 0)
        return;
    for (const char* side : { "-wal", "-shm", "-journal" }) {
        if (QFileInfo::exists(path + QLatin1String(side)))
            return;
    }
    try {
        pending()
            = Pending { std::async(std::launch::async, readTimes, path, schemaVersion, *stamp) };
    } catch (const std::system_error&) {
        // No thread to spare: the list reads the times itself.
    }
}

std::optional<EarlyWorkedTimes::Times> EarlyWorkedTimes::take(SqliteDatabase& db)
{
    if (!pending())
        return std::nullopt;
    Read read = pending()->read.get();
    pending().reset();
    // Nothing written through the store's connection since it opened, and the file it opened
    // is the one read, as it was all along (no copy put in its place, no page written).
    if (!read.times || !read.after || !(*read.after == *read.before) || !db.handle()
        || sqlite3_total_changes64(db.handle()) != 0)
        return std::nullopt;
    const std::optional<FileStamp> now = stampOf(db.path());
    if (!now || !(*now == *read.before))
        return std::nullopt;
    return std::move(read.times);
}

void EarlyWorkedTimes::discard()
{
    if (pending()) {
        pending()->read.wait();
        pending().reset();
    }
}

bool EarlyWorkedTimes::isPending()
{
    return pending().has_value();
}
