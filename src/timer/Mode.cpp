/*
 * Converts a session mode to its stored text and back, and to its display name; both outgoing
 * conversions treat any value other than Break as Work.
 */
#include "timer/Mode.h"

#include "platform/Localization.h"

QString rawValue(Mode mode)
{
    return mode == Mode::Break ? QStringLiteral("break") : QStringLiteral("work");
}

std::optional<Mode> modeFromRawValue(QStringView raw)
{
    if (raw == u"work")
        return Mode::Work;
    if (raw == u"break")
        return Mode::Break;
    return std::nullopt;
}

QString localizedName(Mode mode)
{
    return mode == Mode::Break ? localized("Break", "Break") : localized("Work", "Work");
}
