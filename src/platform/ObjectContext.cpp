/*
 * Keeps at most one registered object per entity and row id, hands it to whoever asks for that
 * row, and collects what changes until save() or rollback(). Reads look in the registry first,
 * then in the parent context or the store, and a row read in becomes a registered object. Each
 * edit goes through willChange() before the object is touched, which fills two kinds of sets:
 * those kept until the next save and the pending ones kept until the next announcement. A root
 * context saves to the store. A child context saves into its parent, which then holds the changes
 * as its own unsaved ones.
 */
#include "platform/ObjectContext.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectChanges.h"
#include "platform/PersistentStore.h"
#include "platform/RunLoop.h"
#include "platform/UndoManager.h"

#include <algorithm>
#include <unordered_set>

// Posted with the context as sender. An ordinary turn, a save and a rollback carry inserted,
// updated and deleted lists; a refresh carries the refreshed list and a reset the invalidatedAll
// flag, so an observer must cope with keys that are absent.
const QString ObjectContext::objectsDidChangeNotification
    = QStringLiteral("objectContextObjectsDidChangeNotification");
const QString ObjectContext::didSaveNotification
    = QStringLiteral("objectContextDidSaveNotification");
// Carries the message under errorKey and no object lists. The unsaved sets are left filled after a
// failed write to the store, so the same changes go out again with the next save().
const QString ObjectContext::didFailSaveNotification
    = QStringLiteral("objectContextDidFailSaveNotification");
const QString ObjectContext::errorKey = QStringLiteral("error");
const QString ObjectContext::insertedKey = QStringLiteral("inserted");
const QString ObjectContext::updatedKey = QStringLiteral("updated");
const QString ObjectContext::deletedKey = QStringLiteral("deleted");
const QString ObjectContext::refreshedKey = QStringLiteral("refreshed");
const QString ObjectContext::invalidatedAllKey = QStringLiteral("invalidatedAll");

namespace {
const RelationshipDescription& relationshipOf(const ManagedObject& object, int relationship)
{
    return object.entity().relationships()[relationship];
}

// Tells the two kinds of to-many apart. One with a link table has stored links of its own, written
// when m_linksDirty is set. One without has its members found through the to-one column in their
// rows, so changing it dirties the member's row and not the owner's.
bool ownsLinks(const RelationshipDescription& r)
{
    return r.toMany && !r.linkTable.isEmpty();
}

// Makes a name usable as an SQL identifier: a quote inside it is doubled and the whole is wrapped,
// so a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// uriFor() writes this prefix and objectForURI() demands it, so changing it makes URIs kept from
// earlier unreadable.
const QString uriScheme = QStringLiteral("x-velmora://");

// The changed sets as a notification's user info, moved rather than copied: one save or turn
// may hold a million objects.
std::map<QString, std::any> changedSets(ManagedObject::ObjectList inserted,
    ManagedObject::ObjectList updated, ManagedObject::ObjectList deleted)
{
    std::map<QString, std::any> info;
    info.emplace(ObjectContext::insertedKey, std::move(inserted));
    info.emplace(ObjectContext::updatedKey, std::move(updated));
    info.emplace(ObjectContext::deletedKey, std::move(deleted));
    return info;
}
} // namespace

// The registry holds one map per entity, addressed by entity.index(). It is sized once here, and
// lookups rely on that without checking bounds.
ObjectContext::ObjectContext(PersistentStore* store)
    : m_store(store)
    , m_model(store->sharedModel())
{
    m_registry.resize(m_model->entities().size());
}

// A child shares the parent's store and model and keeps a plain link to the parent, which
// therefore must outlive it. As row ids come from the same store, an object inserted here keeps
// its id when it moves up.
ObjectContext::ObjectContext(ObjectContext* parent)
    : m_store(parent->m_store)
    , m_parent(parent)
    , m_model(parent->m_model)
{
    m_registry.resize(m_model->entities().size());
}

ObjectContext::~ObjectContext()
{
    // The registry is moved out before the loop because detach() calls unregister(), which erases
    // from m_registry. With m_registry empty, its bounds check skips that erase and the maps
    // walked here stay intact.
    auto registry = std::move(m_registry);
    for (auto& entity : registry) {
        for (auto& [id, object] : entity)
            detach(*object);
    }
    // Objects no longer registered lose their context too.
    ObjectChanges::note();
}

std::unique_ptr<ObjectContext> ObjectContext::makeChildContext()
{
    return std::unique_ptr<ObjectContext>(new ObjectContext(this));
}

void ObjectContext::setUndoManager(std::shared_ptr<UndoManager> undoManager)
{
    m_undoManager = std::move(undoManager);
    // The observation of the former manager goes before the new one is made, so its changes no
    // longer trigger announcements here.
    m_undoObservation.reset();
    if (m_undoManager) {
        m_undoObservation = NotificationCenter::defaultCenter().addObserver(
            UndoManager::didChangeNotification, m_undoManager.get(), [this](const Notification&) {
                // Level 0 means that no undo group is open. Changes made inside a group wait, so
                // observers get them together rather than one nested step at a time.
                if (m_undoManager->groupingLevel() == 0)
                    processPendingChanges();
            });
    }
}

std::size_t ObjectContext::registeredCount(const EntityDescription& entity) const
{
    // Counts objects in memory, not rows: unsaved inserts are included, and so are stored objects
    // that are deleted but not yet saved.
    return m_registry[entity.index()].size();
}

// ---- registry ------------------------------------------------------------------------------

void ObjectContext::registerObject(const std::shared_ptr<ManagedObject>& object)
{
    // The object gets its way back to the context together with the current m_alive token. reset()
    // replaces that token, so an object registered earlier no longer holds the current one.
    object->m_context = this;
    object->m_contextAlive = m_alive;
    ObjectChanges::note();
    object->m_registered = true;
    // An entry under the same id is overwritten, so callers that create an object look it up with
    // registered() first, or else two objects would stand for one row.
    m_registry[object->entity().index()][object->rowId()] = object;
}

// Leaves m_context in place on purpose of undo: an undo step holding a deleted object still finds
// the context through it and can call undelete(). The caller needs a reference of its own, since
// the registry's may be the last.
void ObjectContext::unregister(ManagedObject& object)
{
    if (!object.m_registered)
        return;
    object.m_registered = false;
    if (object.entity().index() < int(m_registry.size()))
        m_registry[object.entity().index()].erase(object.rowId());
}

