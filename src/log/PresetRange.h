#pragma once

#include "platform/Time.h"

#include <QString>

#include <optional>

// The date range a log lists: its whole lifetime, today, the last week, month or year, or a
// custom span. The named presets are computed afresh at each call, so they follow the clock.
// Each carries the tag of the preset switch's button that stands for it.
class PresetRange {
public:
    // In declaration order.
    enum class Case { custom, clear, today, lastWeek, lastMonth, lastYear };

    // The stored form: the tag and, for a custom range only, its interval.
    struct RawValue {
        int tag = 0;
        std::optional<DateInterval> interval;
        bool operator==(const RawValue&) const = default;
    };

    static constexpr int customTag = 5;
    // The switch with no button on.
    static constexpr int noTag = -1;

    // `clear`.
    PresetRange() = default;
    static PresetRange clear() { return PresetRange(Case::clear); }
    static PresetRange today() { return PresetRange(Case::today); }
    static PresetRange lastWeek() { return PresetRange(Case::lastWeek); }
    static PresetRange lastMonth() { return PresetRange(Case::lastMonth); }
    static PresetRange lastYear() { return PresetRange(Case::lastYear); }
    static PresetRange custom(DateInterval interval);

    // From the stored form: tag 0 `clear`; 1 to 4 the four presets whatever the interval; 5
    // custom with the interval, or today's when there is none; -1 (no button on) `clear`
    // without an interval, else the first preset whose interval is now exactly that one, else
    // custom; any other tag none.
    static std::optional<PresetRange> fromRawValue(const RawValue& raw);
    RawValue rawValue() const;

    Case kind() const { return m_case; }
    int tag() const;
    // The custom range's own interval; none for the presets.
    const std::optional<DateInterval>& customInterval() const { return m_interval; }

    // None for `clear`. Today runs from its start to the start of tomorrow; the last week,
    // month and year end at the start of today (today itself is outside) and begin 7 days, a
    // month or a year earlier (7, 31 or 365 days of seconds before now when the calendar
    // cannot say).
    std::optional<DateInterval> interval() const;
    // The interval for a clock that says `now`.
    std::optional<DateInterval> interval(Date now) const;
    // Today: the start of today to the start of tomorrow.
    static DateInterval todayInterval(Date now);

    // "Lifetime", "Today", "Last Week", "Last Month", "Last Year"; for a custom range its length
    // in words ("one week, two days").
    QString title() const;
    // The Italian article fixes applied to a custom range's length: "uno settimana" becomes
    // "una settimana", then any other "uno" becomes "un", as plain case-sensitive replacements.
    static QString correctedCustomTitle(QString text);

    bool operator==(const PresetRange&) const = default;

private:
    explicit PresetRange(Case c)
        : m_case(c)
    {
    }

    Case m_case = Case::clear;
    std::optional<DateInterval> m_interval;
};
