#pragma once

#include <atomic>
#include <cstdint>

// Counts the changes to any managed object that a reader of its values could see: a value
// set, an object deleted or brought back, values reverted or reloaded, an object taken into
// or out of its context. A view that derives something from many objects keeps the count it
// saw and looks at the objects again only when the count has moved.
class ObjectChanges {
public:
    static std::uint64_t count() { return s_count.load(std::memory_order_relaxed); }
    static void note() { s_count.fetch_add(1, std::memory_order_relaxed); }

private:
    static inline std::atomic<std::uint64_t> s_count { 0 };
};