void ObjectContext::detach(ManagedObject& object)
{
    // The object is told before anything is taken from it. The index -1 is used where all
    // relationships are emptied; fault() passes the index of the single one.
    object.willTurnIntoFault(-1, false);
    unregister(object);
    object.m_context = nullptr;
    object.m_contextAlive.reset();
    ObjectChanges::note();
    // The to-many lists hold strong references, so two objects that list each other would keep
    // each other alive if the lists were not emptied here. The to-one ids stay as they were.
    for (auto& relation : object.m_relations) {
        relation.one.reset();
        relation.many.clear();
        relation.members.clear();
        relation.loaded = false;
    }
}

// Returns deleted objects too, as long as their deletion is unsaved. Callers that must not hand
// those out check m_deleted themselves.
std::shared_ptr<ManagedObject> ObjectContext::registered(
    const EntityDescription& entity, qint64 id) const
{
    const auto& map = m_registry[entity.index()];
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

// Turns a row into a registered object. To-one ends get just their ids, and the targets are not
// read here. The caller must know that the id is not registered yet.
std::shared_ptr<ManagedObject> ObjectContext::materialize(const EntityDescription& entity,
    const std::vector<QVariant>& values, const std::vector<qint64>& oneIds, qint64 id)
{
    auto object = entity.makeObject();
    object->m_rowId = id;
    object->m_values = values;
    for (std::size_t r = 0; r < oneIds.size(); ++r)
        object->m_relations[r].oneId = oneIds[r];
    object->m_stored = true;
    registerObject(object);
    return object;
}

// Takes the parent's values as they are in memory, unsaved changes included. To-many sides are not
// copied; loadRelation() asks the parent for them when they are first read. The copy counts as
// stored, which in a child means that the parent has it.
std::shared_ptr<ManagedObject> ObjectContext::copyFromParent(const ManagedObject& parentObject)
{
    std::vector<qint64> oneIds(parentObject.m_relations.size());
    for (std::size_t r = 0; r < oneIds.size(); ++r)
        oneIds[r] = parentObject.m_relations[r].oneId;
    return materialize(parentObject.entity(), parentObject.m_values, oneIds, parentObject.rowId());
}

std::shared_ptr<ManagedObject> ObjectContext::objectWithID(
    const EntityDescription& entity, qint64 rowId)
{
    // A registered object wins over the store, as it may hold unsaved changes. One marked deleted
    // gives null at once; falling through would bring it back from the row that is still there
    // until the save.
    if (auto object = registered(entity, rowId))
        return object->m_deleted ? nullptr : object;
    if (rowId <= 0)
        return nullptr;
    // The parent may ask its own parent in turn, and each context on the way registers an object
    // of its own for the row.
    if (m_parent) {
        auto parentObject = m_parent->objectWithID(entity, rowId);
        return parentObject ? copyFromParent(*parentObject) : nullptr;
    }
    StoreResult error;
    auto row = m_store->row(entity, rowId, &error);
    // A StoreResult tests true on success, so this branch is the failed read. A failed read and a
    // missing row both give null to the caller, and the log tells them apart.
    if (!error)
        logMessage(QStringLiteral("Cannot read a row of ") + entity.name() + QStringLiteral(": ")
            + error.message);
    if (!row)
        return nullptr;
    return materialize(entity, row->values, row->oneIds, row->id);
}

// The result has the form prefix, store identifier, entity name, then p and the row id. For entity
// Session and row 42 it ends in /Session/p42.
QString ObjectContext::uriFor(const ManagedObject& object) const
{
    return uriScheme + m_store->identifier() + QLatin1Char('/') + object.entity().name()
        + QStringLiteral("/p") + QString::number(object.rowId());
}

std::shared_ptr<ManagedObject> ObjectContext::objectForURI(const QString& uri)
{
    if (!uri.startsWith(uriScheme))
        return nullptr;
    const QStringList parts = uri.mid(uriScheme.size()).split(QLatin1Char('/'));
    // A URI of another store is turned away here, since its row ids would name unrelated rows in
    // this one.
    if (parts.size() != 3 || parts[0] != m_store->identifier()
        || !parts[2].startsWith(QLatin1Char('p')))
        return nullptr;
    const EntityDescription* entity = m_model->entity(parts[1]);
    if (!entity)
        return nullptr;
    const QString digits = parts[2].mid(1);
    bool ok = false;
    const qint64 id = digits.toLongLong(&ok);
    // The number is written back and compared so that each row has a single accepted spelling:
    // "p7" passes, while "p007" and "p+7" parse to 7 but do not match "7".
    if (!ok || id <= 0 || QString::number(id) != digits)
        return nullptr;
    return objectWithID(*entity, id);
}

// ---- inserting and deleting ------------------------------------------------------------------

std::shared_ptr<ManagedObject> ObjectContext::insertObject(const QString& entityName)
{
    const EntityDescription* entity = m_model->entity(entityName);
    return entity ? insertObject(*entity) : nullptr;
}

std::shared_ptr<ManagedObject> ObjectContext::insertObject(const EntityDescription& entity)
{
    // The id is drawn at insertion and not at the save, so relationships and URIs can refer to the
    // object straight away and need no rewriting later.
    return insertWithID(entity, m_store->allocateRowId(entity));
}

std::shared_ptr<ManagedObject> ObjectContext::insertWithID(
    const EntityDescription& entity, qint64 id)
{
    auto object = entity.makeObject();
    object->m_rowId = id;
    for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
        const auto& a = entity.attributes()[i];
        // A default that cannot be coerced to the attribute's type leaves the value null instead
        // of failing the insert.
        if (a.defaultValue.isValid())
            object->m_values[i] = coerceAttributeValue(a.type, a.defaultValue).value_or(QVariant());
    }
    // A new object has no row to read relationships from, so its empty lists already count as
    // complete.
    for (auto& relation : object->m_relations)
        relation.loaded = true;
    object->m_inserted = true;
    registerObject(object);
    // The first set decides what is saved and lasts until then; the pending one decides what is
    // announced and is emptied with each announcement. An object can be in one without the other.
    m_inserted.insert(object);
    m_pendingInserted.insert(object);
    announceAtEndOfTurn();
    // The step holds the object strongly and asks it for its context when it runs, as by then a
    // save may have moved the object into the parent.
    registerUndo([object] {
        if (ObjectContext* c = object->context())
            c->deleteObject(object);
    });
    return object;
}

void ObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object)
{
    // Deleting twice, or through a context that does not own the object, does nothing. Cascades
    // rely on this, as the same member may be reached by more than one path.
    if (!object || object->m_deleted || !object->m_registered || object->context() != this)
        return;
    const EntityDescription& entity = object->entity();
    const auto& relationships = entity.relationships();

    // Cascades run first, while the relationships are still whole. After them, the next loop takes
    // the object out of whatever it is still related to.
    for (int r = 0; r < int(relationships.size()); ++r) {
        if (relationships[r].toMany && relationships[r].deleteRule == DeleteRule::Cascade) {
            // The list is copied because deleting a member takes it out of this very relationship,
            // which would otherwise change the list under the loop.
            const ObjectList members = object->relatedObjects(r);
            for (const auto& member : members)
                deleteObject(member);
        }
    }
    for (int r = 0; r < int(relationships.size()); ++r) {
        if (!relationships[r].toMany) {
            // The id is tested rather than the pointer, so an end whose target has not been read
            // yet is cleared as well.
            if (object->m_relations[r].oneId != 0)
                setToOne(*object, r, nullptr);
        } else {
            const ObjectList members = object->relatedObjects(r);
            for (const auto& member : members)
                removeFromMany(*object, r, member);
        }
    }
    // To-many relationships without an inverse that point at this entity.
    for (const auto& other : m_model->entities()) {
        // Just the registered holders that have the object in memory are touched. A holder whose
        // side is not loaded needs no work here, as loadRelation() leaves deleted objects out.
        for (int r = 0; r < int(other->relationships().size()); ++r) {
            const auto& rel = other->relationships()[r];
            if (!rel.toMany || !rel.inverse.isEmpty() || other->destination(r) != &entity)
                continue;
            // Holders are gathered before any is changed: removeFromMany() can load owners, which
            // adds entries to the registry and could invalidate the iteration.
            std::vector<std::shared_ptr<ManagedObject>> holders;
            for (const auto& [id, holder] : m_registry[other->index()]) {
                if (holder->m_relations[r].members.count(object.get()))
                    holders.push_back(holder);
            }
            for (const auto& holder : holders)
                removeFromMany(*holder, r, object);
        }
    }

    object->m_deleted = true;
    ObjectChanges::note();
    // An object that was never saved leaves no trace for the store: it drops out of m_inserted and
    // the registry and does not enter m_deleted.
    if (object->m_inserted) {
        object->m_inserted = false;
        m_inserted.erase(object.get());
        unregister(*object);
        m_pendingUpdated.erase(object.get());
        // If its insertion has not been announced yet, insertion and deletion cancel out and
        // observers hear of neither. Otherwise they know the object and must be told that it went.
        if (!m_pendingInserted.erase(object.get()))
            m_pendingDeleted.insert(object);
    } else {
        // The object leaves the update set, but its m_updated flag and its snapshot stay.
        // undelete() uses the flag to put it back, and rollback() uses the snapshot.
        m_updated.erase(object.get());
        m_deleted.insert(object);
        m_pendingUpdated.erase(object.get());
        m_pendingDeleted.insert(object);
    }
    announceAtEndOfTurn();
    // Registered after the steps that restore the links, so when the steps are replayed last
    // first, the object is back before it is related again.
    registerUndo([object] {
        if (ObjectContext* c = object->context())
            c->undelete(object);
    });
}

void ObjectContext::undelete(const std::shared_ptr<ManagedObject>& object)
{
    if (!object->m_deleted || object->context() != this)
        return;
    object->m_deleted = false;
    ObjectChanges::note();
    // Both flags hold just until the deletion is saved, as committed() clears them. They tell
    // whether bringing the object back means dropping a planned delete or planning a new insert.
    if (object->m_stored && object->m_registered) {
        // Deleted but not yet saved: the row is still there.
        m_deleted.erase(object.get());
        if (object->m_updated)
            m_updated.insert(object);
        // A deletion nobody has heard of is simply taken back. One already announced is followed
        // by an insertion, as observers have dropped the object.
        if (!m_pendingDeleted.erase(object.get()))
            m_pendingInserted.insert(object);
    } else {
        // The row is gone (or never was): the same object goes in again under its old id.
        object->m_stored = false;
        object->m_updated = false;
        object->m_rowDirty = false;
        object->m_committed.reset();
        object->m_inserted = true;
        // With no row behind the object there is nothing to load, so the lists count as complete
        // and are filled again by the undo steps of the links.
        for (auto& relation : object->m_relations)
            relation.loaded = true;
        registerObject(object);
        m_inserted.insert(object);
        m_pendingDeleted.erase(object.get());
        m_pendingInserted.insert(object);
    }
    announceAtEndOfTurn();
    // Undoing this is a deletion, which in turn registers undelete(), so undo and redo can
    // alternate on the same object.
    registerUndo([object] {
        if (ObjectContext* c = object->context())
            c->deleteObject(object);
    });
}

// ---- change tracking -------------------------------------------------------------------------

void ObjectContext::registerUndo(std::function<void()> action)
{
    // Without a manager, or with registration switched off, the action is dropped and the change
    // stays without an undo step.
    if (m_undoManager && m_undoManager->isUndoRegistrationEnabled())
        m_undoManager->registerUndo(std::move(action));
}

// Must run before the change itself, because the snapshot is taken from the values as they are
// now. The flag row says that a column of the object's own row changes; a changed to-many side
// passes false.
void ObjectContext::willChange(ManagedObject& object, bool row)
{
    if (!object.m_registered || object.m_deleted)
        return;
    // From its first change on, the store no longer holds what the object holds: the to-many
    // sides that hold it load now, while they can still find it where it was stored.
    if (!m_parent && object.m_stored && !object.m_updated)
        loadOwners(object);
    const auto self = object.shared_from_this();
    if (object.m_inserted) {
        // While the insertion is still unannounced, observers will see the object with its latest
        // values in the inserted list, so listing it as updated too would be redundant.
        if (!m_pendingInserted.contains(&object))
            m_pendingUpdated.insert(self);
        announceAtEndOfTurn();
        return;
    }
    // Just the first change since the last save takes a snapshot. If later ones did too,
    // rollback() would return to a half-edited state.
    if (!object.m_updated) {
        auto snapshot = std::make_unique<ManagedObject::Snapshot>();
        snapshot->values = object.m_values;
        // Ids are enough for the to-one ends, and to-many sides are left out, since rollback()
        // empties them to be read again.
        for (const auto& relation : object.m_relations)
            snapshot->oneIds.push_back(relation.oneId);
        object.m_committed = std::move(snapshot);
        object.m_updated = true;
        m_updated.insert(self);
    }
    // Without this flag saveToStore() does not rewrite the row, which spares a write for an object
    // that merely gained or lost members.
    if (row)
        object.m_rowDirty = true;
    if (!m_pendingInserted.contains(&object))
        m_pendingUpdated.insert(self);
    announceAtEndOfTurn();
}

