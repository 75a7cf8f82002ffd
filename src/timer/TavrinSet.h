#pragma once

#include "timer/TavrinSession.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

// The timer's settings and counters, stored as JSON under "tavrinSet". The manager owns the one
// live instance; everybody else shares it.
class TavrinSet {
public:
    TavrinSet() = default;

    bool autostart = false;
    bool showOptions = true;
    bool pauseOnSleep = true;
    int64_t sessionsCompleted = 0;
    double totalWorked = 0;
    std::shared_ptr<TavrinSession> session = std::make_shared<TavrinSession>();

    // Strict decoding: a missing required key, a wrong type, an unknown mode, sound or rest
    // frequency, or a work or break length that is not a positive finite number gives nullptr.
    static std::shared_ptr<TavrinSet> decode(const QByteArray& json);
    // decode(), or a default set when that fails.
    static std::shared_ptr<TavrinSet> fromJSON(const QByteArray& json);
    // Compact JSON in field order; sound keys only for sounds that are set.
    QByteArray toJSON() const;
};
