#pragma once

#include <QString>

#include <utility>

// The outcome of a store operation: success, or failure with a message a person can read.
struct StoreResult {
    bool ok = true;
    QString message;

    static StoreResult success() { return {}; }
    static StoreResult failure(QString text) { return { false, std::move(text) }; }
    explicit operator bool() const { return ok; }
};
