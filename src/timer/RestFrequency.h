#pragma once

#include <optional>

// Completed work sessions after which a rest is due; None means never.
enum class RestFrequency { None = 0, One, Two, Three, Four, Five, Six, Seven, Eight };

inline int rawValue(RestFrequency frequency)
{
    return static_cast<int>(frequency);
}

// 0 to 8; any other value makes no frequency.
inline std::optional<RestFrequency> restFrequencyFromRawValue(long long raw)
{
    if (raw < 0 || raw > 8)
        return std::nullopt;
    return static_cast<RestFrequency>(raw);
}
