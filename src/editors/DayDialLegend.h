#pragma once

class RunGroup;

// Which rows the day dial's legend shows: work and breaks when the edited task's day holds
// sessions of that kind (a missing kind counts as work), other tasks' work when the whole day
// holds a session of another task (both none counts as the same task).
struct LegendVisibility {
    bool work = false;
    bool breaks = false;
    bool otherWork = false;
    bool operator==(const LegendVisibility&) const = default;

    static LegendVisibility of(const RunGroup& selected, const RunGroup& fat);
};
