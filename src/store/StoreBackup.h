#pragma once

#include "platform/Time.h"
#include "store/StoreBackupResult.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class UserDefaults;

// Copies of the store file: the daily copy beside the store and the time-stamped copies in
// the backups folder, kept to the five newest.
//
// Every copy is read through SQLite's online backup API from its own read-only connection,
// so it holds exactly what was committed (the write-ahead log included) even while the store
// is open. It is written to a hidden temporary file in the destination folder, synced,
// checked with PRAGMA quick_check and only then renamed to its name: a name always stands
// for a whole, checked copy, and a crash or a full disk leaves at most a hidden temporary
// file, which the next successful copy clears away. Copies are self-contained files
// (rollback journal, no side files) that open on their own.
//
// Failures come back with a message a person can read (localized). Main thread only.
class StoreBackup {
public:
    // "VelmoraBackups"
    static const QString& backupsFolderName();
    // "Velmora.backup.sqlite"
    static const QString& dailyCopyName();
    // "LastBackupDate"
    static const QString& lastBackupDateKey();
    // How many time-stamped copies remain after a copy.
    static constexpr int keptCopies = 5;

    // What a copy does when a file already has the destination's name.
    enum class Existing { Replace, Fail };

    // Copies the database at `source` to `destination` as described above. With
    // Existing::Fail an existing destination is left alone and the copy fails.
    static StoreBackupResult copyDatabase(
        const QString& source, const QString& destination, Existing existing);

    // "ok", or the first problem PRAGMA quick_check finds (or why the file cannot be read).
    static QString quickCheck(const QString& path);

    // "Velmora-" + the local date and time as "yyyy-MM-dd-HH-mm-ss" + ".sqlite".
    static QString timeStampedName(Date date);

    struct Entry {
        QString path;
        Date created = Dates::distantPast;
        // The moment the copy holds: the time stamp in its name, else its modification date.
        Date stamp = Dates::distantPast;
    };
    // The local date and time of a name ending in "-yyyy-MM-dd-HH-mm-ss.sqlite"; none for
    // other names.
    static std::optional<Date> nameTimeStamp(const QString& fileName);
    // The moment the copy at `path` holds (Entry::stamp).
    static Entry entryFor(const QString& path);
    // The files of `folder` whose names end with ".sqlite", hidden ones skipped, newest first
    // by creation date. Where the file system keeps no creation date, the modification date
    // stands in, so that the order never depends on chance; equal dates fall back to the name
    // (the time stamp in it). A folder that cannot be read fails; a missing folder is empty
    // only with `missingIsEmpty`.
    static std::vector<Entry> listCopies(
        const QString& folder, StoreBackupResult* error, bool missingIsEmpty = false);

    // Removes the copies after the `keep` newest, from the oldest kept on down; stops at the
    // first removal that fails.
    static StoreBackupResult prune(const QString& folder, int keep = keptCopies);

    // The time-stamped copy: makes `folder` when missing, copies the store at `storePath`
    // under timeStampedName(now) (an existing file of that name fails the copy), then prunes
    // the folder. Fails without a message when no store file exists.
    static StoreBackupResult makeTimeStampedCopy(
        const QString& storePath, const QString& folder, Date now);

    // The tasks and sessions in a store file.
    struct Counts {
        qint64 tasks = 0;
        qint64 runs = 0;
    };
    // Read through a read-only connection; none when the file cannot be read as a store.
    static std::optional<Counts> countRows(const QString& path);

    // The daily copy beside the store, made when "LastBackupDate" holds no date of the
    // calendar day of `now` (a value that is not a date does not count). On success the key
    // is set to `now`; on failure the old copy and the key stay as they were. Returns
    // notNeeded() when the copy of the day exists.
    //
    // A daily copy that holds more tasks or sessions than the store and the ones deleted in
    // this run (`deletedThisRun`) account for is not replaced: it is kept beside the store as
    // keptDailyCopyName(its date) first, so that a store emptied by accident never wipes out
    // its last copy.
    static StoreBackupResult makeDailyCopy(
        const QString& storePath, UserDefaults& defaults, Date now, Counts deletedThisRun);
    static StoreBackupResult makeDailyCopy(
        const QString& storePath, UserDefaults& defaults, Date now)
    {
        return makeDailyCopy(storePath, defaults, now, Counts {});
    }
    // "Velmora.backup-" + the local "yyyy-MM-dd-HH-mm-ss" of `date` + ".sqlite".
    static QString keptDailyCopyName(Date date);

    // For tests: called during every copy, after each step of the backup API (Copying) and
    // once the temporary file is synced and checked, before the rename (Checked).
    enum class Stage { Copying, Checked };
    static void setStageHookForTesting(std::function<void(Stage)> hook);

private:
    static void removeStaleTemporaries(const QString& folder);
};
