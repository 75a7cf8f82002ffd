#pragma once

#include "platform/AttributeType.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

// The text of single values in the tasks XML file, and the escaping of everything written.
//
// Written text is UTF-8. Characters that XML 1.0 cannot carry (C0 controls other than tab,
// newline and carriage return, U+FFFE, U+FFFF, lone surrogates) are left out, so that every
// file we write can be read back; carriage returns are written as "&#13;" so that a reader's
// line-end normalisation keeps them.
namespace TasksXML {
// "nil": the text of an attribute that holds no value.
inline constexpr char16_t nilText[] = u"nil";

void appendEscapedText(QByteArray& out, QStringView text);
// As above, and also escapes the double quote, tab and newline, which attribute-value
// normalisation would otherwise turn into spaces.
void appendEscapedAttribute(QByteArray& out, QStringView text);

// At most 16 significant digits, no trailing zeros or trailing point, exponent notation only
// for very large or very small magnitudes: 3600 is "3600", one half "0.5".
void appendDouble(QByteArray& out, double value);
QString formatDouble(double value);

// The value's text for an attribute of `type`, escaped for element content: "nil" without a
// value; integers in decimal, Booleans "1" or "0", floating types as appendDouble, strings as
// they are, dates as XmlDates, binary data in Base64.
void appendValueText(QByteArray& out, AttributeType type, const QVariant& value);

// Reads the (already trimmed) text of a value with type code `code`: the value in the
// reader's form (qint64 for the integer codes, double for the floating codes and for
// Booleans, QString, Date as double, QByteArray), or none for "nil", for text that does not
// convert and for an unknown code.
std::optional<QVariant> value(QStringView text, int code);

// Whole decimal integer with an optional sign that fits 64 bits.
std::optional<qint64> parseInteger(QStringView text);
// A finite floating-point number in C-library notation, the whole text: NaN, the
// infinities and numbers too large for a double are refused.
std::optional<double> parseDouble(QStringView text);
} // namespace TasksXML