void ObjectContext::announceAtEndOfTurn()
{
    if (m_announcementPosted)
        return;
    m_announcementPosted = true;
    // Changes made in one turn are announced together once the turn's work is done, so
    // observers hear of every change even when no save or undo step follows.
    RunLoop::main().post([lifetime = std::weak_ptr<int>(m_lifetime), this] {
        // The context may be destroyed before the turn ends. The token is m_lifetime and not
        // m_alive because reset() replaces the latter: the task would then stop early, leave the
        // posted flag set, and no later turn would announce anything.
        if (lifetime.expired())
            return;
        // Cleared before observers run, so a change made by one of them posts a new announcement.
        m_announcementPosted = false;
        processPendingChanges();
    });
}

// The list keeps the order and owns the members; the set answers membership quickly. Both must
// hold the same objects, so a member the set already has is not listed again.
void ObjectContext::addMember(
    ManagedObject& owner, int relationship, const std::shared_ptr<ManagedObject>& member)
{
    auto& slot = owner.m_relations[relationship];
    if (slot.members.insert(member.get()).second)
        slot.many.push_back(member);
}

void ObjectContext::removeMember(
    ManagedObject& owner, int relationship, const ManagedObject* member)
{
    auto& slot = owner.m_relations[relationship];
    // The set is asked first, so the search through the list is made just for real members.
    // Removing an absent one is harmless.
    if (!slot.members.erase(member))
        return;
    auto it = std::find_if(
        slot.many.begin(), slot.many.end(), [member](const auto& m) { return m.get() == member; });
    if (it != slot.many.end())
        slot.many.erase(it);
}

// Keeps both ends in step. Moving object 7 from owner 3 to owner 5 takes it out of the list of 3,
// turns its oneId from 3 into 5, adds it to the list of 5 and registers a step that points it back
// at 3.
void ObjectContext::setToOne(
    ManagedObject& object, int relationship, const std::shared_ptr<ManagedObject>& target)
{
    const EntityDescription* destination = object.entity().destination(relationship);
    if (target && (target->context() != this || &target->entity() != destination))
        fatal(QStringLiteral("cannot relate an object of another context or entity"));
    auto& slot = object.m_relations[relationship];
    const std::shared_ptr<ManagedObject> old = object.relatedObject(relationship);
    // Null on both sides is not enough to stop: oneId may still name a row that could not be
    // found, and setting null must clear that id.
    if (old == target && (target || slot.oneId == 0))
        return;
    const int inverse = object.entity().inverseIndex(relationship);
    const bool inverseToMany = inverse >= 0 && destination->relationships()[inverse].toMany;
    // Load the new owner's side first, so the load cannot see a half-made change.
    if (target && inverseToMany && !target->m_relations[inverse].loaded)
        loadRelation(*target, inverse);

    willChange(object, true);
    if (old && inverse >= 0) {
        // When the other end is a to-one, its own column changes too and its row has to be
        // written. When it is a to-many, the column lies in this object's row alone.
        willChange(*old, !inverseToMany);
        if (inverseToMany) {
            removeMember(*old, inverse, &object);
        } else {
            old->m_relations[inverse].one.reset();
            old->m_relations[inverse].oneId = 0;
        }
    }
    slot.one = target;
    slot.oneId = target ? target->rowId() : 0;
    if (target && inverse >= 0) {
        willChange(*target, !inverseToMany);
        if (inverseToMany) {
            addMember(*target, inverse, object.shared_from_this());
        } else {
            target->m_relations[inverse].one = object.weak_from_this();
            target->m_relations[inverse].oneId = object.rowId();
        }
    }
    registerUndo([self = object.shared_from_this(), relationship, old] {
        self->setRelatedObject(relationship, old);
    });
}

// The target must not be null. It must also be of this context and of exactly the destination
// entity, or the program stops.
void ObjectContext::addToMany(
    ManagedObject& object, int relationship, const std::shared_ptr<ManagedObject>& target)
{
    const EntityDescription* destination = object.entity().destination(relationship);
    if (target->context() != this || &target->entity() != destination)
        fatal(QStringLiteral("cannot relate an object of another context or entity"));
    const int inverse = object.entity().inverseIndex(relationship);
    if (inverse >= 0 && !destination->relationships()[inverse].toMany) {
        // With a to-one inverse the relationship is stored in the target's row, so setToOne() does
        // the whole job, including the list on this side and the undo step.
        setToOne(*target, inverse, object.shared_from_this());
        return;
    }
    // Called for its effect: it loads the side, so the test below sees stored members too and does
    // not add one a second time.
    object.relatedObjects(relationship);
    if (object.m_relations[relationship].members.count(target.get()))
        return;
    // The far side is loaded before the change as well; otherwise a later load would read links
    // that do not yet include this one.
    if (inverse >= 0)
        target->relatedObjects(inverse);
    willChange(object, false);
    addMember(object, relationship, target);
    if (ownsLinks(relationshipOf(object, relationship)))
        object.m_linksDirty = true;
    if (inverse >= 0) {
        willChange(*target, false);
        addMember(*target, inverse, object.shared_from_this());
        if (ownsLinks(destination->relationships()[inverse]))
            target->m_linksDirty = true;
    }
    registerUndo([self = object.shared_from_this(), relationship, target] {
        self->removeRelatedObject(relationship, target);
    });
}

