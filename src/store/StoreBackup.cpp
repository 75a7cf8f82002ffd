/*
 * Makes, checks, lists and prunes copies of the SQLite store. Both kinds of backup, the
 * time-stamped and the daily, go through copyDatabase(), which fills a hidden temporary file,
 * checks it and only then renames it to its final name, so a half-made copy never bears that name.
 * Old copies and stale temporaries are removed only after a new copy has succeeded. Failures
 * travel as readable reasons: inside the copy an empty string means success, and the first reason
 * found is the one reported.
 */
#include "store/StoreBackup.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {
// 1 MB at the default page size: small enough that a copy can be watched step by step.
constexpr int pagesPerStep = 256;
// With the 10 ms sleep in runBackup() this allows about 5 s of sleeping over a whole copy, since
// the count is not reset by a step that succeeds. Waits of the connections' own busy timeout come
// on top.
constexpr int busyRetries = 500;

// One hook for the whole process, made on first use. While it is empty, reach() does nothing.
std::function<void(StoreBackup::Stage)>& stageHook()
{
    static std::function<void(StoreBackup::Stage)> hook;
    return hook;
}

void reach(StoreBackup::Stage stage)
{
    if (stageHook())
        stageHook()(stage);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The last folder of the path alone: "/a/b/x.sqlite" gives "b". Messages show this instead of the
// full path.
QString folderName(const QString& path)
{
    return QFileInfo(QFileInfo(path).absolutePath()).fileName();
}

QString text(const char* key, const char* comment, const QVariantList& args)
{
    return formatted(localized(key, comment), args);
}

StoreBackupResult copyFailure(const QString& source, const QString& destination, const QString& why)
{
    return StoreBackupResult::failure(
        text("backupErrorCopy", "A store copy that failed, with the system's reason",
            { fileName(source), folderName(destination), why }));
}

// Owns one SQLite handle and closes it on destruction. Statements and backups made on handle()
// must be finished before that, or the close is refused as busy.
class Connection {
public:
    ~Connection() { close(); }
    // Empty on success, else SQLite's reason.
    QString open(const QString& path, int flags)
    {
        // A failed open usually still yields a handle, which carries the message and must be
        // closed. It is null when SQLite could not allocate one, and then the text comes from the
        // code. The message is copied before close() frees its owner.
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                     : QString::fromUtf8(sqlite3_errstr(rc));
            close();
            return why;
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 2000);
        return {};
    }
    // Empty on success, else SQLite's reason.
    QString close()
    {
        QString why;
        // If something is still unfinished on the handle, the plain close fails and leaves it
        // open. The second form then hands it over to be freed when the last statement or backup
        // ends. Calling close() again later does nothing, as the handle is null by then.
        if (m_db && sqlite3_close(m_db) != SQLITE_OK) {
            why = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_close_v2(m_db);
        }
        m_db = nullptr;
        return why;
    }
    // Empty on success, else SQLite's reason.
    QString execute(const char* sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
        if (rc == SQLITE_OK)
            return {};
        const QString why
            = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(error);
        return why;
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// 0 on success, else errno.
int syncPath(const QString& path, bool folder)
{
    // Reading rights are enough for fsync, which also lets a folder be synced. O_DIRECTORY makes
    // the open fail if the path is not a folder.
    const int fd = ::open(
        QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return errno;
    int result = 0;
    // errno is saved at once because the close that follows may overwrite it.
    if (::fsync(fd) != 0)
        result = errno;
    ::close(fd);
    return result;
}

// 0 on success, else errno. With `replace` false an existing destination is never touched.
int renameInto(const QString& from, const QString& to, bool replace)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (!replace) {
        // The kernel tests for the target and renames in one step, so a file that appears at the
        // last moment gives EEXIST and is kept.
        if (::renameat2(
                AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
            == 0)
            return 0;
        // Only these two errors mean that the flag or the call is unsupported; any other is a real
        // failure. In the fallback the link test is needed because exists() follows links and
        // reports false for one that points nowhere.
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without the flag: the folder is ours alone, so look, then move.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
            return EEXIST;
    }
    // Replaces an existing target in one step: another process opening the name finds the old file
    // or the new one, never a gap.
    return std::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

void removeDatabaseFiles(const QString& path)
{
    // The empty suffix stands for the database itself; the others are the side files SQLite may
    // leave next to it. Names that do not exist are passed over.
    for (const char* suffix : { "", "-journal", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
}

// The temporary name of a copy: hidden (never listed as a copy), in the destination's folder
// (so the rename stays on one file system) and unique.
QString temporaryPathFor(const QString& destination)
{
    // "/d/Velmora.backup.sqlite" becomes "/d/.Velmora.backup.sqlite.", then 32 hex digits and
    // ".tmp". removeStaleTemporaries() finds leftovers by this shape, so the two must change
    // together.
    const QFileInfo target(destination);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
}

// Fills an empty `to` with the contents of `from` through the online backup API.
QString runBackup(sqlite3* from, sqlite3* to)
{
    // A failed start is recorded on the destination's connection, hence the message is read from
    // `to`.
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return QString::fromUtf8(sqlite3_errmsg(to));
    int rc = SQLITE_OK;
    int busy = 0;
    for (;;) {
        // SQLITE_OK means pages remain and SQLITE_DONE that all are copied. The source is not
        // locked between steps, so the app can go on saving; a write through another connection
        // makes the backup start over.
        rc = sqlite3_backup_step(backup, pagesPerStep);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy > busyRetries)
                break;
            sqlite3_sleep(10);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        reach(StoreBackup::Stage::Copying);
    }
    // Needed on every way out of the loop: until it is called, the backup keeps both connections
    // from closing. `rc` already holds the outcome.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    // The step that returns SQLITE_DONE leaves the loop before its report, so it is made here. A
    // store of 600 pages takes steps of 256, 256 and 88 and reports Copying three times.
    reach(StoreBackup::Stage::Copying);
    return {};
}
} // namespace

const QString& StoreBackup::backupsFolderName()
{
    static const QString name = QStringLiteral("VelmoraBackups");
    return name;
}

const QString& StoreBackup::dailyCopyName()
{
    static const QString name = QStringLiteral("Velmora.backup.sqlite");
    return name;
}

const QString& StoreBackup::lastBackupDateKey()
{
    static const QString key = QStringLiteral("LastBackupDate");
    return key;
}

void StoreBackup::setStageHookForTesting(std::function<void(Stage)> hook)
{
    stageHook() = std::move(hook);
}

// The order matters: fill the temporary, close it, sync it, check it, rename it, sync the folder.
// Up to the rename a failure removes the temporary and leaves an existing destination as it was.
// If only the folder sync fails, failure is returned although the new file already has its name.
StoreBackupResult StoreBackup::copyDatabase(
    const QString& source, const QString& destination, Existing existing)
{
    // Looked at again when the copy is renamed into place; this only spares the work.
    if (existing == Existing::Fail && QFileInfo::exists(destination))
        return StoreBackupResult::failure(
            text("backupErrorItemExists", "A store copy whose file name is taken",
                { fileName(source), folderName(destination) }));
    Connection from;
    if (const QString why = from.open(source, SQLITE_OPEN_READONLY); !why.isEmpty())
        return copyFailure(source, destination, why);

    const QString temporary = temporaryPathFor(destination);
    QString why;
    {
        // Made first with the user's mode alone: SQLite would take the umask's, and its
        // journal takes the file's.
        const int fd = ::open(QFile::encodeName(temporary).constData(),
            O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            why = systemError(errno);
        else
            ::close(fd);
        // Declared in its own block so that the file is closed before it is synced, checked and
        // renamed. From here on each step runs only while `why` is empty, which keeps the first
        // reason.
        Connection to;
        if (why.isEmpty())
            why = to.open(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (why.isEmpty())
            why = runBackup(from.handle(), to.handle());
        // The store runs with a write-ahead log; its copies are single files.
        if (why.isEmpty())
            why = to.execute("PRAGMA journal_mode=DELETE");
        // Closed by hand because the destructor would drop the error, and a failed close must
        // count as a failed copy.
        const QString closing = to.close();
        if (why.isEmpty())
            why = closing;
    }
    from.close();
    if (why.isEmpty()) {
        // The contents go to disk before the rename. Otherwise a power cut could leave the final
        // name on a file whose data was never written.
        if (const int error = syncPath(temporary, false))
            why = systemError(error);
    }
    if (!why.isEmpty()) {
        removeDatabaseFiles(temporary);
        return copyFailure(source, destination, why);
    }

    // Opens the temporary afresh by its path, so the check covers the file as closed, not the
    // state of the connection that wrote it.
    const QString check = quickCheck(temporary);
    if (check != QLatin1String("ok")) {
        removeDatabaseFiles(temporary);
        return StoreBackupResult::failure(
            text("backupErrorCheck", "A store copy that is damaged", { fileName(source), check }));
    }
    reach(Stage::Checked);

    if (const int error = renameInto(temporary, destination, existing == Existing::Replace)) {
        removeDatabaseFiles(temporary);
        // The name was free at the first look but was taken while the copy ran, so the answer is
        // the same as for the early test.
        if (error == EEXIST)
            return StoreBackupResult::failure(
                text("backupErrorItemExists", "A store copy whose file name is taken",
                    { fileName(source), folderName(destination) }));
        return copyFailure(source, destination, systemError(error));
    }
    // The rename itself must reach the disk before the copy counts as made.
    if (const int error = syncPath(QFileInfo(destination).absolutePath(), true))
        return copyFailure(source, destination, systemError(error));
    return StoreBackupResult::success();
}

// Gives "ok" for a sound database and otherwise a text to show: the first problem found, or why
// the check could not run. Callers must compare with "ok", since an empty text is no success here.
QString StoreBackup::quickCheck(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return systemError(ENOENT);
    Connection db;
    if (const QString why = db.open(path, SQLITE_OPEN_READONLY); !why.isEmpty())
        return why;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA quick_check(1)", -1, &statement, nullptr)
        != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        sqlite3_finalize(statement);
        return why;
    }
    QString result;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        result
            = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        result = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    // Comes after the text is copied, because finalizing frees the column's memory, and before
    // `db` is destroyed, so that its close is not refused.
    sqlite3_finalize(statement);
    return result;
}

std::optional<Date> StoreBackup::nameTimeStamp(const QString& fileName)
{
    // Anchored at the end, so the names of timeStampedName() and keptDailyCopyName() both match.
    // The plain daily name does not, nor does a kept name with a number such as "-2" added after
    // the seconds.
    static const QRegularExpression pattern(
        QStringLiteral("-(\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2})\\.sqlite$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern only counts digits; a month of 13 passes it and is turned away here.
    const QDateTime parsed
        = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd-HH-mm-ss"));
    if (!parsed.isValid())
        return std::nullopt;
    // The name holds the local time of the zone in use now, as timeStampedName() wrote it.
    const QDateTime local(parsed.date(), parsed.time(), Calendar::current().timeZone());
    if (!local.isValid())
        return std::nullopt;
    return Dates::fromDateTime(local);
}

StoreBackup::Entry StoreBackup::entryFor(const QString& path)
{
    const QFileInfo info(path);
    Entry entry;
    entry.path = info.absoluteFilePath();
    // Some file systems record no creation time, and the last change then stands in for it.
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.lastModified();
    if (created.isValid())
        entry.created = Dates::fromDateTime(created);
    // `created` orders the list in listCopies(), while `stamp` prefers the time in the name, which
    // stays the same when the file is moved or copied elsewhere.
    if (const std::optional<Date> named = nameTimeStamp(info.fileName()))
        entry.stamp = *named;
    else if (const QDateTime modified = info.lastModified(); modified.isValid())
        entry.stamp = Dates::fromDateTime(modified);
    return entry;
}

QString StoreBackup::timeStampedName(Date date)
{
    const QDateTime local = Calendar::current().localDateTime(date);
    return QStringLiteral("Velmora-") + local.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"))
        + QStringLiteral(".sqlite");
}

std::vector<StoreBackup::Entry> StoreBackup::listCopies(
    const QString& folder, StoreBackupResult* error, bool missingIsEmpty)
{
    std::vector<Entry> entries;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const int why = errno;
        // The list is empty in either case, so `error` is the only way to tell an unreadable
        // folder from one without copies. `missingIsEmpty` silences just the case of a folder that
        // does not exist.
        if (!(why == ENOENT && missingIsEmpty) && error)
            *error = StoreBackupResult::failure(
                text("backupErrorList", "The backups folder cannot be listed",
                    { QFileInfo(folder).fileName(), systemError(why) }));
        return entries;
    }
    const QDir base(folder);
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
        const QString name = QFile::decodeName(item->d_name);
        // Leaves out the hidden temporaries of copies under way and SQLite's side files, whose
        // names end differently.
        if (name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".sqlite")))
            continue;
        const QFileInfo info(base.filePath(name));
        if (!info.isFile())
            continue;
        entries.push_back(entryFor(info.absoluteFilePath()));
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0) {
        if (error)
            *error = StoreBackupResult::failure(
                text("backupErrorList", "The backups folder cannot be listed",
                    { QFileInfo(folder).fileName(), systemError(readError) }));
        return {};
    }
    // Newest first, which prune() depends on: it keeps the front of the list. Equal times are
    // ordered by path, so the result does not vary with the folder's own order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.created != b.created)
            return a.created > b.created;
        return a.path > b.path;
    });
    return entries;
}

// With `keep` 5 and seven copies, indexes 5 and 6, the two oldest, are removed. A negative `keep`
// counts as 0 and removes every copy. Files are picked by the ".sqlite" ending alone, so the
// folder must hold nothing but copies.
StoreBackupResult StoreBackup::prune(const QString& folder, int keep)
{
    StoreBackupResult error;
    const std::vector<Entry> entries = listCopies(folder, &error);
    // listCopies() writes to `error` only when it fails. Nothing is deleted on the strength of a
    // failed listing.
    if (!error)
        return error;
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 0)); i < entries.size(); ++i) {
        if (::unlink(QFile::encodeName(entries[i].path).constData()) != 0) {
            return StoreBackupResult::failure(
                text("backupErrorRemove", "An old backup cannot be removed",
                    { fileName(entries[i].path), systemError(errno) }));
        }
    }
    return StoreBackupResult::success();
}

