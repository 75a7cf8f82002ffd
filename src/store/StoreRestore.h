#pragma once

#include "platform/Time.h"
#include "store/StoreBackup.h"
#include "store/StoreBackupResult.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Putting a good copy in place of a store file that cannot be opened. Runs before the store
// is loaded: nothing here touches a file an open connection uses.
//
// The damaged file is never deleted: it and its side files are renamed beside it with a time
// stamp, so that nothing the user had is lost even when no copy can be restored.
class StoreRestore {
public:
    // Whether the file at `path` exists and can be read but does not hold a sound database
    // (PRAGMA quick_check fails, or it is not a database at all). A missing or unreadable
    // file is not damaged: it is a different problem that a copy cannot mend.
    static bool isDamaged(const QString& path);

    // What a look at the file at `path` finds, before the store opens it.
    enum class Condition {
        Missing, // no file
        Empty, // zero bytes
        NoSchema, // a sound database with nothing of the store in it (schema version 0)
        Damaged, // see isDamaged()
        Sound, // a database with the store's schema, of version `schemaVersion`
        Unreadable, // it exists but cannot be read: a copy cannot mend that
    };
    struct Examination {
        Condition condition = Condition::Missing;
        int schemaVersion = 0;
        // Whether this process can write the file and its folder (journals go beside it).
        bool writable = true;
        // SQLite's or the system's words when the file cannot be read.
        QString reason;
    };
    static Examination examine(const QString& path);

    // Renames the file at `storePath` and those of its side files (-wal, -shm, -journal) that
    // exist to "<name>.damaged-yyyy-MM-dd-HH-mm-ss" beside it (a number is added when that
    // name is taken). `asidePath` receives the new path of the main file (empty when there
    // was none).
    static StoreBackupResult setAside(
        const QString& storePath, Date now, QString* asidePath = nullptr);

    // The copies a store can be restored from, newest first by the moment each holds (the
    // time stamp in its name, else its modification date; see StoreBackup::Entry): the
    // time-stamped copies in `backupsFolder`, the daily copy beside the store and the daily
    // copies kept beside it. A folder that cannot be read is reported in `error` and leaves
    // the copies beside the store.
    static std::vector<StoreBackup::Entry> candidates(
        const QString& storePath, const QString& backupsFolder, StoreBackupResult* error = nullptr);

    // With no file at `storePath`: copies there the newest candidate that passes quick_check
    // and that `accept` (when given) takes, trying older ones after a refusal (a refused
    // copy is removed from the store's place again; the copy itself stays). Logs
    // "Ripristino fallito: " + why for each copy that cannot be used, and "Nessun backup
    // trovato" when none could be used (or there is none). Returns the path of the copy
    // restored.
    static std::optional<QString> restoreNewest(const QString& storePath,
        const QString& backupsFolder, const std::function<StoreBackupResult()>& accept = {});
};