void ObjectContext::removeFromMany(
    ManagedObject& object, int relationship, const std::shared_ptr<ManagedObject>& target)
{
    const EntityDescription* destination = object.entity().destination(relationship);
    const int inverse = object.entity().inverseIndex(relationship);
    if (inverse >= 0 && !destination->relationships()[inverse].toMany) {
        // The target may have moved to another owner meanwhile. Clearing it unasked would then
        // take it away from that owner.
        if (target->relatedRowId(inverse) == object.rowId())
            setToOne(*target, inverse, nullptr);
        return;
    }
    object.relatedObjects(relationship);
    if (!object.m_relations[relationship].members.count(target.get()))
        return;
    // A link is not a column, so the row stays as it is; m_linksDirty below is what gets the links
    // written.
    willChange(object, false);
    removeMember(object, relationship, target.get());
    if (ownsLinks(relationshipOf(object, relationship)))
        object.m_linksDirty = true;
    if (inverse >= 0) {
        willChange(*target, false);
        removeMember(*target, inverse, &object);
        if (ownsLinks(destination->relationships()[inverse]))
            target->m_linksDirty = true;
    }
    registerUndo([self = object.shared_from_this(), relationship, target] {
        self->addRelatedObject(relationship, target);
    });
}

// Goes through the to-one ends that have a target and whose inverse is to-many, and loads the
// target's list if it is not loaded yet. Once loaded, a list is kept current by addMember() and
// removeMember().
void ObjectContext::loadOwners(ManagedObject& object)
{
    const EntityDescription& entity = object.entity();
    for (int r = 0; r < int(entity.relationships().size()); ++r) {
        if (entity.relationships()[r].toMany || object.m_relations[r].oneId == 0)
            continue;
        const int inverse = entity.inverseIndex(r);
        if (inverse < 0 || !entity.destination(r)->relationships()[inverse].toMany)
            continue;
        const auto owner = object.relatedObject(r);
        if (owner && !owner->m_relations[inverse].loaded)
            loadRelation(*owner, inverse);
    }
}

void ObjectContext::loadRelation(const ManagedObject& object, int relationship)
{
    auto& slot = object.m_relations[relationship];
    if (slot.loaded)
        return;
    // Set before reading and taken back at the end if the query fails, so a failed read is tried
    // again at the next access, while an empty result counts as final.
    slot.loaded = true;
    if (!object.m_stored)
        return;
    auto& owner = const_cast<ManagedObject&>(object);
    const EntityDescription* destination = object.entity().destination(relationship);
    const int inverse = object.entity().inverseIndex(relationship);
    const bool inverseToOne = inverse >= 0 && !destination->relationships()[inverse].toMany;
    // Filters what the store reports. Say row 7 is stored with owner 3 but points to 5 in memory:
    // loading owner 3 finds the row, sees oneId 5 and leaves it out.
    auto accept = [&](const std::shared_ptr<ManagedObject>& member) {
        if (!member || member->m_deleted)
            return;
        // The member's side in memory decides: it may have moved since it was saved.
        if (inverseToOne && member->m_relations[inverse].oneId != object.rowId())
            return;
        addMember(owner, relationship, member);
    };

    // A child takes the parent's list and swaps each member for its own object of the same id. A
    // member deleted in the child comes back as null and is left out.
    if (m_parent) {
        auto parentObject = m_parent->objectWithID(object.entity(), object.rowId());
        if (!parentObject)
            return;
        const ObjectList members = parentObject->relatedObjects(relationship);
        for (const auto& member : members)
            accept(objectWithID(*destination, member->rowId()));
        return;
    }

    StoreResult error;
    if (inverseToOne) {
        const QString column = destination->relationships()[inverse].name;
        const auto rows = m_store->rows(*destination, quoted(column) + QStringLiteral(" = ?"),
            { QVariant::fromValue(object.rowId()) }, &error);
        for (const auto& row : rows) {
            // An object already in memory is used in place of the row, so its unsaved values
            // survive.
            auto member = registered(*destination, row.id);
            if (!member)
                member = materialize(*destination, row.values, row.oneIds, row.id);
            accept(member);
        }
    } else if (!relationshipOf(object, relationship).linkTable.isEmpty()) {
        const auto ids = m_store->links(object.entity(), relationship, object.rowId(), &error);
        for (qint64 id : ids)
            accept(objectWithID(*destination, id));
    }
    if (!error) {
        logMessage(QStringLiteral("Cannot read the relationship ")
            + relationshipOf(object, relationship).name + QStringLiteral(": ") + error.message);
        slot.loaded = false;
    }
}

// ---- releasing -------------------------------------------------------------------------------

bool ObjectContext::canFault(const ManagedObject& owner, int relationship) const
{
    // A list may be dropped just when it can be rebuilt from the store. Any unsaved or unannounced
    // change of the owner or a member rules that out, because the query would give back the stored
    // state instead.
    const auto& slot = owner.m_relations[relationship];
    if (!relationshipOf(owner, relationship).toMany || !slot.loaded || !owner.m_stored
        || owner.hasChanges() || owner.m_linksDirty || m_pendingUpdated.contains(&owner))
        return false;
    for (const auto& member : slot.many) {
        if (!member->m_stored || member->hasChanges() || m_pendingInserted.contains(member.get())
            || m_pendingUpdated.contains(member.get()) || m_pendingDeleted.contains(member.get()))
            return false;
    }
    return true;
}

void ObjectContext::fault(ManagedObject& owner, int relationship)
{
    // The owner is told while the members are still in place, before the list is emptied.
    owner.willTurnIntoFault(relationship, true);
    auto& slot = owner.m_relations[relationship];
    slot.many = {};
    slot.members = {};
    slot.loaded = false;
}

// The argument must be the registry's own entry by reference, because a copy would raise the count
// to 2. Erasing that entry is left to the caller, which holds the iterator.
bool ObjectContext::forgetIfUnused(const std::shared_ptr<ManagedObject>& object)
{
    // The registry's own reference is the only one.
    if (object.use_count() != 1 || !object->m_stored || object->hasChanges())
        return false;
    // A list that is still filled here is one that canFault() refused to drop, so its owner stays
    // in memory with it.
    for (const auto& relation : object->m_relations) {
        if (relation.loaded && !relation.many.empty())
            return false;
    }
    object->m_registered = false;
    object->m_context = nullptr;
    object->m_contextAlive.reset();
    ObjectChanges::note();
    return true;
}

std::size_t ObjectContext::releaseUnused()
{
    // A child's objects are not released; the call reports 0.
    if (m_parent)
        return 0;
    // All lists are dropped before any object is looked at, since lists own their members. An
    // object held by the registry and one list has a count of 2 and falls to 1 just after this
    // pass.
    for (auto& map : m_registry) {
        for (auto& [id, owner] : map) {
            for (int r = 0; r < int(owner->m_relations.size()); ++r) {
                if (canFault(*owner, r))
                    fault(*owner, r);
            }
        }
    }
    std::size_t forgotten = 0;
    for (auto& map : m_registry) {
        for (auto it = map.begin(); it != map.end();) {
            if (forgetIfUnused(it->second)) {
                it = map.erase(it);
                ++forgotten;
            } else {
                ++it;
            }
        }
    }
    return forgotten;
}

