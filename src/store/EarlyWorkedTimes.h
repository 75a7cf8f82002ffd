#pragma once

#include "store/StoredWorkedTime.h"

#include <QString>

#include <optional>
#include <unordered_map>

class SqliteDatabase;

// Every task's stored worked time (StoredWorkedTime::ofEveryTask), read on a thread of its own
// while the program starts, so that the task list's first paint does not wait for a pass over
// every run. The read sees the file as it was before the store opened it; it is taken only when
// the store then opened that very file, unchanged, with the same schema, and has written
// nothing since. Main thread only.
class EarlyWorkedTimes {
public:
    using Times = std::unordered_map<qint64, StoredWorkedTime>;

    // Starts reading the store file at `path` for a schema of version `schemaVersion`. Does
    // nothing when the file is missing or a log or journal lies beside it (the last run did
    // not close the store, which checks the file first).
    static void begin(const QString& path, int schemaVersion);
    // The times read, once the read is done, when they are still those of the store open on
    // `db`; none otherwise. The read is then forgotten: a later call has none.
    static std::optional<Times> take(SqliteDatabase& db);
    // Waits for a read still running and forgets it.
    static void discard();
    // Whether a read was begun and neither taken nor discarded.
    static bool isPending();
};
