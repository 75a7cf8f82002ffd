#pragma once

#include "platform/Binder.h"

#include <QString>

#include <functional>
#include <vector>

// A required binder over a value of its own that writes down every set and update, as a log's
// binder would be called by a popover.
template <typename T> class RecordingBinder {
public:
    struct Call {
        bool isUpdate;
        T value;
        bool operator==(const Call&) const = default;
    };

    explicit RecordingBinder(T initial)
        : value(std::move(initial))
    {
    }

    RequiredBinder<T> binder()
    {
        return RequiredBinder<T>([this] { return value; },
            [this](const T& v) {
                value = v;
                calls.push_back({ false, v });
                if (afterSet)
                    afterSet(v);
            },
            [this](const T& v) {
                // The log's update of these binders also sets.
                value = v;
                calls.push_back({ true, v });
            });
    }

    static Call set(T v) { return { false, std::move(v) }; }
    static Call update(T v) { return { true, std::move(v) }; }

    T value;
    std::vector<Call> calls;
    std::function<void(const T&)> afterSet;
};
