#include "NilToEmptyStringValueTransformer.h"

QString NilToEmptyStringValueTransformer::stringFrom(const QVariant& value)
{
    // Only a real string passes: QVariant would happily convert numbers and bytes to text.
    if (value.metaType() == QMetaType::fromType<QString>()) {
        QString text = value.toString();
        return text.isNull() ? QStringLiteral("") : text;
    }
    return QStringLiteral("");
}

QVariant NilToEmptyStringValueTransformer::transformedValue(const QVariant& value) const
{
    return stringFrom(value);
}

QVariant NilToEmptyStringValueTransformer::reverseTransformedValue(const QVariant& value) const
{
    return stringFrom(value);
}
