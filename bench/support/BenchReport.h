/*
 * Prints benchmark figures to standard output, one flushed line each, optionally compared with a
 * baseline.
 */
#pragma once

#include <cstdio>
#include <string>

// One line per figure, for scripts: BENCH <name> value=<v> unit=<u> [ratio=<r> limit=<l>]
inline void benchLine(const std::string& name, double value, const std::string& unit)
{
    std::printf("BENCH %s value=%.6g unit=%s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

inline void benchRatio(
    const std::string& name, double value, const std::string& unit, double baseline, double limit)
{
    // Without a positive baseline the ratio prints as 0.000; 30 against 20 prints 1.500.
    const double ratio = baseline > 0 ? value / baseline : 0;
    std::printf("BENCH %s value=%.6g unit=%s ratio=%.3f limit=%g\n", name.c_str(), value,
        unit.c_str(), ratio, limit);
    std::fflush(stdout);
}
