#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The kind of a timer session. The raw values are also the `kind` texts of stored runs.
enum class Mode { Work, Break };

QString rawValue(Mode mode);
// "work" or "break" exactly; anything else makes no mode.
std::optional<Mode> modeFromRawValue(QStringView raw);
// The display name: the localized, capitalized raw value ("Work", "Break").
QString localizedName(Mode mode);
