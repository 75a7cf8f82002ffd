#pragma once

#include "platform/ObjectContext.h"
#include "platform/ObjectModel.h"
#include "platform/PersistentStore.h"
#include "platform/StoreResult.h"
#include "platform/UndoManager.h"

#include <QString>

#include <memory>

// The store file "<name>.sqlite" of a model, its main-thread view context and that context's
// undo manager (nothing grouped by event, registration disabled).
class PersistentContainer {
public:
    PersistentContainer(QString name, std::shared_ptr<const ObjectModel> model);
    ~PersistentContainer();
    PersistentContainer(const PersistentContainer&) = delete;
    PersistentContainer& operator=(const PersistentContainer&) = delete;

    // The XDG data folder of the application (~/.local/share/Velmora).
    static QString defaultDirectory();

    // Opens or creates the store in `directory` (default: defaultDirectory()), creating the
    // folder when needed. A file that is damaged or not a store fails with a message and
    // leaves the container without a store, so that the caller can put a backup in place and
    // try again. With Access::ReadOnly nothing is written to the file (PersistentStore) and
    // every save of the view context fails, keeping its changes.
    StoreResult loadPersistentStore(const QString& directory = {},
        PersistentStore::Access access = PersistentStore::Access::ReadWrite);
    bool isLoaded() const { return m_store != nullptr; }
    bool isReadOnly() const { return m_store && m_store->isReadOnly(); }
    // Closes the store; the view context is gone with it.
    void close();

    QString name() const { return m_name; }
    const ObjectModel& model() const { return *m_model; }
    // The store file's path; empty before loading.
    QString storePath() const;
    QString storeIdentifier() const;

    // Fatal stop when no store is loaded.
    ObjectContext& viewContext();
    std::shared_ptr<UndoManager> undoManager() const { return m_undoManager; }
    PersistentStore* store() const { return m_store.get(); }


private:
    QString m_name;
    std::shared_ptr<const ObjectModel> m_model;
    std::unique_ptr<PersistentStore> m_store;
    std::unique_ptr<ObjectContext> m_viewContext;
    std::shared_ptr<UndoManager> m_undoManager = std::make_shared<UndoManager>();
};
