#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// Converts a value in one direction and, where allowed, back; bindings find a transformer by
// the name it was registered under. A null QVariant stands for "no value" in both directions.
class ValueTransformer {
public:
    virtual ~ValueTransformer();

    // The type of every forward result; an invalid QMetaType means any type.
    virtual QMetaType transformedValueClass() const { return {}; }
    virtual bool allowsReverseTransformation() const { return true; }

    virtual QVariant transformedValue(const QVariant& value) const = 0;
    virtual QVariant reverseTransformedValue(const QVariant& value) const = 0;

    // The process-wide registry (thread-safe). Registering a name again replaces its
    // transformer in place; a null transformer removes the name.
    static void setValueTransformer(
        const QString& name, std::shared_ptr<ValueTransformer> transformer);
    // The transformer registered under `name`, or null.
    static std::shared_ptr<ValueTransformer> named(const QString& name);
    // Registered names, in the order they were first registered.
    static QStringList valueTransformerNames();
};
