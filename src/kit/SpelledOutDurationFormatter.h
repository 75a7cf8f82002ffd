#pragma once

#include "platform/Time.h"

#include <QString>

#include <optional>

// Writes a length of time in words, numbers included: "one week, two days", in Italian "una
// settimana, due giorni". The parts are whole years, months, weeks and days of the current
// calendar, counted from a reference moment forward, so a month is the calendar's own (28 to 31
// days) and a day the calendar's own (23 or 25 hours when the clocks change). What is left
// below a day rounds to the nearest day; parts of zero are left out, and a length with every
// part zero reads as zero of the smallest allowed unit ("zero days").
//
// The unit words come from the string tables; the numbers are spelled out by this class in
// English or Italian, as Localization::language() says.
class SpelledOutDurationFormatter {
public:
    enum Unit { Year = 0x1, Month = 0x2, Week = 0x4, Day = 0x8 };
    using Units = int; // an OR of Unit

    Units allowedUnits() const { return m_units; }
    // A unit not allowed passes its share to the next smaller allowed one (no weeks: the days
    // count them); with no unit allowed, days are used.
    void setAllowedUnits(Units units) { m_units = units; }

    // The text for `seconds` from `reference` on; none for a negative or non-finite length or
    // a reference the calendar cannot place.
    std::optional<QString> stringFromTimeInterval(double seconds, Date reference) const;

    // A whole number in words: "twenty-one", "ventuno". `language` is "en" or "it" (anything
    // else is English). Numbers from a trillion up, and negative ones, are given in digits.
    static QString spelledNumber(qint64 number, const QString& language);

private:
    Units m_units = Year | Month | Week | Day;
};
