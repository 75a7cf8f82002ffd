#include "store/StoreRestore.h"

#include "platform/Localization.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    const QFileInfo daily(
        QDir(QFileInfo(storePath).absolutePath()).filePath(StoreBackup::dailyCopyName()));
    if (daily.isFile()) {
        QDateTime created = daily.birthTime();
        if (!created.isValid())
            created = daily.lastModified();
        entries.push_back({ daily.absoluteFilePath(),
            created.isValid() ? Dates::fromDateTime(created) : Dates::distantPast });
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const StoreBackup::Entry& a, const StoreBackup::Entry& b) {
            return a.created > b.created;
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
