#include "store/StoreRestore.h"

#include "platform/Localization.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
const char* const sideSuffixes[] = { "-wal", "-shm", "-journal" };

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString text(const char* key, const char* comment, const QVariantList& args)
{
    return formatted(localized(key, comment), args);
}

void logRestoreFailure(const QString& why)
{
    logMessage(QStringLiteral("Ripristino fallito: ") + why);
}

bool existsAt(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void removeDatabaseFiles(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : sideSuffixes)
        QFile::remove(path + QLatin1String(suffix));
}

// A suffix free for the main file and every side file.
QString freeSuffix(const QString& storePath, Date now)
{
    const QString stamp = QStringLiteral(".damaged-")
        + Calendar::current().localDateTime(now).toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? stamp : stamp + QLatin1Char('-') + QString::number(n);
        bool taken = existsAt(storePath + suffix);
        for (const char* side : sideSuffixes)
            taken = taken || existsAt(storePath + QLatin1String(side) + suffix);
        if (!taken)
            return suffix;
    }
}
} // namespace

bool StoreRestore::isDamaged(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    return StoreBackup::quickCheck(path) != QLatin1String("ok");
}

StoreRestore::Examination StoreRestore::examine(const QString& path)
{
    Examination found;
    const QByteArray file = QFile::encodeName(path);
    struct stat status { };
    if (::stat(file.constData(), &status) != 0) {
        const int error = errno;
        found.condition = error == ENOENT ? Condition::Missing : Condition::Unreadable;
        found.reason = systemError(error);
        return found;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(file.constData(), W_OK) != 0 || ::access(folder.constData(), W_OK) != 0) {
        found.writable = false;
        found.reason = systemError(errno);
    }
    if (status.st_size == 0) {
        found.condition = Condition::Empty;
        return found;
    }
    QFile readable(path);
    if (!readable.open(QIODevice::ReadOnly)) {
        found.condition = Condition::Unreadable;
        found.reason = readable.errorString();
        return found;
    }
    readable.close();
    // A log or journal beside the file means the last run did not close it: only then is
    // every page looked at (as the store does), so that a start does not grow with the store.
    bool sideFiles = false;
    for (const char* suffix : sideSuffixes)
        sideFiles = sideFiles || QFileInfo::exists(path + QLatin1String(suffix));
    if (sideFiles) {
        const QString check = StoreBackup::quickCheck(path);
        if (check != QLatin1String("ok")) {
            found.condition = Condition::Damaged;
            found.reason = check;
            return found;
        }
    }
    // The version and the schema's pages: a file that is not a database fails here. Without
    // side files the main file is the whole store, so it is read as immutable: a plain read
    // leaves a log beside a file in WAL mode, and the store would take that for an unclean
    // close and check every page at each start.
    QByteArray name = file;
    int flags = SQLITE_OPEN_READONLY;
    if (!sideFiles) {
        name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()
            + QByteArrayLiteral("?immutable=1");
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3* db = nullptr;
    int version = -1;
    if (sqlite3_open_v2(name.constData(), &db, flags, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            sqlite3_finalize(statement);
            statement = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step(statement) == SQLITE_ROW)
                version = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    if (version < 0) {
        found.condition = Condition::Damaged;
        found.reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return found;
    }
    sqlite3_close(db);
    // Every store of this program has a version from its first save on.
    found.condition = version == 0 ? Condition::NoSchema : Condition::Sound;
    found.schemaVersion = version;
    return found;
}

StoreBackupResult StoreRestore::setAside(const QString& storePath, Date now, QString* asidePath)
{
    const QString suffix = freeSuffix(storePath, now);
    // The side files first: a log left beside a file that is gone would be applied to
    // whatever comes to stand at its place.
    for (const char* side : sideSuffixes) {
        const QString from = storePath + QLatin1String(side);
        if (!existsAt(from))
            continue;
        if (std::rename(
                QFile::encodeName(from).constData(), QFile::encodeName(from + suffix).constData())
            != 0)
            return StoreBackupResult::failure(
                text("backupErrorMoveAside", "A damaged store that cannot be renamed",
                    { QFileInfo(from).fileName(), systemError(errno) }));
    }
    if (asidePath)
        asidePath->clear();
    if (existsAt(storePath)) {
        if (std::rename(QFile::encodeName(storePath).constData(),
                QFile::encodeName(storePath + suffix).constData())
            != 0)
            return StoreBackupResult::failure(
                text("backupErrorMoveAside", "A damaged store that cannot be renamed",
                    { QFileInfo(storePath).fileName(), systemError(errno) }));
        if (asidePath)
            *asidePath = storePath + suffix;
    }
    return StoreBackupResult::success();
}

std::vector<StoreBackup::Entry> StoreRestore::candidates(
    const QString& storePath, const QString& backupsFolder, StoreBackupResult* error)
{
    std::vector<StoreBackup::Entry> entries = StoreBackup::listCopies(backupsFolder, error, true);
    // Creation dates say when a file came to this disk, not what it holds: a folder copied
    // back from elsewhere would put its oldest copy first.
    const QDir beside(QFileInfo(storePath).absolutePath());
    QStringList daily
        = beside.entryList({ QStringLiteral("Velmora.backup-*.sqlite") }, QDir::Files, QDir::Name);
    daily.prepend(StoreBackup::dailyCopyName());
    for (const QString& name : daily) {
        if (QFileInfo(beside.filePath(name)).isFile())
            entries.push_back(StoreBackup::entryFor(beside.filePath(name)));
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const StoreBackup::Entry& a, const StoreBackup::Entry& b) {
            if (a.stamp != b.stamp)
                return a.stamp > b.stamp;
            return a.path > b.path;
        });
    return entries;
}

std::optional<QString> StoreRestore::restoreNewest(const QString& storePath,
    const QString& backupsFolder, const std::function<StoreBackupResult()>& accept)
{
    StoreBackupResult listing;
    const std::vector<StoreBackup::Entry> entries = candidates(storePath, backupsFolder, &listing);
    if (!listing)
        logRestoreFailure(listing.message);
    if (entries.empty()) {
        logMessage(QStringLiteral("Nessun backup trovato"));
        return std::nullopt;
    }
    for (const StoreBackup::Entry& entry : entries) {
        const QString check = StoreBackup::quickCheck(entry.path);
        if (check != QLatin1String("ok")) {
            logRestoreFailure(text("backupErrorDamaged", "A backup that fails the database check",
                { QFileInfo(entry.path).fileName(), check }));
            continue;
        }
        const StoreBackupResult copied
            = StoreBackup::copyDatabase(entry.path, storePath, StoreBackup::Existing::Fail);
        if (!copied) {
            logRestoreFailure(copied.message);
            continue;
        }
        if (accept) {
            const StoreBackupResult accepted = accept();
            if (!accepted) {
                removeDatabaseFiles(storePath);
                logRestoreFailure(
                    text("backupErrorNotLoadable", "A restored copy the store cannot use",
                        { QFileInfo(entry.path).fileName(), accepted.message }));
                continue;
            }
        }
        return entry.path;
    }
    logMessage(QStringLiteral("Nessun backup trovato"));
    return std::nullopt;
}
