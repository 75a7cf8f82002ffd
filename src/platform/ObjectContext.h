#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectModel.h"
#include "platform/ObjectSet.h"
#include "platform/StoreResult.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class PersistentStore;
class UndoManager;

// A scratch pad of managed objects over a store (the root context) or over another context
// (a child context, whose save merges into its parent). Main thread only.
//
// The context keeps one object per row, tracks inserted, updated and deleted objects, and
// writes only those when it saves, in one transaction. A failed save keeps every change in
// memory so that a later save can succeed. While its undo manager has registration enabled,
// every insert, delete, attribute and relationship change registers its inverse.
class ObjectContext {
public:
    using ObjectList = ManagedObject::ObjectList;

    // Posted (sender: the context) by processPendingChanges() with ObjectList values under
    // insertedKey, updatedKey and deletedKey; by refreshAllObjects() under refreshedKey; by
    // reset() with invalidatedAllKey (a bool); by rollback() with the objects it dropped under
    // deletedKey, those it brought back under insertedKey and those it reverted under
    // updatedKey.
    static const QString objectsDidChangeNotification;
    // Posted after a successful save, with the saved sets under the same keys.
    static const QString didSaveNotification;
    // Posted after a save that failed (and kept every change), with the reason (QString)
    // under errorKey.
    static const QString didFailSaveNotification;
    static const QString errorKey;
    static const QString insertedKey;
    static const QString updatedKey;
    static const QString deletedKey;
    static const QString refreshedKey;
    static const QString invalidatedAllKey;

    explicit ObjectContext(PersistentStore* store);
    ~ObjectContext();
    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

    // A context whose save() moves its changes into this one (nothing reaches the file until
    // this context saves). It sees this context's objects, saved or not.
    std::unique_ptr<ObjectContext> makeChildContext();
    ObjectContext* parent() const { return m_parent; }
    PersistentStore* store() const { return m_store; }
    const ObjectModel& model() const { return *m_model; }

    // A new object with the model's default values; nullptr for an unknown entity.
    std::shared_ptr<ManagedObject> insertObject(const QString& entityName);
    std::shared_ptr<ManagedObject> insertObject(const EntityDescription& entity);
    // Marks the object deleted: cascades along the cascade relationships and takes it out of
    // every relationship. Deleting an unsaved insert just drops it.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);

    // The registered object or the stored row; nullptr when there is none or it is deleted.
    std::shared_ptr<ManagedObject> objectWithID(const EntityDescription& entity, qint64 rowId);
    QString uriFor(const ManagedObject& object) const;
    // nullptr for a malformed, foreign (other store) or unknown URI.
    std::shared_ptr<ManagedObject> objectForURI(const QString& uri);

    ObjectList fetch(const FetchRequest& request, StoreResult* error = nullptr);

    bool hasChanges() const;
    ObjectList insertedObjects() const { return m_inserted.items(); }
    ObjectList updatedObjects() const { return m_updated.items(); }
    ObjectList deletedObjects() const { return m_deleted.items(); }

    StoreResult save();
    // How many stored objects of `entity` the saves of this context have deleted so far.
    std::size_t deletedBySaves(const EntityDescription& entity) const;
    // Drops every unsaved change; clears the undo stack.
    void rollback();
    // Forgets every object (they become detached); clears the undo stack.
    void reset();
    // Reloads every object without changes; objects with changes keep them.
    void refreshAllObjects();
    // Announces the changes since the last call (objectsDidChangeNotification). Changes not
    // announced otherwise are announced on the next turn of the main loop after they were made.
    void processPendingChanges();

    // After an undo or redo the changes it made are announced at once.
    void setUndoManager(std::shared_ptr<UndoManager> undoManager);
    UndoManager* undoManager() const { return m_undoManager.get(); }
    std::shared_ptr<UndoManager> sharedUndoManager() const { return m_undoManager; }

    // Registered objects of an entity (tests and diagnostics).
    std::size_t registeredCount(const EntityDescription& entity) const;

    // Gives back the memory of what nothing outside the context holds: loaded to-many
    // relationships whose owner and members have no unsaved change become faults again (they
    // load anew when asked), and unchanged stored objects that only the context holds are
    // forgotten (asking for their row makes them anew). Nothing unsaved, nothing an undo step
    // or a caller holds, goes. Returns how many objects were forgotten. A root context only.
    std::size_t releaseUnused();
    // The same for the one relationship of `owner`: its members that nothing else holds are
    // forgotten. False when it stays (not loaded, or something in it is unsaved).
    bool releaseRelationship(ManagedObject& owner, int relationship);

private:
    friend class ManagedObject;

    explicit ObjectContext(ObjectContext* parent);

    void registerObject(const std::shared_ptr<ManagedObject>& object);
    void unregister(ManagedObject& object);
    void detach(ManagedObject& object);
    std::shared_ptr<ManagedObject> registered(const EntityDescription& entity, qint64 id) const;
    std::shared_ptr<ManagedObject> materialize(const EntityDescription& entity,
        const std::vector<QVariant>& values, const std::vector<qint64>& oneIds, qint64 id);
    std::shared_ptr<ManagedObject> copyFromParent(const ManagedObject& parentObject);
    std::shared_ptr<ManagedObject> insertWithID(const EntityDescription& entity, qint64 id);
    void loadRelation(const ManagedObject& object, int relationship);
    // Loads the to-many sides that hold `object` (see ManagedObject).
    void loadOwners(ManagedObject& object);
    // Whether the loaded relationship can become a fault: nothing in it is unsaved.
    bool canFault(const ManagedObject& owner, int relationship) const;
    void fault(ManagedObject& owner, int relationship);
    // Forgets `object` when only the registry holds it and it has nothing unsaved.
    bool forgetIfUnused(const std::shared_ptr<ManagedObject>& object);
    void undelete(const std::shared_ptr<ManagedObject>& object);
    StoreResult saveToStore();
    StoreResult saveToParent();
    struct Committed {
        ObjectList inserted;
        ObjectList updated;
        ObjectList deleted;
    };
    // Marks the changed objects saved and hands back the sets it empties.
    Committed committed();

    // Called by ManagedObject before it changes.
    void willChange(ManagedObject& object, bool row);
    void registerUndo(std::function<void()> action);
    // Posts one processPendingChanges() for the next turn of the main loop.
    void announceAtEndOfTurn();
    void setToOne(
        ManagedObject& object, int relationship, const std::shared_ptr<ManagedObject>& target);
    void addToMany(
        ManagedObject& object, int relationship, const std::shared_ptr<ManagedObject>& target);
    void removeFromMany(
        ManagedObject& object, int relationship, const std::shared_ptr<ManagedObject>& target);
    static void addMember(
        ManagedObject& owner, int relationship, const std::shared_ptr<ManagedObject>& member);
    static void removeMember(ManagedObject& owner, int relationship, const ManagedObject* member);

    PersistentStore* m_store = nullptr;
    ObjectContext* m_parent = nullptr;
    std::shared_ptr<const ObjectModel> m_model;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // Lives exactly as long as the context (unlike m_alive, which a reset replaces).
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    bool m_announcementPosted = false;
    std::vector<std::unordered_map<qint64, std::shared_ptr<ManagedObject>>> m_registry;
    ObjectSet m_inserted;
    ObjectSet m_updated;
    ObjectSet m_deleted;
    ObjectSet m_pendingInserted;
    ObjectSet m_pendingUpdated;
    ObjectSet m_pendingDeleted;
    std::vector<std::size_t> m_deletedBySaves;
    std::shared_ptr<UndoManager> m_undoManager;
    Observation m_undoObservation;
};
