#pragma once

#include "platform/StoreResult.h"
#include "platform/Time.h"

#include <optional>

class ObjectContext;
class TavrinRun;

// The neighbour rules of RunsManager over every run of the store, read through the indexes on
// the runs' start and end instead of fetching every run: windows before the run's start (or
// after its end) are read, each twice as long as the last, until one holds the neighbour or
// the store holds nothing further. The open runs and the long ones (more than 8 hours) are
// read whole through their own indexes. Unsaved changes count, deleted runs do not; the
// answers are those of RunsManager::minimumStartDate and maximumEndDate over the list of
// every run. A failed read gives none and sets `error`.
namespace RunNeighbours {

std::optional<Date> minimumStartDate(
    ObjectContext& context, const TavrinRun& run, double gap, StoreResult* error = nullptr);
std::optional<Date> maximumEndDate(
    ObjectContext& context, const TavrinRun& run, double gap, StoreResult* error = nullptr);

} // namespace RunNeighbours
