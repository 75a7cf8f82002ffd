#pragma once

#include "platform/Time.h"

#include <QLocale>
#include <QString>

#include <optional>

// Constants and small helpers shared by the store, the dial, the editors, the logs and the main
// window.

inline constexpr double hourDuration = 3600.0;
// A fixed length of 86400 s, not a calendar day: the real length of a day (23 or 25 hours when
// the clocks change) comes from startOfNextDay().
inline constexpr double dayDuration = hourDuration * 24;
// The same constant under the name the windows use.
inline constexpr const double& secondsPerDay = dayDuration;

// The drag type of task rows ("com.quillon.ombrelis.rowindexes"): the task table writes the
// dragged row indexes under it and reads them back.
const QString& rowIndexesPasteboardType();

// The start of the calendar day after the date's own day, in the current calendar and time
// zone: one day added to the date, then the start of that day. Stops the program when the
// calendar cannot form it (a non-finite date), which no date of the program is.
Date startOfNextDay(Date date);

// True when the user's short time format shows a 24-hour clock: the present moment, formatted
// in the short time style of the user's locale, shows neither the AM nor the PM symbol. An
// empty symbol counts as not shown.
bool uses24HourClock();
// The same question for `locale` and `moment` (the form above asks QLocale::system() at now()).
bool uses24HourClock(const QLocale& locale, Date moment);
// The test behind both: whether `timeText` shows `amSymbol` or `pmSymbol` (plain substrings,
// an empty symbol never matches).
bool showsAmPmSymbol(const QString& timeText, const QString& amSymbol, const QString& pmSymbol);

// A platform text range: location and length, here counted in user-perceived characters
// (extended grapheme clusters).
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;
};

// Positions in a QString (UTF-16 indexes), from `begin` up to but not including `end`.
struct StringRange {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool operator==(const StringRange&) const = default;
};

// The string positions that `range` covers in `string`, counting grapheme clusters (an emoji
// made of several code units is one character); none when the range runs past the end or is
// negative. Callers holding UTF-16 positions convert them first.
std::optional<StringRange> rangeFromNSRange(const QString& string, TextRange range);
