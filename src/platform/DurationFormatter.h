#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The one formatter of durations in every window. It picks the units by the size of the
// duration (hours and minutes from 3600 s up, minutes from 60 s up, seconds below) and shows
// placeholders for zero and for the running mark -1.
//
// Wording, by units style (English; the unit words come from the string tables):
//   abbreviated  "1h 5m"  "25m"  "42s"  "-1s"      (zero components dropped)
//   positional   "1:05:00"  "25:00"  "0:42"  "-0:01"  (h:mm:ss from an hour up, else m:ss;
//                positions of units not allowed show 00)
//   short        "1 hr, 5 min"  "25 min"  "42 sec"
//   full         "1 hour, 5 minutes"  "25 minutes"  "1 second"
//   brief        "1hr 5min"  "25min"  "42sec"
// Values are truncated toward zero to the smallest allowed unit (3599 s is "59m"). A
// non-finite duration, or one beyond 2^53 s, gives no text.
class DurationFormatter {
public:
    enum class UnitsStyle { Positional, Abbreviated, Short, Full, Brief };
    enum Unit { Hour = 0x1, Minute = 0x2, Second = 0x4 };
    using Units = int; // an OR of Unit

    DurationFormatter() = default;
    explicit DurationFormatter(UnitsStyle style)
        : m_style(style)
    {
    }

    UnitsStyle unitsStyle() const { return m_style; }
    void setUnitsStyle(UnitsStyle style) { m_style = style; }
    // Written by every stringFromTimeInterval() call except for zero; they stay as the last
    // call left them.
    Units allowedUnits() const { return m_units; }
    void setAllowedUnits(Units units) { m_units = units; }

    // Shown for the duration -1 (a running session).
    const std::optional<QString>& minusOnePlaceholder() const { return m_minusOnePlaceholder; }
    void setMinusOnePlaceholder(std::optional<QString> text)
    {
        m_minusOnePlaceholder = std::move(text);
    }
    // Shown for the duration 0; without it, the localized "0 min".
    const std::optional<QString>& zeroPlaceHolder() const { return m_zeroPlaceHolder; }
    void setZeroPlaceHolder(std::optional<QString> text) { m_zeroPlaceHolder = std::move(text); }
    // When true, zero is shown as the empty string (before any placeholder).
    bool hideZeroValue() const { return m_hideZeroValue; }
    void setHideZeroValue(bool hide) { m_hideZeroValue = hide; }

    // The text for `seconds`, choosing the units first; none for a non-finite duration.
    std::optional<QString> stringFromTimeInterval(double seconds);
    // For a number, stringFromTimeInterval(); for anything else (a string too) no text.
    std::optional<QString> stringForObjectValue(const QVariant& value);
    // The text for `seconds` in the allowed units and style as they are, without placeholders.
    std::optional<QString> formattedString(double seconds) const;

private:
    UnitsStyle m_style = UnitsStyle::Positional;
    Units m_units = Hour | Minute | Second;
    std::optional<QString> m_minusOnePlaceholder;
    std::optional<QString> m_zeroPlaceHolder;
    bool m_hideZeroValue = false;
};
