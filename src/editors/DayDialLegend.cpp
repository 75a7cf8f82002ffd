/*
 * Sets the legend's flags in two scans: the selected group's runs decide work and breaks, the
 * whole day's runs decide otherWork.
 */
#include "editors/DayDialLegend.h"

#include "editors/RunSlices.h"
#include "store/RunGroup.h"
#include "store/TavrinRun.h"

LegendVisibility LegendVisibility::of(const RunGroup& selected, const RunGroup& fat)
{
    LegendVisibility shown;
    for (const auto& run : selected.runList()) {
        if (run->mode() == Mode::Break)
            shown.breaks = true;
        else
            shown.work = true;
    }
    for (const auto& run : fat.runList()) {
        // One run of another task settles the flag.
        if (!isSameTask(run->task(), selected.task())) {
            shown.otherWork = true;
            break;
        }
    }
    return shown;
}
