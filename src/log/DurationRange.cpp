/*
 * Describes a duration filter as a fixed preset or a custom span in seconds, and turns it into
 * bounds, a localized title and an integer tag. Only the custom case reads the stored range; the
 * presets derive their bounds from the case alone. A tag carries no bounds, so a custom range
 * rebuilt from its tag begins at customStart and not at the bounds it had before.
 */
#include "log/DurationRange.h"

#include "platform/DurationFormatter.h"
#include "platform/Localization.h"

#include <algorithm>

DurationRange::DurationRange(Case plain)
    : m_case(plain)
{
}

DurationRange DurationRange::custom(double lower, double upper)
{
    DurationRange range(Case::custom);
    // The bounds are put in order, so custom(3600, 600) holds 600 to 3600 and first is not above
    // second.
    range.m_range = { std::min(lower, upper), std::max(lower, upper) };
    return range;
}

std::optional<DurationRange::ClosedRange> DurationRange::closedRange() const
{
    switch (m_case) {
    case Case::custom:
        return m_range;
    case Case::anyDuration:
        // No limits at all, which a caller must tell apart from a range that starts at 0.
        return std::nullopt;
    case Case::lessThanOneMinute:
        return ClosedRange { 0, 60 };
    case Case::lessThanFiveMinutes:
        return ClosedRange { 0, 300 };
    case Case::lessThanHalfAnHour:
        return ClosedRange { 0, 1800 };
    case Case::lessThanOneHour:
        return ClosedRange { 0, 3600 };
    case Case::moreThanOneHour:
        // Finite at both ends, 1 to 24 hours; 3600 is also the upper bound of the case before.
        return ClosedRange { 3600, 86400 };
    }
    return std::nullopt;
}

QString DurationRange::customItemTitle()
{
    return localized("Custom…", "Custom with ellipsis");
}

QString DurationRange::title() const
{
    switch (m_case) {
    case Case::custom: {
        DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
        formatter.setAllowedUnits(DurationFormatter::Hour | DurationFormatter::Minute);
        formatter.setHideZeroValue(true);
        const QString lower = formatter.stringFromTimeInterval(m_range.first).value_or(QString());
        const QString upper = formatter.stringFromTimeInterval(m_range.second).value_or(QString());
        // If the formatter gives no text for one of the bounds, the sentence would have a gap, so
        // the plain menu title is used instead.
        if (lower.isEmpty() || upper.isEmpty())
            return customItemTitle();
        return formatted(
            localized("more than %@ and less than %@", "more than %@ and less than %@"),
            { lower, upper });
    }
    case Case::anyDuration:
        return localized("Any Duration", "Any Duration");
    case Case::lessThanOneMinute:
        return localized("Less Than One Minute", "Less Than One Minute");
    case Case::lessThanFiveMinutes:
        return localized("Less Than Five Minutes", "Less Than Five Minutes");
    case Case::lessThanHalfAnHour:
        return localized("Less Than Half An Hour", "Less Than Half An Hour");
    case Case::lessThanOneHour:
        return localized("Less Than One Hour", "Less Than One Hour");
    case Case::moreThanOneHour:
        return localized("More Than One Hour", "More Than One Hour");
    }
    return {};
}

int DurationRange::tag() const
{
    // Presets are numbered one above their tags, so the case with value 1 has tag 0; custom stands
    // outside this and has a tag of its own.
    return m_case == Case::custom ? customTag : int(m_case) - 1;
}

std::optional<DurationRange> DurationRange::durationRangeForTag(int tag)
{
    // Reverses tag(): 0 becomes the case with value 1. The cast is not checked further, so the
    // presets must fill the values from 1 to customTag without a gap; a new preset means moving
    // customTag too.
    if (tag >= 0 && tag < customTag)
        return DurationRange(static_cast<Case>(tag + 1));
    if (tag == customTag)
        return custom(customStart);
    // Negative tags and those above customTag name no range.
    return std::nullopt;
}
