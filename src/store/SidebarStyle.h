#pragma once

#include <cstdint>
#include <optional>

// The stored look of a task's row in the task list.
enum class SidebarStyle : int16_t { Large = 0, Compact = 1 };

inline int16_t rawValue(SidebarStyle style)
{
    return static_cast<int16_t>(style);
}

// 0 or 1; any other value makes no style.
inline std::optional<SidebarStyle> sidebarStyleFromRawValue(long long raw)
{
    if (raw == 0)
        return SidebarStyle::Large;
    if (raw == 1)
        return SidebarStyle::Compact;
    return std::nullopt;
}