// Pruning comes last, so a failed copy costs no older one. Names go down to the second: a second
// call within the same second finds its name taken and fails. A failure from prune() is returned
// even though the new copy has been made.
StoreBackupResult StoreBackup::makeTimeStampedCopy(
    const QString& storePath, const QString& folder, Date now)
{
    // A folder that cannot be made shows up as the copy's failure.
    PrivateFiles::makeFolder(folder);
    const QString destination = QDir(folder).filePath(timeStampedName(now));
    // No store to copy is a failure with an empty message, unlike makeDailyCopy(), which answers
    // an empty path with notNeeded().
    if (storePath.isEmpty() || !QFileInfo(storePath).isFile())
        return StoreBackupResult::failure({});
    StoreBackupResult result = copyDatabase(storePath, destination, Existing::Fail);
    if (!result)
        return result;
    removeStaleTemporaries(folder);
    return prune(folder);
}

QString StoreBackup::keptDailyCopyName(Date date)
{
    const QDateTime local = Calendar::current().localDateTime(date);
    return QStringLiteral("Velmora.backup-") + local.toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss"))
        + QStringLiteral(".sqlite");
}

// None means that the counts are unknown: no file, no database, or one of the two tables cannot be
// read. makeDailyCopy() then has nothing to compare and goes on to copy.
std::optional<StoreBackup::Counts> StoreBackup::countRows(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    Connection db;
    if (!db.open(path, SQLITE_OPEN_READONLY).isEmpty())
        return std::nullopt;
    auto count = [&db](const char* sql) -> std::optional<qint64> {
        sqlite3_stmt* statement = nullptr;
        std::optional<qint64> n;
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            n = sqlite3_column_int64(statement, 0);
        // Also runs when preparing failed, where the statement is null and this does nothing.
        sqlite3_finalize(statement);
        return n;
    };
    const std::optional<qint64> tasks = count("SELECT count(*) FROM TavrinTask");
    const std::optional<qint64> runs = count("SELECT count(*) FROM TavrinRun");
    if (!tasks || !runs)
        return std::nullopt;
    return Counts { *tasks, *runs };
}

