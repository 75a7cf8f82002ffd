#pragma once

#include <QString>

#include <optional>
#include <utility>

// How long a listed session may be: any length, one of five fixed ranges, or a custom closed
// range of seconds. The log's duration pop-up carries the choice in its items' tags: 0 to 5
// the fixed cases in declaration order (after `custom`), 6 a custom range.
class DurationRange {
public:
    // In declaration order.
    enum class Case {
        custom,
        anyDuration,
        lessThanOneMinute,
        lessThanFiveMinutes,
        lessThanHalfAnHour,
        lessThanOneHour,
        moreThanOneHour
    };
    // Lower and upper bound in seconds, both inside.
    using ClosedRange = std::pair<double, double>;

    static constexpr int customTag = 6;
    // The range a custom choice starts from: 0 to 8 hours.
    static constexpr ClosedRange customStart { 0, 28800 };

    // `anyDuration`.
    DurationRange() = default;
    explicit DurationRange(Case plain);
    // Bounds given the wrong way round are swapped.
    static DurationRange custom(double lower, double upper);
    static DurationRange custom(ClosedRange range) { return custom(range.first, range.second); }

    Case kind() const { return m_case; }
    bool isCustom() const { return m_case == Case::custom; }
    // None for `anyDuration` (no filtering); 0...60, 0...300, 0...1800, 0...3600 and
    // 3600...86400 for the fixed ranges; the carried range for a custom one.
    std::optional<ClosedRange> closedRange() const;
    // "Any Duration", "Less Than One Minute", ...; a custom range reads "more than 5m and less
    // than 1h 30m", or "Custom…" when a bound has no text (a bound of 0).
    QString title() const;
    // The pop-up's item: the position among the fixed cases, 6 for a custom range.
    int tag() const;
    // The choice of the pop-up item tagged `tag`: a custom range starts at 0 to 8 hours; none
    // for a tag that no item carries.
    static std::optional<DurationRange> durationRangeForTag(int tag);
    // "Custom…", the title of the custom item while a fixed case is chosen.
    static QString customItemTitle();

    bool operator==(const DurationRange&) const = default;

private:
    Case m_case = Case::anyDuration;
    ClosedRange m_range { 0, 0 };
};
