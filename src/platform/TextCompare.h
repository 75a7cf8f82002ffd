#pragma once

#include <QString>

// Text comparisons of the store: canonically equivalent texts are equal, and the [cd]
// comparisons ignore case and diacritics the way a search field should.
namespace TextCompare {
// NFD, combining marks dropped, case-folded.
QString folded(const QString& text);
bool canonicallyEqual(const QString& a, const QString& b);
// Code-point order of the canonical (NFC) forms; <0, 0 or >0.
int canonicalCompare(const QString& a, const QString& b);
// "beginsWith[cd]" and "contains[cd]": case- and diacritic-insensitive.
bool beginsWithCD(const QString& text, const QString& prefix);
bool containsCD(const QString& text, const QString& part);
} // namespace TextCompare