bool ObjectContext::releaseRelationship(ManagedObject& owner, int relationship)
{
    if (m_parent || owner.context() != this || !canFault(owner, relationship))
        return false;
    const EntityDescription& entity = *owner.entity().destination(relationship);
    // Ids are kept instead of pointers, because a held pointer would itself count as a use and
    // forgetIfUnused() would refuse every member.
    std::vector<qint64> ids;
    ids.reserve(owner.m_relations[relationship].many.size());
    for (const auto& member : owner.m_relations[relationship].many)
        ids.push_back(member->rowId());
    fault(owner, relationship);
    auto& map = m_registry[entity.index()];
    for (qint64 id : ids) {
        auto it = map.find(id);
        if (it != map.end() && forgetIfUnused(it->second))
            map.erase(it);
    }
    return true;
}

// ---- fetching --------------------------------------------------------------------------------

ObjectContext::ObjectList ObjectContext::fetch(const FetchRequest& request, StoreResult* error)
{
    ObjectList out;
    const EntityDescription* entity = m_model->entity(request.entityName);
    if (!entity) {
        if (error)
            *error = StoreResult::failure(QStringLiteral("Unknown entity ") + request.entityName);
        return out;
    }
    // Prefilters may overlap, and a changed object may come both from the store and from the sets
    // below. Each object is taken once, at its first place.
    std::unordered_set<const ManagedObject*> seen;
    auto take = [&](const std::shared_ptr<ManagedObject>& object) {
        if (object && !object->m_deleted && seen.insert(object.get()).second)
            out.push_back(object);
    };
    StoreResult failure;
    if (m_parent) {
        FetchRequest unsorted = request;
        // The parent need not sort, since the child's own values may differ and the order is made
        // below anyway.
        unsorted.lessThan = nullptr;
        for (const auto& parentObject : m_parent->fetch(unsorted, &failure)) {
            auto object = registered(*entity, parentObject->rowId());
            // The child's version is preferred if it has one; otherwise the parent's object is
            // copied in.
            take(object ? object : copyFromParent(*parentObject));
        }
    } else {
        // The results of the filters are joined, so a row matching any of them is a candidate.
        // Without filters, one empty filter reads the whole entity.
        std::vector<FetchRequest::Prefilter> filters = request.prefilters;
        if (filters.empty())
            filters.push_back({});
        for (const auto& filter : filters) {
            const auto rows = m_store->rows(*entity, filter.where, filter.arguments, &failure);
            // Stops at the first failure. What earlier filters found stays in the result, so a
            // caller that needs a complete one must look at error.
            if (!failure)
                break;
            for (const auto& row : rows) {
                auto object = registered(*entity, row.id);
                take(object ? object : materialize(*entity, row.values, row.oneIds, row.id));
            }
        }
    }
    // Unsaved inserts have no row, and a changed object may match now although its stored row did
    // not. Both are added as candidates before the predicate decides.
    for (const auto& object : m_inserted) {
        if (&object->entity() == entity)
            take(object);
    }
    for (const auto& object : m_updated) {
        if (&object->entity() == entity)
            take(object);
    }
    // Judges the values in memory. This also drops objects whose stored row matched a prefilter
    // but which have changed since.
    if (request.predicate)
        std::erase_if(out, [&](const auto& object) { return !request.predicate(*object); });
    if (request.lessThan) {
        std::stable_sort(out.begin(), out.end(),
            [&](const auto& a, const auto& b) { return request.lessThan(*a, *b); });
    }
    if (error)
        *error = failure;
    return out;
}

// ---- saving and discarding ---------------------------------------------------------------------

bool ObjectContext::hasChanges() const
{
    return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty();
}

void ObjectContext::processPendingChanges()
{
    if (m_pendingInserted.empty() && m_pendingUpdated.empty() && m_pendingDeleted.empty())
        return;
    // The pending sets are taken before the observers run, so what an observer changes is gathered
    // for the next announcement and not lost.
    NotificationCenter::defaultCenter().post(objectsDidChangeNotification, this,
        changedSets(m_pendingInserted.take(), m_pendingUpdated.take(), m_pendingDeleted.take()));
}

StoreResult ObjectContext::save()
{
    // Observers hear of the changes before they hear that these were saved. It comes before the
    // test because an observer may change something too.
    processPendingChanges();
    if (!hasChanges())
        return StoreResult::success();
    // A child's save moves its inserts into the parent: what it saved is read before.
    Committed saved;
    if (m_parent)
        saved = { m_inserted.items(), m_updated.items(), m_deleted.items() };
    StoreResult result = m_parent ? saveToParent() : saveToStore();
    if (!result) {
        // Whoever saved, the failure is heard where it is reported (the save status).
        NotificationCenter::defaultCenter().post(
            didFailSaveNotification, this, { { errorKey, result.message } });
        return result;
    }
    // Clears the flags and sets for both kinds of save. For a child the result is not used for the
    // announcement, as objects moved to the parent have already left m_inserted.
    Committed taken = committed();
    if (!m_parent)
        saved = std::move(taken);
    for (const auto& object : saved.deleted) {
        const std::size_t at = static_cast<std::size_t>(object->entity().index());
        // The counters grow as needed, so an entity without a saved deletion may have no slot;
        // deletedBySaves() then answers 0.
        if (m_deletedBySaves.size() <= at)
            m_deletedBySaves.resize(at + 1, 0);
        ++m_deletedBySaves[at];
    }
    NotificationCenter::defaultCenter().post(didSaveNotification, this,
        changedSets(std::move(saved.inserted), std::move(saved.updated), std::move(saved.deleted)));
    return result;
}

std::size_t ObjectContext::deletedBySaves(const EntityDescription& entity) const
{
    const std::size_t at = static_cast<std::size_t>(entity.index());
    return at < m_deletedBySaves.size() ? m_deletedBySaves[at] : 0;
}

