#include "store/AppDelegate.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "store/StoreBackup.h"
#include "store/StoreRestore.h"
#include "store/TavrinModel.h"

#include <QDir>
#include <QFileInfo>

namespace {
AppDelegate* g_shared = nullptr;

const QString& containerName()
{
    static const QString name = QStringLiteral("Velmora");
    return name;
}
} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate& AppDelegate::shared()
{
    if (!g_shared)
        fatal(QStringLiteral("Invalid app delegate"));
    return *g_shared;
}

bool AppDelegate::isRegistered()
{
    return g_shared != nullptr;
}

void AppDelegate::setShared(AppDelegate* delegate)
{
    g_shared = delegate;
}

QString AppDelegate::storeDirectory() const
{
    return m_storeDirectory.isEmpty() ? PersistentContainer::defaultDirectory() : m_storeDirectory;
}

void AppDelegate::setStoreDirectory(const QString& folder)
{
    m_storeDirectory = folder;
}

QString AppDelegate::backupsDirectory() const
{
    return QDir(storeDirectory()).filePath(StoreBackup::backupsFolderName());
}

QString AppDelegate::storeFilePath()
{
    return persistentContainer().storePath();
}

PersistentContainer& AppDelegate::persistentContainer()
{
    if (m_container)
        return *m_container;
    std::shared_ptr<const ObjectModel> model = TavrinModel::shared();
    if (!model)
        fatal(QStringLiteral("model not found"));
    auto container = std::make_unique<PersistentContainer>(containerName(), std::move(model));
    const QString folder = storeDirectory();
    const QString path = QDir(folder).filePath(containerName() + QStringLiteral(".sqlite"));

    // A log or journal beside the file (left by a crash) would be applied, or thrown away,
    // by a writable open of a damaged file: look at such a file read-only first.
    const bool sideFiles = QFileInfo::exists(path + QStringLiteral("-wal"))
        || QFileInfo::exists(path + QStringLiteral("-journal"));
    QString why;
    if (sideFiles && StoreRestore::isDamaged(path)) {
        why = StoreBackup::quickCheck(path);
    } else {
        const StoreResult loaded = container->loadPersistentStore(folder);
        if (loaded) {
            m_container = std::move(container);
            return *m_container;
        }
        // Only damage is mended with a copy: a sound file that does not open (a newer
        // schema, no permission, no folder) is left exactly as it is.
        if (!StoreRestore::isDamaged(path))
            fatal(QStringLiteral("Unresolved error ") + loaded.message);
        why = loaded.message;
    }

    QString damagedKeptAt;
    const std::optional<QString> restoredFrom = restoreLatestBackup(
        path, [&] { return container->loadPersistentStore(folder); }, &damagedKeptAt);
    if (damagedKeptAt.isEmpty())
        fatal(QStringLiteral("Unresolved error ") + why);
    if (restoredFrom) {
        logMessage(QStringLiteral("Automatic restore completed successfully"));
    } else {
        logMessage(QStringLiteral("Automatic restore failed - continuing with empty state"));
        const StoreResult empty = container->loadPersistentStore(folder);
        if (!empty)
            fatal(QStringLiteral("Unresolved error ") + empty.message);
    }
    m_container = std::move(container);

    // Told on the next turn, once the container is in place for whatever the telling runs.
    std::weak_ptr<bool> alive = m_alive;
    RunLoop::main().post([this, alive, restoredFrom, damagedKeptAt] {
        if (alive.expired())
            return;
        if (restoredFrom)
            notifyStoreRestored(*restoredFrom, damagedKeptAt);
        else
            notifyStoreRestoreFailed(damagedKeptAt);
    });
    return *m_container;
}

StoreResult AppDelegate::saveContext()
{
    ObjectContext& context = persistentContainer().viewContext();
    if (!commitEditing())
        logMessage(
            qualifiedClassName() + QStringLiteral(" unable to commit editing before saving"));
    StoreResult result;
    if (context.hasChanges()) {
        const QString path = storeFilePath();
        if (!path.isEmpty()) {
            logMessage(backupStore(path) ? QStringLiteral("Backup completed successfully")
                                         : QStringLiteral("Warning: Backup failed"));
        }
        // A failed save leaves the file as it was and every change in the context: the next
        // save tries again, and the caller can tell the user.
        result = context.save();
        if (!result)
            logMessage(QStringLiteral("Error during save: ") + result.message);
    }
    savePreferences();
    return result;
}

bool AppDelegate::backupStore(const QString& storePath)
{
    const StoreBackupResult result
        = StoreBackup::makeTimeStampedCopy(storePath, backupsDirectory(), RunLoop::main().now());
    if (!result && !result.message.isEmpty())
        logMessage(QStringLiteral("Backup fallito: ") + result.message);
    return result.ok;
}

bool AppDelegate::restoreLatestBackup(const QString& storePath)
{
    return restoreLatestBackup(storePath, {}, nullptr).has_value();
}

std::optional<QString> AppDelegate::restoreLatestBackup(
    const QString& storePath, const std::function<StoreResult()>& accept, QString* damagedKeptAt)
{
    if (m_container && m_container->isLoaded()
        && QFileInfo(m_container->storePath()) == QFileInfo(storePath)) {
        logMessage(QStringLiteral("Ripristino fallito: ")
            + formatted(
                localized("backupErrorStoreOpen", "A restore asked for while the store is loaded"),
                { storePath }));
        return std::nullopt;
    }
    QString aside;
    const StoreBackupResult setAside
        = StoreRestore::setAside(storePath, RunLoop::main().now(), &aside);
    if (!setAside) {
        logMessage(QStringLiteral("Ripristino fallito: ") + setAside.message);
        return std::nullopt;
    }
    if (damagedKeptAt)
        *damagedKeptAt = aside;
    std::function<StoreBackupResult()> check;
    if (accept) {
        check = [&accept] {
            const StoreResult r = accept();
            return r ? StoreBackupResult::success() : StoreBackupResult::failure(r.message);
        };
    }
    return StoreRestore::restoreNewest(storePath, backupsDirectory(), check);
}

void AppDelegate::notifyStoreRestored(const QString&, const QString&) { }

void AppDelegate::notifyStoreRestoreFailed(const QString&) { }
