#pragma once

#include "platform/AttributeType.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class ManagedObject;

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    bool optional = true;
    // Used for new objects; an invalid QVariant means no value.
    QVariant defaultValue;
};

enum class DeleteRule { Nullify, Cascade };

struct RelationshipDescription {
    QString name;
    QString destination;
    bool toMany = false;
    // The inverse relationship of the destination, empty when there is none.
    QString inverse;
    DeleteRule deleteRule = DeleteRule::Nullify;
    // Storage: a to-one keeps the destination's row id in the column named after it; a to-many
    // without a to-one inverse keeps rows (source, target) in this link table.
    QString linkTable;
};

// One entity of an object model: its table is named after it, with the column "id" for the
// row id, one column per attribute and one per to-one relationship.
class EntityDescription {
public:
    using Factory = std::function<std::shared_ptr<ManagedObject>(const EntityDescription&)>;

    EntityDescription(QString name, std::vector<AttributeDescription> attributes,
        std::vector<RelationshipDescription> relationships, Factory factory = {});

    const QString& name() const { return m_name; }
    int index() const { return m_index; }
    const std::vector<AttributeDescription>& attributes() const { return m_attributes; }
    const std::vector<RelationshipDescription>& relationships() const { return m_relationships; }
    // -1 when there is none of that name.
    int attributeIndex(const QString& name) const;
    int relationshipIndex(const QString& name) const;
    const AttributeDescription* attribute(const QString& name) const;

    std::shared_ptr<ManagedObject> makeObject() const;

    // Filled in by the model.
    const EntityDescription* destination(int relationship) const
    {
        return m_destinations[relationship];
    }
    int inverseIndex(int relationship) const { return m_inverses[relationship]; }

private:
    friend class ObjectModel;
    QString m_name;
    int m_index = -1;
    std::vector<AttributeDescription> m_attributes;
    std::vector<RelationshipDescription> m_relationships;
    Factory m_factory;
    QHash<QString, int> m_attributeIndex;
    QHash<QString, int> m_relationshipIndex;
    std::vector<const EntityDescription*> m_destinations;
    std::vector<int> m_inverses;
};