StoreResult ObjectContext::saveToStore()
{
    PersistentStore::Changes changes;
    changes.inserted.reserve(m_inserted.size());
    for (const auto& object : m_inserted)
        changes.inserted.push_back(object.get());
    // A changed object can go into both lists or neither. An owner whose members are stored in
    // their own to-one columns needs no write, because the members' rows carry the change.
    for (const auto& object : m_updated) {
        if (object->m_rowDirty)
            changes.updated.push_back(object.get());
        if (object->m_linksDirty)
            changes.relinked.push_back(object.get());
    }
    for (const auto& object : m_deleted)
        changes.deleted.push_back(object.get());
    StoreResult result = m_store->write(changes);
    if (!result)
        return StoreResult::failure(QStringLiteral("The changes could not be saved to %1: %2")
                                        .arg(m_store->path(), result.message));
    return result;
}

StoreResult ObjectContext::saveToParent()
{
    // Works in an order that matters: new objects move first, so that updates can refer to them by
    // id; then changes are copied, deletions follow, and leftover references to this context's
    // copies are replaced last.
    ObjectContext& parent = *m_parent;
    // An object made here moves into the parent as it is, rather than as a copy: an import of
    // a hundred thousand sessions is not held twice.
    ObjectList moved;
    for (const auto& child : m_inserted) {
        if (!parent.registered(child->entity(), child->rowId()))
            moved.push_back(child);
    }
    // Usually every one of them moves.
    const bool allMove = moved.size() == m_inserted.size();
    // Emptying the set at once spares an erase per object. This is also why save() notes the
    // inserted objects beforehand.
    if (allMove)
        m_inserted.clear();
    parent.m_inserted.reserve(parent.m_inserted.size() + moved.size());
    parent.m_pendingInserted.reserve(parent.m_pendingInserted.size() + moved.size());
    for (const auto& object : moved) {
        if (!allMove)
            m_inserted.erase(object.get());
        m_pendingInserted.erase(object.get());
        // Must come before registerObject(), which sets the registered flag and the new context;
        // afterwards it would clear the flag again. The object's m_inserted flag stays set, so the
        // parent treats it as an unsaved insert.
        unregister(*object);
        parent.registerObject(object);
        parent.m_inserted.insert(object);
        parent.m_pendingInserted.insert(object);
        parent.registerUndo([object] {
            if (ObjectContext* c = object->context())
                c->deleteObject(object);
        });
    }
    // Their to-one ends that are this context's copies of the parent's objects become the
    // parent's objects, which then list them on their to-many sides.
    for (const auto& object : moved) {
        const auto& entity = object->entity();
        for (int r = 0; r < int(entity.relationships().size()); ++r) {
            if (entity.relationships()[r].toMany)
                continue;
            auto& slot = object->m_relations[r];
            const auto current = slot.one.lock();
            // An end pointing to another moved object is right already. This holds because all
            // moves are finished before this loop starts.
            if (current && current->m_context == &parent)
                continue;
            const qint64 id = slot.oneId;
            // The end is emptied before it is set again. With the id left in place, the new target
            // would look like the old one, setToOne() would stop early, and the target's list
            // would miss the object.
            slot.one.reset();
            slot.oneId = 0;
            if (id)
                object->setRelatedObject(r, parent.objectWithID(*entity.destination(r), id));
        }
    }
    // Replays a child's object onto the parent's through the setters, so the parent tracks the
    // changes as its own. If the parent no longer has the object, the child's version is dropped.
    auto copyInto = [&](const ManagedObject& child) {
        auto target = parent.objectWithID(child.entity(), child.rowId());
        if (!target)
            return;
        const auto& entity = child.entity();
        for (int i = 0; i < int(entity.attributes().size()); ++i)
            target->setPrimitiveValue(i, child.m_values[i]);
        for (int r = 0; r < int(entity.relationships().size()); ++r) {
            const auto& rel = entity.relationships()[r];
            if (!rel.toMany) {
                const qint64 id = child.m_relations[r].oneId;
                // The child's target belongs to the child, and relating objects across contexts is
                // fatal, so the parent's object with the same id is used.
                target->setRelatedObject(
                    r, id ? parent.objectWithID(*entity.destination(r), id) : nullptr);
            } else if (ownsLinks(rel) && child.m_relations[r].loaded && child.m_linksDirty) {
                // Just the difference is applied. With {1, 2, 4} wanted and {2, 3} present, 2
                // stays and is struck off, 3 is removed, and the remaining 1 and 4 are added.
                std::unordered_set<qint64> wanted;
                for (const auto& member : child.m_relations[r].many)
                    wanted.insert(member->rowId());
                const ObjectList current = target->relatedObjects(r);
                for (const auto& member : current) {
                    if (!wanted.erase(member->rowId()))
                        target->removeRelatedObject(r, member);
                }
                for (qint64 id : wanted) {
                    if (auto member = parent.objectWithID(*entity.destination(r), id))
                        target->addRelatedObject(r, member);
                }
            }
        }
    };
    for (const auto& child : m_inserted)
        copyInto(*child);
    for (const auto& child : m_updated)
        copyInto(*child);
    // Deletion goes through the parent's own deleteObject(), so its rules and its undo steps apply
    // there as well.
    for (const auto& child : m_deleted) {
        if (auto target = parent.objectWithID(child->entity(), child->rowId()))
            parent.deleteObject(target);
    }
    // The moved objects' to-many sides may still list this context's copies of the parent's
    // objects: an end with an inverse to-one got the parent's object from copyInto above; a
    // link of its own is made again to the parent's object.
    for (const auto& object : moved) {
        const auto& entity = object->entity();
        for (int r = 0; r < int(entity.relationships().size()); ++r) {
            const auto& rel = entity.relationships()[r];
            if (!rel.toMany)
                continue;
            // Gathered first, since removeMember() shortens the list that is being read.
            ObjectList stale;
            for (const auto& member : object->m_relations[r].many) {
                if (member->m_context != &parent)
                    stale.push_back(member);
            }
            for (const auto& member : stale) {
                // Taken out directly, without a change notice or undo step, because the copy is
                // being replaced and the relationship itself stays.
                removeMember(*object, r, member.get());
                if (!ownsLinks(rel))
                    continue;
                if (auto own = parent.objectWithID(member->entity(), member->rowId()))
                    object->addRelatedObject(r, own);
            }
        }
    }
    return StoreResult::success();
}

