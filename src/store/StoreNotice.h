#pragma once

#include "platform/Time.h"

#include <QString>

// What opening the store found wrong and did about it, for the user to be told once the main
// window is up (AppDelegate::notifyStoreNotice).
struct StoreNotice {
    enum class Kind {
        Restored, // the store could not be used: a copy now stands in its place
        RestoreFailed, // the store could not be used, nor any copy: the store starts empty
        NewerSchema, // the store is of a newer version of the program: opened read-only
        ReadOnly, // the store cannot be written: opened read-only
    };
    // Why the store could not be used (Restored, RestoreFailed).
    enum class Cause { Damaged, Empty, NoSchema, Missing };

    Kind kind = Kind::Restored;
    Cause cause = Cause::Damaged;
    QString storePath;
    // Where the unusable file was set aside; empty when there was none (a missing store).
    QString keptAt;
    // Restored: the copy put in the store's place and the moment it holds.
    QString restoredFrom;
    Date copyDate = 0;
    // NewerSchema: the file's schema version and the newest one this program knows.
    int schemaVersion = 0;
    int knownSchemaVersion = 0;
    // ReadOnly: why the file cannot be written, in the system's words.
    QString reason;

    // Whether the store was opened read-only: nothing is saved in this run.
    bool isReadOnly() const { return kind == Kind::NewerSchema || kind == Kind::ReadOnly; }
};
