#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Attribute types with their numeric codes (also written in the tasks XML file).
// In memory: integers as qint64, Decimal, Double and Float as double, String as QString,
// Boolean as bool, Date as double seconds since the epoch, Binary as QByteArray.
enum class AttributeType {
    Integer16 = 100,
    Integer32 = 200,
    Integer64 = 300,
    Decimal = 400,
    Double = 500,
    Float = 600,
    String = 700,
    Boolean = 800,
    Date = 900,
    Binary = 1000,
};

inline int typeCode(AttributeType type)
{
    return static_cast<int>(type);
}
std::optional<AttributeType> attributeTypeFromCode(int code);

// `value` converted to the in-memory form of `type`, or nullopt when it does not fit (wrong
// kind of value, integer out of range, a number that is not finite: NaN and the infinities
// are no value of any numeric, Boolean or date attribute).
std::optional<QVariant> coerceAttributeValue(AttributeType type, const QVariant& value);

// Whether `value` holds a number of any width (a Boolean counts; a numeric string does not).
bool isNumberValue(const QVariant& value);
