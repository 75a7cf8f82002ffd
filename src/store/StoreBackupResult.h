#pragma once

#include <QString>

#include <utility>

// The outcome of a copy, a pruning or a restore: success, or failure with a message a person
// can read. `skipped` marks a success that had nothing to do (the daily copy already made).
struct StoreBackupResult {
    bool ok = true;
    bool skipped = false;
    QString message;

    static StoreBackupResult success() { return {}; }
    static StoreBackupResult notNeeded() { return { true, true, {} }; }
    static StoreBackupResult failure(QString text) { return { false, false, std::move(text) }; }
    explicit operator bool() const { return ok; }
};