// Makes at most one copy per calendar day, judged by the date stored in `defaults`.
// `deletedThisRun` tells how many rows the user removed, so that an expected drop is not taken for
// a loss.
StoreBackupResult StoreBackup::makeDailyCopy(
    const QString& storePath, UserDefaults& defaults, Date now, Counts deletedThisRun)
{
    if (storePath.isEmpty())
        return StoreBackupResult::notNeeded();
    const std::optional<Date> last = defaults.dateForKey(lastBackupDateKey());
    if (last && Calendar::current().isDateInToday(*last, now))
        return StoreBackupResult::notNeeded();
    const QString folder = QFileInfo(storePath).absolutePath();
    const QString destination = QDir(folder).filePath(dailyCopyName());

    // A store that lost what the copy holds, without the user deleting it, must not take
    // the copy's place: the copy moves to a name of its own first.
    const std::optional<Counts> held = countRows(destination);
    // The store is counted only when there is a readable copy to compare it with.
    const std::optional<Counts> current = held ? countRows(storePath) : std::nullopt;
    // If the copy holds 10 tasks, the store 7 and the user deleted 2, then 7 + 2 = 9 is below 10
    // and the copy is set aside. With 3 deleted the sum is 10 and the copy is replaced. A
    // shortfall in either tasks or runs is enough.
    if (held && current
        && (current->tasks + deletedThisRun.tasks < held->tasks
            || current->runs + deletedThisRun.runs < held->runs)) {
        // The daily name carries no time, so the stamp is the file's last change: the kept name
        // tells when the old copy was written, not when it was moved.
        const QString name = keptDailyCopyName(entryFor(destination).stamp);
        QString kept = QDir(folder).filePath(name);
        // chopped(7) takes off ".sqlite", so a taken "X.sqlite" leads to "X-2.sqlite", then
        // "X-3.sqlite".
        for (int n = 2; QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(); ++n)
            kept = QDir(folder).filePath(name.chopped(7) + QLatin1Char('-') + QString::number(n)
                + QStringLiteral(".sqlite"));
        // If the old copy cannot be moved, the work stops here, before the replacing copy below
        // could overwrite it.
        if (const int error = renameInto(destination, kept, false))
            return copyFailure(storePath, destination, systemError(error));
        logMessage(QStringLiteral("Daily copy kept as ") + QFileInfo(kept).fileName()
            + QStringLiteral(": it holds %1 tasks and %2 sessions, the store %3 and %4")
                  .arg(held->tasks)
                  .arg(held->runs)
                  .arg(current->tasks)
                  .arg(current->runs));
    }

    // Replace also fits when the old copy has just been moved away and nothing is there to
    // replace.
    StoreBackupResult result = copyDatabase(storePath, destination, Existing::Replace);
    if (!result)
        return result;
    removeStaleTemporaries(folder);
    // Stored only after success, so a failed copy is tried again at the next call instead of the
    // next day.
    defaults.setDate(lastBackupDateKey(), now);
    return result;
}

void StoreBackup::removeStaleTemporaries(const QString& folder)
{
    // Left by a copy that was cut short (a crash, a kill); ours by their name alone.
    const QDir dir(folder);
    // The Hidden filter is needed because the names begin with a dot. No other copy into this
    // folder may be under way, as its temporary would match too; the callers' own has been renamed
    // by now.
    const QStringList stale = dir.entryList(
        { QStringLiteral(".Velmora*.tmp"), QStringLiteral(".Velmora*.tmp-journal") },
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : stale)
        QFile::remove(dir.filePath(name));
}
