/*
 * Maps stored type codes to attribute types and brings loosely typed values into the one in-memory
 * form of each type. coerceAttributeValue() picks the rule by type and leaves numbers to integer()
 * and finiteNumber(), which both ask isNumberValue() first. A value that does not fit comes back
 * as nullopt, and so does an invalid QVariant, so a caller must deal with absent values itself.
 */
#include "platform/AttributeType.h"

#include <QDateTime>

#include <cmath>
#include <limits>

// The codes are listed one by one so that an unknown one, such as 150, gives nullopt and not an
// enum value without a name.
std::optional<AttributeType> attributeTypeFromCode(int code)
{
    switch (code) {
    case 100:
    case 200:
    case 300:
    case 400:
    case 500:
    case 600:
    case 700:
    case 800:
    case 900:
    case 1000:
        return static_cast<AttributeType>(code);
    default:
        return std::nullopt;
    }
}

// Tests the stored type, not whether a conversion is possible: QVariant would also convert the
// string "12" to a number.
bool isNumberValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

namespace {
bool isFloating(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A number that the store can keep: NaN and the infinities are none (SQLite turns NaN into
// NULL).
std::optional<double> finiteNumber(const QVariant& v)
{
    if (!isNumberValue(v))
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QVariant> integer(const QVariant& v, qint64 low, qint64 high)
{
    if (!isNumberValue(v))
        return std::nullopt;
    qint64 n = 0;
    // A floating value must be whole: 3.0 gives 3, while 3.5 gives nullopt.
    if (isFloating(v)) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d || d < double(low) || d > double(high))
            return std::nullopt;
        n = static_cast<qint64>(d);
    } else if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const auto u = v.toULongLong();
        // Compared while still unsigned: the largest 64-bit value would turn into -1 in the cast
        // and pass as a small number.
        if (u > static_cast<quint64>(high))
            return std::nullopt;
        n = static_cast<qint64>(u);
    } else {
        n = v.toLongLong();
    }
    // Applies the limits of the narrower types: 40000 is refused for Integer16 but accepted for
    // Integer32.
    if (n < low || n > high)
        return std::nullopt;
    return QVariant::fromValue<qint64>(n);
}
} // namespace

std::optional<QVariant> coerceAttributeValue(AttributeType type, const QVariant& value)
{
    switch (type) {
    case AttributeType::Integer16:
        return integer(
            value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
    case AttributeType::Integer32:
        return integer(
            value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case AttributeType::Integer64:
        return integer(
            value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    // All three are kept as double, so Float is not narrowed and a whole number beyond 2^53 may
    // lose its last digits.
    case AttributeType::Decimal:
    case AttributeType::Double:
    case AttributeType::Float:
        if (const auto d = finiteNumber(value))
            return QVariant(*d);
        return std::nullopt;
    // Numbers are not turned into text here; the value must already be a string.
    case AttributeType::String:
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value;
    case AttributeType::Boolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        // Any finite number other than zero counts as true, 0.5 included.
        if (const auto d = finiteNumber(value))
            return QVariant(*d != 0.0);
        return std::nullopt;
    case AttributeType::Date:
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                return std::nullopt;
            // Milliseconds become seconds with their fraction: 1500 ms is stored as 1.5.
            return QVariant(double(dt.toMSecsSinceEpoch()) / 1000.0);
        }
        // A plain number is taken as seconds since the epoch already.
        if (const auto d = finiteNumber(value))
            return QVariant(*d);
        return std::nullopt;
    case AttributeType::Binary:
        if (value.typeId() != QMetaType::QByteArray)
            return std::nullopt;
        return value;
    }
    // Reached only with an enum value outside the listed ones, as a cast can make.
    return std::nullopt;
}
