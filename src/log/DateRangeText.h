#pragma once

#include "platform/Time.h"
#include "store/RunGroup.h"

#include <QString>

// What the log's date-range field says about a span: its first day alone when it lasts one day
// of 86400 s or less, otherwise "From <start> to <end>", each date in the full style of the
// user's locale without a time. A day of 25 hours (the clocks going back) reads as two dates.
QString dateRangeFieldText(const DateInterval& interval);

// The span of the listed days, for a log without a date range: from the start of the first
// group's day to the start of the day after the last group's (the groups come in day order);
// with no group, today.
DateInterval intervalOfRunGroups(const RunGroupList& groups, Date now);
