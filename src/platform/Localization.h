#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The string tables: every resources/strings/<language>/*.json maps a key (the development-language
// text or a symbolic key) to {"text": ..., "comment": ...}. A key missing from the table of
// the current language falls back to English, then to the key itself.
namespace Localization {
// "en" or "it": from LANGUAGE / LC_ALL / LC_MESSAGES / LANG, else English.
QString language();
// Overrides the language (tests); empty restores the environment's.
void setLanguage(const QString& language);
}  // namespace Localization

// Looks up `key`; `comment` is the note for translators and does not affect the lookup.
QString localized(const QString& key, const QString& comment = {});
inline QString localized(const char* key, const char* comment = nullptr)
{
    return localized(QString::fromUtf8(key), comment ? QString::fromUtf8(comment) : QString());
}

// Fills the platform placeholders of `format` ("%@", "%d", "%ld", "%lu", "%f", "%%" and the
// positional "%1$@", "%2$d" …) in order from `args`.
QString formatted(const QString& format, const QVariantList& args);