// Called after a successful save to make the present state the new baseline. The snapshots go, so
// a later rollback() cannot reach behind this save.
ObjectContext::Committed ObjectContext::committed()
{
    Committed taken { m_inserted.take(), m_updated.take(), m_deleted.take() };
    for (const auto& object : taken.inserted) {
        object->m_inserted = false;
        object->m_stored = true;
        object->m_linksDirty = false;
    }
    for (const auto& object : taken.updated) {
        object->m_updated = false;
        object->m_rowDirty = false;
        object->m_linksDirty = false;
        object->m_committed.reset();
    }
    for (const auto& object : taken.deleted) {
        // The object leaves the registry but keeps m_deleted and its context. With m_stored false,
        // a later undelete() inserts it anew under the same id.
        unregister(*object);
        object->m_stored = false;
        object->m_updated = false;
        object->m_rowDirty = false;
        object->m_linksDirty = false;
        object->m_committed.reset();
    }
    return taken;
}

void ObjectContext::rollback()
{
    // The lists taken here keep the objects alive through the work below and serve as the
    // announcement at the end.
    ObjectList dropped = m_inserted.take();
    ObjectList restored = m_deleted.take();
    ObjectList reverted = m_updated.take();
    auto revertObject = [](ManagedObject& object) {
        object.willTurnIntoFault(-1, false);
        // An object that was deleted without having been changed has no snapshot; its values are
        // still the saved ones.
        if (object.m_committed) {
            object.m_values = object.m_committed->values;
            for (std::size_t r = 0; r < object.m_relations.size(); ++r) {
                object.m_relations[r].oneId = object.m_committed->oneIds[r];
                object.m_relations[r].one.reset();
            }
            object.m_committed.reset();
        }
        // Members may have been added or removed, so the lists are emptied and read again at the
        // next access.
        for (auto& relation : object.m_relations) {
            relation.many.clear();
            relation.members.clear();
            relation.loaded = false;
        }
        object.m_updated = false;
        object.m_deleted = false;
        object.m_rowDirty = false;
        object.m_linksDirty = false;
        ObjectChanges::note();
    };
    for (const auto& object : dropped) {
        // New objects have nothing to go back to, so they lose their context altogether, even if
        // somebody still holds them.
        object->m_inserted = false;
        detach(*object);
    }
    for (const auto& object : restored)
        revertObject(*object);
    for (const auto& object : reverted)
        revertObject(*object);
    // What was pending describes changes that no longer exist. The announcement below replaces it,
    // with restored objects as inserted and dropped ones as deleted.
    m_pendingInserted.clear();
    m_pendingUpdated.clear();
    m_pendingDeleted.clear();
    // The recorded steps would undo changes that are already gone.
    if (m_undoManager)
        m_undoManager->removeAllActions();
    NotificationCenter::defaultCenter().post(objectsDidChangeNotification, this,
        { { insertedKey, std::move(restored) }, { updatedKey, std::move(reverted) },
            { deletedKey, std::move(dropped) } });
}

void ObjectContext::reset()
{
    // The old maps are moved out so that they can be walked while detach() erases from the new,
    // empty ones. The new registry is sized at once, so the context stays usable.
    auto registry = std::move(m_registry);
    m_registry.clear();
    m_registry.resize(m_model->entities().size());
    for (auto& entity : registry) {
        for (auto& [id, object] : entity) {
            object->m_inserted = false;
            object->m_updated = false;
            object->m_committed.reset();
            detach(*object);
        }
    }
    m_inserted.clear();
    m_updated.clear();
    m_deleted.clear();
    m_pendingInserted.clear();
    m_pendingUpdated.clear();
    m_pendingDeleted.clear();
    // Objects that are gone but kept alive elsewhere must not reach this context any more.
    m_alive = std::make_shared<int>(0);
    ObjectChanges::note();
    if (m_undoManager)
        m_undoManager->removeAllActions();
    // No lists are sent: observers must let go of every object they got from this context and
    // fetch again.
    NotificationCenter::defaultCenter().post(
        objectsDidChangeNotification, this, { { invalidatedAllKey, true } });
}

void ObjectContext::refreshAllObjects()
{
    ObjectList refreshed;
    for (const auto& entity : m_model->entities()) {
        auto& map = m_registry[entity->index()];
        std::vector<std::shared_ptr<ManagedObject>> clean;
        for (const auto& [id, object] : map) {
            // Objects with unsaved changes are passed over and keep their values.
            if (!object->hasChanges() && object->m_stored)
                clean.push_back(object);
        }
        if (clean.empty())
            continue;
        // The entity's rows are read in one query and looked up by id, instead of one query for
        // each object.
        std::unordered_map<qint64, PersistentStore::Row> rows;
        if (!m_parent) {
            StoreResult error;
            for (auto& row : m_store->rows(*entity, {}, {}, &error))
                rows.emplace(row.id, std::move(row));
            // A failed read leaves this entity's objects untouched, and the refresh goes on with
            // the next one.
            if (!error) {
                logMessage(QStringLiteral("Cannot refresh ") + entity->name() + QStringLiteral(": ")
                    + error.message);
                continue;
            }
        }
        for (const auto& object : clean) {
            object->willTurnIntoFault(-1, false);
            if (m_parent) {
                auto parentObject = m_parent->objectWithID(*entity, object->rowId());
                if (!parentObject)
                    continue;
                object->m_values = parentObject->m_values;
                for (std::size_t r = 0; r < object->m_relations.size(); ++r)
                    object->m_relations[r].oneId = parentObject->m_relations[r].oneId;
            } else {
                auto it = rows.find(object->rowId());
                // A row that has vanished does not delete its object: the object keeps its values
                // and relationships and is missing from the refreshed list.
                if (it == rows.end())
                    continue;
                object->m_values = it->second.values;
                for (std::size_t r = 0; r < object->m_relations.size(); ++r)
                    object->m_relations[r].oneId = it->second.oneIds[r];
            }
            // Relationships are dropped along with the old values, since they may have changed as
            // well. They are found again from the new ids or read when next asked for.
            for (auto& relation : object->m_relations) {
                relation.one.reset();
                relation.many.clear();
                relation.members.clear();
                relation.loaded = false;
            }
            refreshed.push_back(object);
        }
    }
    // One step is enough for the whole refresh, because readers of the count look at whether it
    // moved and not by how much.
    ObjectChanges::note();
    NotificationCenter::defaultCenter().post(
        objectsDidChangeNotification, this, { { refreshedKey, std::move(refreshed) } });
}
