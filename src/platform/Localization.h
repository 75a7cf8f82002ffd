#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The string tables: every resources/strings/<language>/*.json maps a key (the development-language
// text or a symbolic key) to {"text": ..., "comment": ...}. A key missing from the table of
// the current language falls back to English, then to the key itself.
namespace Localization {
// "en" or "it". Follows the C library's order: the locale of LC_ALL, LC_MESSAGES or LANG; when
// it is C or POSIX the texts are English, otherwise the first of LANGUAGE's list (or else the
// locale) that has tables. Anything else is English.
QString language();
// Overrides the language (tests); empty restores the environment's.
void setLanguage(const QString& language);
// The languages with tables.
QStringList languages();
// The translator comment beside `key` in the English table (empty when none).
QString comment(const QString& key);
// Adds the entries of a JSON table file to `language`'s table, over those already there.
// Returns an error message, empty on success.
QString addTable(const QString& language, const QString& jsonFile);
} // namespace Localization

// Looks up `key`; `comment` is the note for translators and does not affect the lookup.
QString localized(const QString& key, const QString& comment = {});
inline QString localized(const char* key, const char* comment = nullptr)
{
    return localized(QString::fromUtf8(key), comment ? QString::fromUtf8(comment) : QString());
}

// Fills the platform placeholders of `format` from `args`, as String(format:) does: "%@" (any
// value as text), "%d" "%i" "%ld" "%lld" "%qd" (integers), "%u" "%lu" (unsigned), "%x" "%X"
// "%o", "%f" "%e" "%g" (doubles), "%c", "%s", "%%"; with flags, width and precision ("%02d",
// "%.1f"); and the positional forms "%1$@", "%2$d". Sequential placeholders take the
// arguments in order; a missing argument gives empty text (or 0 for numbers); an unknown
// placeholder is kept as it stands.
QString formatted(const QString& format, const QVariantList& args);
