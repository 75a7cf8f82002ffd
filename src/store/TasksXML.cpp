/*
 * Converts single values between their stored form and the text of the tasks XML file, in both
 * directions. Writing appends to a caller's byte array: appendValueText() picks the notation by
 * attribute type and sends strings through the escaping, while numbers and Base64 go out directly
 * because they contain nothing to escape. Reading goes through value(), which picks a parser by
 * type code and returns none instead of a partial result. Number conversion uses to_chars and
 * from_chars, so the user's locale has no influence on the file.
 */
#include "store/TasksXML.h"

#include "store/XmlDates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
// Worst case per UTF-16 unit: "&quot;".
constexpr qsizetype maximumExpansion = 6;

// Works in three steps: grow the output to the worst case, write through a raw pointer, then cut
// off the unused end. For "a&b" it grows by 18 bytes, writes the 7 bytes of "a&amp;b" and gives
// back 11. Existing content of the output stays in front.
template <bool Attribute> void appendEscaped(QByteArray& out, QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype start = out.size();
    // Nothing checks the space again inside the loop. Other units need at most three bytes, and a
    // surrogate pair four for its two units, so only a longer escape would require a larger
    // maximumExpansion.
    out.resize(start + text.size() * maximumExpansion);
    // Fetched after the resize, which may move the buffer.
    char* const base = out.data();
    char* p = base + start;
    const char16_t* s = text.utf16();
    const char16_t* const end = s + text.size();
    auto put = [&p](const char* literal, std::size_t length) {
        std::memcpy(p, literal, length);
        p += length;
    };
    while (s < end) {
        const char16_t c = *s++;
        if (c < 0x80) {
            if (c >= 0x20) {
                switch (c) {
                case u'&':
                    put("&amp;", 5);
                    break;
                case u'<':
                    put("&lt;", 4);
                    break;
                case u'>':
                    put("&gt;", 4);
                    break;
                case u'"':
                    if constexpr (Attribute)
                        put("&quot;", 6);
                    else
                        *p++ = '"';
                    break;
                default:
                    *p++ = char(c);
                }
            } else if (c == u'\r') {
                put("&#13;", 5);
            } else if (c == u'\n') {
                if constexpr (Attribute)
                    put("&#10;", 5);
                else
                    *p++ = '\n';
            } else if (c == u'\t') {
                if constexpr (Attribute)
                    put("&#9;", 4);
                else
                    *p++ = '\t';
            }
            // Other C0 controls cannot appear in XML 1.0: left out.
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            // The test for the end comes first, so a high surrogate in last place reads nothing
            // beyond the text. When the next unit is no low half it is not consumed, and the loop
            // handles it by itself.
            if (s < end && *s >= 0xDC00 && *s <= 0xDFFF) {
                // Joins the two halves: D83D and DE00 give 10000 + F400 + 200 = 1F600
                // (hexadecimal), written as the four bytes F0 9F 98 80.
                const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (*s++ - 0xDC00);
                *p++ = char(0xF0 | (u >> 18));
                *p++ = char(0x80 | ((u >> 12) & 0x3F));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
            }
            // A high surrogate without its low half: left out.
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            // A lone low surrogate or a non-character XML forbids: left out.
        } else {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    out.resize(p - base);
}

void appendInteger(QByteArray& out, qint64 value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters with its sign.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

// The text as ASCII bytes for the from_chars readers; false when it holds anything else.
bool toAscii(QStringView text, char* buffer, std::size_t capacity, std::size_t& length)
{
    // Text as long as the buffer is already refused, so a buffer of 32 takes at most 31
    // characters. The length is set only on success.
    if (std::size_t(text.size()) >= capacity)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0 || c >= 0x80)
            return false;
        buffer[i] = char(c);
    }
    length = std::size_t(text.size());
    return true;
}
} // namespace

