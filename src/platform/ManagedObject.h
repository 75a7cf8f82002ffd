#pragma once

#include "platform/AttributeType.h"
#include "platform/EntityDescription.h"
#include "platform/StoreResult.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class ObjectContext;

// One stored row of an entity, the only C++ object for that row in its context. Values are
// kept in memory; the context writes them when it saves. A deleted object stays valid, keeps
// its attribute values and answers isDeleted().
//
// Relationships keep both sides in step: setting a run's task also adds the run to the task's
// to-many and removes it from the previous task's. To-many sides load on first use, and may be
// turned back into faults when nothing holds what they hold (ObjectContext::releaseUnused);
// whenever an object of the store changes, the to-many sides that hold it are loaded first, so
// that an unloaded to-many side always holds exactly what the store holds.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
public:
    using ObjectList = std::vector<std::shared_ptr<ManagedObject>>;

    explicit ManagedObject(const EntityDescription& entity);
    virtual ~ManagedObject();
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *m_entity; }
    // The context the object belongs to; null after reset() or rollback() dropped it, or when
    // the context is gone.
    ObjectContext* context() const;
    // Permanent from the insert on; unique within the store and never reused.
    qint64 rowId() const { return m_rowId; }
    // "x-velmora://<store id>/<entity>/p<row id>", empty without a context.
    QString uri() const;

    bool isInserted() const { return m_inserted; }
    bool isUpdated() const { return m_updated && !m_deleted; }
    bool isDeleted() const { return m_deleted; }
    bool hasChanges() const { return m_inserted || m_updated || (m_deleted && m_stored); }

    // Attribute access by name. Unknown names, values of the wrong type and no value for an
    // attribute that must have one give an error and change nothing.
    QVariant value(const QString& key, StoreResult* error = nullptr) const;
    StoreResult setValue(const QString& key, const QVariant& value);
    std::optional<AttributeType> attributeType(const QString& key) const;

    // By index into entity().attributes(); the value must already have the in-memory form.
    const QVariant& primitiveValue(int attribute) const { return m_values[attribute]; }
    void setPrimitiveValue(int attribute, const QVariant& value);

    // Relationships by index into entity().relationships().
    std::shared_ptr<ManagedObject> relatedObject(int relationship) const;
    // The row id of a to-one's destination without loading it; 0 for none.
    qint64 relatedRowId(int relationship) const { return m_relations[relationship].oneId; }
    void setRelatedObject(int relationship, const std::shared_ptr<ManagedObject>& object);
    const ObjectList& relatedObjects(int relationship) const;
    void addRelatedObject(int relationship, const std::shared_ptr<ManagedObject>& object);
    void removeRelatedObject(int relationship, const std::shared_ptr<ManagedObject>& object);
    bool isRelationshipLoaded(int relationship) const { return m_relations[relationship].loaded; }

protected:
    // The context is about to empty the loaded to-many `relationship` (or, for -1, to empty or
    // reload everything of the object). With `matchesStore` what it holds now is exactly what
    // the store holds; otherwise the store may hold something else. For values a subclass
    // keeps about what the store holds.
    virtual void willTurnIntoFault(int relationship, bool matchesStore)
    {
        (void)relationship;
        (void)matchesStore;
    }

private:
    friend class ObjectContext;

    struct Relation {
        std::weak_ptr<ManagedObject> one;
        qint64 oneId = 0;
        bool loaded = false;
        ObjectList many;
        std::unordered_set<const ManagedObject*> members;
    };
    struct Snapshot {
        std::vector<QVariant> values;
        std::vector<qint64> oneIds;
    };

    const EntityDescription* m_entity;
    ObjectContext* m_context = nullptr;
    std::weak_ptr<void> m_contextAlive;
    qint64 m_rowId = 0;
    std::vector<QVariant> m_values;
    mutable std::vector<Relation> m_relations;
    std::unique_ptr<Snapshot> m_committed;
    bool m_registered = false;
    // The row exists below this context (in the file, or in the parent of a child context).
    bool m_stored = false;
    bool m_inserted = false;
    bool m_updated = false;
    bool m_deleted = false;
    bool m_rowDirty = false;
    bool m_linksDirty = false;
};
