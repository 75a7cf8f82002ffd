#pragma once

#include "platform/ManagedObject.h"
#include "platform/Time.h"
#include "store/RunGroup.h"
#include "timer/Mode.h"

#include <functional>
#include <memory>
#include <optional>

class TavrinManager;
class TavrinTask;

// The one factory of day groups and the session lists it is fed with. The main window, the
// day dial and the activity log all build their days here.

using RunProvider = std::function<RunList()>;

// Groups the provider's runs by the calendar day of their start, in one pass in the order
// given (hand them sorted by end): a run joins the last group when that group is of its day,
// else opens a new one; a run that ends on a later day is also listed in a group of the day
// after its start. Every group gets `task` and `mode` (the runs are not filtered by them).
// When the provider gives no run and a date is given, the answer is one empty group of that
// date's day; without a date it is an empty list.
RunGroupList makeRunGroups(const std::shared_ptr<TavrinTask>& task, std::optional<Mode> mode,
    std::optional<Date> date, const RunProvider& provider);

// Sorts by end, earliest first, in place; runs with equal ends keep their order, and running
// or open-ended runs (end in the distant future) come last.
void sortRunsByEnd(RunList& runs);

// Every run of the store, fetched by start and then sorted by end (the day dial's runs of all
// tasks).
RunList allRunsSortedByEnd(const TavrinManager& manager);

// The runs of `date`'s calendar day that runMatchesDay() accepts with `mode`, fetched
// through the store's index on start and end instead of reading every run, in the order that
// filtering allRunsSortedByEnd() would give them.
RunList dayRunsSortedByEnd(
    const TavrinManager& manager, Date date, std::optional<Mode> mode = std::nullopt);

// The day dial's shown day: the runs of every task on `date`'s calendar day (see
// dayRunsSortedByEnd), in a group dated the start of that day, with no task and `mode`.
std::shared_ptr<RunGroup> makeFatGroup(
    const TavrinManager& manager, Date date, std::optional<Mode> mode = std::nullopt);

// The runs of a log's filtered list sorted by end; anything in it that is not a run is the
// fatal stop "invalid runs controller contents".
RunList sortedRunsOfArrangedObjects(const ManagedObject::ObjectList& arranged);