namespace TasksXML {

void appendEscapedText(QByteArray& out, QStringView text)
{
    appendEscaped<false>(out, text);
}

void appendEscapedAttribute(QByteArray& out, QStringView text)
{
    appendEscaped<true>(out, text);
}

void appendDouble(QByteArray& out, double value)
{
    char buffer[40];
    // With 16 digits 0.1 stays "0.1", and the sum of 0.1 and 0.2 is written as "0.3". The exponent
    // form starts at 1e+16 and below 0.0001. The longest result has 23 characters.
    const auto r
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    out.append(buffer, r.ptr - buffer);
}

QString formatDouble(double value)
{
    QByteArray bytes;
    appendDouble(bytes, value);
    return QString::fromLatin1(bytes);
}

void appendValueText(QByteArray& out, AttributeType type, const QVariant& value)
{
    // Tested before the conversions, which would turn a missing value into 0 or an empty string.
    if (!value.isValid()) {
        out.append("nil", 3);
        return;
    }
    switch (type) {
    case AttributeType::Integer16:
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        appendInteger(out, value.toLongLong());
        return;
    case AttributeType::Decimal:
    case AttributeType::Double:
    case AttributeType::Float:
        appendDouble(out, value.toDouble());
        return;
    case AttributeType::Boolean:
        out.append(value.toBool() ? '1' : '0');
        return;
    case AttributeType::Date:
        // A date that XmlDates cannot write becomes the same text as a missing one, so it reads
        // back as no value.
        if (!XmlDates::append(out, value.toDouble()))
            out.append("nil", 3);
        return;
    case AttributeType::Binary:
        out.append(value.toByteArray().toBase64());
        return;
    case AttributeType::String:
        break;
    }
    // The type check is what makes the cast valid; it spares a QString copy for each string
    // written.
    if (value.typeId() == QMetaType::QString)
        appendEscapedText(out, *static_cast<const QString*>(value.constData()));
    else
        appendEscapedText(out, value.toString());
}

std::optional<qint64> parseInteger(QStringView text)
{
    char buffer[32];
    std::size_t length = 0;
    if (!toAscii(text, buffer, sizeof buffer, length) || length == 0)
        return std::nullopt;
    const char* first = buffer;
    const char* const last = buffer + length;
    // from_chars accepts a minus but no plus, so the plus is skipped by hand. The second test is
    // needed for "+-5", which would otherwise be read as -5.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-')
            return std::nullopt;
    }
    qint64 value = 0;
    const auto r = std::from_chars(first, last, value);
    // Text after the number, as in "12a", leaves the pointer short of the end; a number beyond 64
    // bits sets the error code.
    if (r.ec != std::errc() || r.ptr != last)
        return std::nullopt;
    return value;
}

std::optional<double> parseDouble(QStringView text)
{
    char buffer[400];
    std::size_t length = 0;
    if (!toAscii(text, buffer, sizeof buffer, length) || length == 0)
        return std::nullopt;
    const char* first = buffer;
    const char* const last = buffer + length;
    bool negative = false;
    // The sign is taken off first because it stands before a hexadecimal prefix, which from_chars
    // does not accept. "-0x1p3" is reduced to "1p3", read as 8 and negated at the end.
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    auto format = std::chars_format::general;
    // A bare "0x" is too short for this branch. It is then read as decimal, stops at the x and is
    // refused.
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        first += 2;
        format = std::chars_format::hex;
    }
    // Refuses a second sign, as in "--5" or "0x-1", since from_chars would take the minus.
    if (first == last || *first == '+' || *first == '-')
        return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(first, last, value, format);
    // Also holds for numbers out of range, for which from_chars still moves the pointer past the
    // whole number.
    if (r.ptr != last)
        return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // strtod gives zero where from_chars reports a value too small; one too large would be
        // infinite and is refused below.
        const char mark = format == std::chars_format::hex ? 'p' : 'e';
        // Setting bit 0x20 makes the letter lower case. Hexadecimal numbers are searched for p
        // because e is one of their digits. "1e-400" therefore becomes 0 and "1e400" none.
        const char* e = std::find_if(first, last, [mark](char c) { return (c | 0x20) == mark; });
        const bool tiny = e != last && e + 1 != last && e[1] == '-';
        if (!tiny)
            return std::nullopt;
        value = 0.0;
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    // NaN and the infinities are no numbers a task or a session can hold: SQLite would store
    // NaN as NULL and every later save would fail.
    if (!std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<QVariant> value(QStringView text, int code)
{
    // Compared before the code is looked at, so "nil" means no value for every type, strings
    // included.
    if (text == QStringView(nilText))
        return std::nullopt;
    switch (code) {
    case 100:
    case 200:
    case 300:
        if (auto v = parseInteger(text))
            return QVariant::fromValue<qint64>(*v);
        return std::nullopt;
    case 400:
    case 500:
    case 600:
    case 800:
        if (auto v = parseDouble(text))
            return QVariant(*v);
        return std::nullopt;
    case 700:
        return QVariant(text.toString());
    case 900:
        if (auto v = XmlDates::parse(text))
            return QVariant(*v);
        return std::nullopt;
    case 1000: {
        const QByteArray ascii = text.toLatin1();
        // Only whole groups of four are taken: "QUI=" gives the two bytes of "AB", while "QUI" is
        // refused. Empty text passes and gives an empty byte array, which is a value and not none.
        if (ascii.size() % 4 != 0 || text.size() != ascii.size())
            return std::nullopt;
        // Without the abort option Qt skips characters outside the alphabet. Characters that
        // Latin-1 lacks have become question marks by now and fail here as well.
        auto decoded
            = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return QVariant(*decoded);
    }
    default:
        return std::nullopt;
    }
}

} // namespace TasksXML
