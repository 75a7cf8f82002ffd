#pragma once

#include "platform/Time.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The one date form of the tasks XML file, "yyyy-MM-dd HH:mm:ss +0000" in UTC on the proleptic
// Gregorian calendar. Written and read by hand: a general date parser costs tens of
// microseconds per date, and an import reads hundreds of thousands of them.
namespace XmlDates {
// Appends the date with its fraction of a second dropped (toward the past). Years outside 0 to
// 9999 get as many digits as they need, with a "-" before years below 0. False, and nothing
// appended, for a date that is not finite.
bool append(QByteArray& out, Date date);
// The same text as a string; empty for a date that is not finite.
QString format(Date date);

// Reads the writer's form leniently: white space is skipped before every number and before the
// zone (so "2024-05-0409:15:00+0000" reads too), the zone is "Z" or a signed offset written
// hh, hhmm or hh:mm, and one- or two-digit fields are accepted where a separator follows. The
// whole text must be used; fields out of range (month 13, 30 February, hour 24, second 60)
// give no date.
std::optional<Date> parse(QStringView text);
} // namespace XmlDates
