/*
 * Holds one row's values and relationships in memory and reports changes to the object's context.
 * Writes by name are checked and coerced in setValue() and then pass through setPrimitiveValue(),
 * which tells the context before the change and registers an undo step after it. Relationship
 * writes are left to the context while there is one; without it they change this object's side
 * only.
 */
#include "platform/ManagedObject.h"

#include "platform/Log.h"
#include "platform/ObjectChanges.h"
#include "platform/ObjectContext.h"

ManagedObject::ManagedObject(const EntityDescription& entity)
    : m_entity(&entity)
    , m_values(entity.attributes().size())
    , m_relations(entity.relationships().size())
{
}

ManagedObject::~ManagedObject() = default;

ObjectContext* ManagedObject::context() const
{
    // m_context is a plain pointer and cannot show that its target is gone, so the weak token
    // beside it is checked before each use.
    return m_context && !m_contextAlive.expired() ? m_context : nullptr;
}

QString ManagedObject::uri() const
{
    ObjectContext* c = context();
    return c ? c->uriFor(*this) : QString();
}

std::optional<AttributeType> ManagedObject::attributeType(const QString& key) const
{
    const AttributeDescription* a = m_entity->attribute(key);
    if (!a)
        return std::nullopt;
    return a->type;
}

QVariant ManagedObject::value(const QString& key, StoreResult* error) const
{
    const int i = m_entity->attributeIndex(key);
    if (i < 0) {
        if (error)
            *error = StoreResult::failure(
                QStringLiteral("%1 has no attribute named \"%2\"").arg(m_entity->name(), key));
        return {};
    }
    if (error)
        *error = StoreResult::success();
    return m_values[i];
}

StoreResult ManagedObject::setValue(const QString& key, const QVariant& value)
{
    const int i = m_entity->attributeIndex(key);
    if (i < 0)
        return StoreResult::failure(
            QStringLiteral("%1 has no attribute named \"%2\"").arg(m_entity->name(), key));
    const AttributeDescription& a = m_entity->attributes()[i];
    // Comes before the coercion so that invalid and null variants are both stored as an invalid
    // QVariant, giving "no value" one form in memory.
    if (!value.isValid() || value.isNull()) {
        if (!a.optional)
            return StoreResult::failure(QStringLiteral("The attribute \"%1\" of %2 needs a value")
                                            .arg(key, m_entity->name()));
        setPrimitiveValue(i, QVariant());
        return StoreResult::success();
    }
    const std::optional<QVariant> coerced = coerceAttributeValue(a.type, value);
    if (!coerced)
        return StoreResult::failure(
            QStringLiteral("The attribute \"%1\" of %2 (type %3) cannot hold a %4 value")
                .arg(key, m_entity->name())
                .arg(typeCode(a.type))
                .arg(QString::fromLatin1(value.typeName())));
    setPrimitiveValue(i, *coerced);
    return StoreResult::success();
}

void ManagedObject::setPrimitiveValue(int attribute, const QVariant& value)
{
    QVariant& slot = m_values[attribute];
    // Setting an equal value stops here, so it neither marks the object as changed nor adds an
    // undo step.
    if (slot.isValid() == value.isValid() && slot == value)
        return;
    ObjectContext* c = context();
    // Must come before the assignment: the context is told while the slot still holds the old
    // value.
    if (c)
        c->willChange(*this, true);
    QVariant old = std::move(slot);
    slot = value;
    ObjectChanges::note();
    if (c) {
        // The closure shares ownership, so the object lives as long as its undo step. Undoing
        // comes back through this method and registers the opposite step: after 1 becomes 2 the
        // step holds 1, and running it registers one that holds 2.
        c->registerUndo([self = shared_from_this(), attribute, old] {
            self->setPrimitiveValue(attribute, old);
        });
    }
}

std::shared_ptr<ManagedObject> ManagedObject::relatedObject(int relationship) const
{
    Relation& slot = m_relations[relationship];
    if (m_entity->relationships()[relationship].toMany)
        return nullptr;
    // The link is weak and does not keep the target alive. Once the target has been released, the
    // row id is enough for the context to supply it again, and the link is renewed.
    if (auto target = slot.one.lock())
        return target;
    if (slot.oneId == 0)
        return nullptr;
    ObjectContext* c = context();
    if (!c)
        return nullptr;
    auto target = c->objectWithID(*m_entity->destination(relationship), slot.oneId);
    slot.one = target;
    return target;
}

void ManagedObject::setRelatedObject(int relationship, const std::shared_ptr<ManagedObject>& object)
{
    if (m_entity->relationships()[relationship].toMany)
        fatal(QStringLiteral("not a to-one relationship: ")
            + m_entity->relationships()[relationship].name);
    if (ObjectContext* c = context()) {
        c->setToOne(*this, relationship, object);
        return;
    }
    m_relations[relationship].one = object;
    m_relations[relationship].oneId = object ? object->rowId() : 0;
}

const ManagedObject::ObjectList& ManagedObject::relatedObjects(int relationship) const
{
    Relation& slot = m_relations[relationship];
    // Without a context there is nothing to load from, so the list counts as loaded just as it
    // stands.
    if (!slot.loaded) {
        if (ObjectContext* c = context())
            c->loadRelation(*this, relationship);
        else
            slot.loaded = true;
    }
    return slot.many;
}

void ManagedObject::addRelatedObject(int relationship, const std::shared_ptr<ManagedObject>& object)
{
    if (!object)
        return;
    if (ObjectContext* c = context()) {
        c->addToMany(*this, relationship, object);
        return;
    }
    Relation& slot = m_relations[relationship];
    // `members` holds the addresses of the objects in `many`, to detect duplicates without a scan,
    // while the vector keeps the order. The two must change together.
    if (slot.members.insert(object.get()).second)
        slot.many.push_back(object);
}

void ManagedObject::removeRelatedObject(
    int relationship, const std::shared_ptr<ManagedObject>& object)
{
    if (!object)
        return;
    if (ObjectContext* c = context()) {
        c->removeFromMany(*this, relationship, object);
        return;
    }
    Relation& slot = m_relations[relationship];
    if (slot.members.erase(object.get())) {
        std::erase(slot.many, object);
    }
}
