#pragma once

#include "kit/ValueTransformer.h"

// Both directions: a string passes unchanged; no value, or anything that is not a string,
// becomes the empty string.
class NilToEmptyStringValueTransformer : public ValueTransformer {
public:
    static QString name() { return QStringLiteral("NilToEmptyStringValueTransformer"); }

    QMetaType transformedValueClass() const override { return QMetaType::fromType<QString>(); }
    bool allowsReverseTransformation() const override { return true; }

    QVariant transformedValue(const QVariant& value) const override;
    QVariant reverseTransformedValue(const QVariant& value) const override;

    static QString stringFrom(const QVariant& value);
};
