#pragma once

// Small measuring helpers shared by the benchmarks.

#include "platform/StoreResult.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Seconds gone since `since`.
inline double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The middle one of `values` (not empty), robust against a noisy round.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The largest resident size this process has had, in MiB.
inline double peakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The resident size of this process now, in MiB.
inline double residentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A benchmark whose setting-up fails has nothing to measure: it stops, saying why.
inline void checkOrExit(const StoreResult& r, const char* bench)
{
    if (!r) {
        std::fprintf(stderr, "%s: %s\n", bench, r.message.toUtf8().constData());
        std::exit(1);
    }
}
