/*
 * Describes one entity of an object model and turns attribute and relationship names into
 * positions in its vectors. The name lookups are built once in the constructor, while destinations
 * and inverses stay unlinked until the model fills them in.
 */
#include "platform/EntityDescription.h"

#include "platform/ManagedObject.h"

EntityDescription::EntityDescription(QString name, std::vector<AttributeDescription> attributes,
    std::vector<RelationshipDescription> relationships, Factory factory)
    : m_name(std::move(name))
    , m_attributes(std::move(attributes))
    , m_relationships(std::move(relationships))
    , m_factory(std::move(factory))
{
    // A repeated name ends up at its last position, since insert() replaces the earlier entry.
    for (int i = 0; i < int(m_attributes.size()); ++i)
        m_attributeIndex.insert(m_attributes[i].name, i);
    for (int i = 0; i < int(m_relationships.size()); ++i)
        m_relationshipIndex.insert(m_relationships[i].name, i);
    m_destinations.assign(m_relationships.size(), nullptr);
    m_inverses.assign(m_relationships.size(), -1);
}

int EntityDescription::attributeIndex(const QString& name) const
{
    return m_attributeIndex.value(name, -1);
}

int EntityDescription::relationshipIndex(const QString& name) const
{
    return m_relationshipIndex.value(name, -1);
}

const AttributeDescription* EntityDescription::attribute(const QString& name) const
{
    const int i = attributeIndex(name);
    return i < 0 ? nullptr : &m_attributes[i];
}

std::shared_ptr<ManagedObject> EntityDescription::makeObject() const
{
    // The plain object keeps a pointer to this description, which must therefore outlive it.
    if (m_factory)
        return m_factory(*this);
    return std::make_shared<ManagedObject>(*this);
}
