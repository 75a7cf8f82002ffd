/*
 * Numbers the entities of a model and resolves the relationship names between them once, at
 * construction, so that users of the model can follow pointers and indexes instead of names.
 */
#include "platform/ObjectModel.h"

#include "platform/Log.h"

ObjectModel::ObjectModel(
    QString name, std::vector<std::shared_ptr<EntityDescription>> entities, QStringList schemaSteps)
    : m_name(std::move(name))
    , m_entities(std::move(entities))
    , m_steps(std::move(schemaSteps))
{
    // The index is the position in m_entities; PersistentStore subscripts its per-entity vectors
    // with it, so the order must stay fixed.
    for (int i = 0; i < int(m_entities.size()); ++i)
        m_entities[i]->m_index = i;
    for (auto& e : m_entities) {
        for (int r = 0; r < int(e->m_relationships.size()); ++r) {
            const auto& rel = e->m_relationships[r];
            const EntityDescription* destination = entity(rel.destination);
            if (!destination)
                fatal(QStringLiteral("unknown destination entity ") + rel.destination);
            e->m_destinations[r] = destination;
            if (!rel.inverse.isEmpty()) {
                const int inverse = destination->relationshipIndex(rel.inverse);
                if (inverse < 0)
                    fatal(QStringLiteral("unknown inverse relationship ") + rel.inverse);
                // A position among the destination's relationships, not among those of `e`.
                e->m_inverses[r] = inverse;
            }
        }
    }
}

const EntityDescription* ObjectModel::entity(const QString& name) const
{
    // With duplicate names the first entity wins.
    for (const auto& e : m_entities) {
        if (e->name() == name)
            return e.get();
    }
    return nullptr;
}
