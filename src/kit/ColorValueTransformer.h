#pragma once

#include "kit/ValueTransformer.h"

#include <QByteArray>
#include <QColor>

#include <optional>

// Colours to data and back, for stored colour attributes.
//
// A colour is written as 12 bytes: the magic "VCLR", then red, green, blue and alpha as
// unsigned 16-bit little-endian integers (QColor::rgba64, so an RGB colour round-trips
// exactly; colours of other specs are converted to RGB first). An invalid QColor gives no value.
//
// Any other value that Qt can stream (QMetaType has data stream operators, nested lists and
// maps included) is written as "VVAR" followed by its QDataStream form (Qt 6.4); anything else
// gives no value.
//
// The reverse direction accepts only the 12-byte colour form: wrong length, wrong magic, a
// "VVAR" archive or anything that is not a QByteArray gives no value. Nothing is deserialised
// from data that is not a colour.
class ColorValueTransformer : public ValueTransformer {
public:
    static QString name() { return QStringLiteral("ColorValueTransformer"); }

    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;

    static QByteArray encodeColor(const QColor& color);
    static std::optional<QColor> decodeColor(const QByteArray& data);
};
