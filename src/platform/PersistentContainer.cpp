/*
 * Opens a store file with a view context on top and takes both down again. The context keeps a
 * plain pointer to the store, so it is made after the store and destroyed before it. The undo
 * manager outlives both and is handed to each new context.
 */
#include "platform/PersistentContainer.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"

#include <QDir>
#include <QStandardPaths>

PersistentContainer::PersistentContainer(QString name, std::shared_ptr<const ObjectModel> model)
    : m_name(std::move(name))
    , m_model(std::move(model))
{
}

PersistentContainer::~PersistentContainer()
{
    close();
}

QString PersistentContainer::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

StoreResult PersistentContainer::loadPersistentStore(
    const QString& directory, PersistentStore::Access access)
{
    // Comes before any step that can fail, so a failed load also leaves a previously open store
    // closed.
    close();
    const QString folder = directory.isEmpty() ? defaultDirectory() : directory;
    if (!PrivateFiles::makeFolder(folder))
        return StoreResult::failure(QStringLiteral("Cannot create the folder %1").arg(folder));
    StoreResult result;
    m_store = PersistentStore::open(
        QDir(folder).filePath(m_name + QStringLiteral(".sqlite")), m_model, &result, access);
    if (!m_store)
        return result;
    m_viewContext = std::make_unique<ObjectContext>(m_store.get());
    m_viewContext->setUndoManager(m_undoManager);
    return StoreResult::success();
}

void PersistentContainer::close()
{
    if (m_viewContext) {
        // The manager outlives the context, so steps left in it would refer to a context that is
        // gone.
        m_undoManager->removeAllActions();
        m_viewContext.reset();
    }
    m_store.reset();
}

QString PersistentContainer::storePath() const
{
    return m_store ? m_store->path() : QString();
}

QString PersistentContainer::storeIdentifier() const
{
    return m_store ? m_store->identifier() : QString();
}

ObjectContext& PersistentContainer::viewContext()
{
    if (!m_viewContext)
        fatal(QStringLiteral("the store is not loaded"));
    return *m_viewContext;
}

