/*
 * Opens the application's store on first use, judges whether the file on disk can be used as it
 * stands, and runs the save that copies that file before writing to it. persistentContainer()
 * examines the file, then loads it normally, loads it read-only, or hands it to
 * restoreLatestBackup(), which sets it aside and puts a copy in its place. The container and the
 * save status are made together and kept; saveStatus(), storeFilePath() and saveContext() all go
 * through that call. What happened to the store is passed to virtual hooks that do nothing here.
 */
#include "store/AppDelegate.h"

#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PersistentContainer.h"
#include "platform/PrivateFiles.h"
#include "platform/RunLoop.h"
#include "store/EarlyWorkedTimes.h"
#include "store/StoreBackup.h"
#include "store/StoreRestore.h"
#include "store/TavrinModel.h"

#include <QDir>
#include <QFileInfo>

namespace {
AppDelegate* g_shared = nullptr;

// Names the container and, with ".sqlite" added, the file that is examined, restored and read
// early, so these paths have to stay in step with the one the container loads.
const QString& containerName()
{
    static const QString name = QStringLiteral("Velmora");
    return name;
}
} // namespace

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate()
{
    EarlyWorkedTimes::discard();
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

// Has to come before the container is made: a store already open keeps its file, while
// backupsDirectory() follows the new folder at once.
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

void AppDelegate::beginReadingWorkedTimes()
{
    if (m_container)
        return;
    const std::shared_ptr<const ObjectModel> model = TavrinModel::shared();
    // Returns quietly without a model; persistentContainer() is where that becomes the fatal stop.
    if (!model)
        return;
    EarlyWorkedTimes::begin(
        QDir(storeDirectory()).filePath(containerName() + QStringLiteral(".sqlite")),
        int(model->schemaSteps().size()));
}

PersistentContainer& AppDelegate::persistentContainer()
{
    if (m_container)
        return *m_container;
    std::shared_ptr<const ObjectModel> model = TavrinModel::shared();
    if (!model)
        fatal(QStringLiteral("model not found"));
    // Counted before the next line moves `model` away; after that the pointer is empty.
    const int knownVersion = int(model->schemaSteps().size());
    auto container = std::make_unique<PersistentContainer>(containerName(), std::move(model));
    const QString folder = storeDirectory();
    const QString path = QDir(folder).filePath(containerName() + QStringLiteral(".sqlite"));

    std::optional<StoreNotice> notice;
    // Starts a fresh notice and returns a pointer into `notice`, so the caller can fill in the
    // fields that belong to its own case.
    auto told = [&](StoreNotice::Kind kind) {
        notice = StoreNotice();
        notice->kind = kind;
        notice->storePath = QFileInfo(path).absoluteFilePath();
        return &*notice;
    };
    // Sets the unusable file aside and puts the newest sound copy in its place, or starts
    // empty; the file that was there is never deleted.
    auto restore = [&](StoreNotice::Cause cause, const QString& why) {
        // The callback tries a copy by loading it into this very container. After a successful
        // load the isLoaded() test further down finds the store open and does not load it again.
        const RestoreOutcome outcome
            = restoreLatestBackup(path, [&] { return container->loadPersistentStore(folder); });
        // If the old file could not be moved away, nothing may be put in its place, so this ends
        // the program instead of overwriting it.
        if (!outcome.setAside)
            cannotOpenStore(path, why);
        StoreNotice* n = told(
            outcome.restoredFrom ? StoreNotice::Kind::Restored : StoreNotice::Kind::RestoreFailed);
        n->cause = cause;
        n->keptAt = outcome.keptAt;
        if (outcome.restoredFrom) {
            logMessage(QStringLiteral("Automatic restore completed successfully"));
            n->restoredFrom = *outcome.restoredFrom;
            n->copyDate = StoreBackup::entryFor(*outcome.restoredFrom).stamp;
        } else {
            logMessage(QStringLiteral("Automatic restore failed - continuing with empty state"));
            const StoreResult empty = container->loadPersistentStore(folder);
            if (!empty)
                cannotOpenStore(path, empty.message);
        }
    };
    // The file stays exactly as it is: nothing of this run is saved into it.
    auto openReadOnly = [&](StoreNotice::Kind kind, const QString& why) {
        const StoreResult loaded
            = container->loadPersistentStore(folder, PersistentStore::Access::ReadOnly);
        if (!loaded)
            cannotOpenStore(path, loaded.message);
        logMessage(
            QStringLiteral("The store ") + path + QStringLiteral(" is open read-only: ") + why);
        told(kind);
    };

    // Examined before the container touches the path, because a normal load could create a missing
    // file and hide that the store was lost.
    const StoreRestore::Examination found = StoreRestore::examine(path);
    switch (found.condition) {
    case StoreRestore::Condition::Missing:
        // A store that went while its copies stayed is a loss, not a first launch.
        if (!StoreRestore::candidates(path, backupsDirectory()).empty())
            restore(StoreNotice::Cause::Missing, found.reason);
        break;
    case StoreRestore::Condition::Empty:
        restore(StoreNotice::Cause::Empty, QStringLiteral("the store is empty"));
        break;
    case StoreRestore::Condition::NoSchema:
        restore(StoreNotice::Cause::NoSchema, QStringLiteral("the store holds no schema"));
        break;
    case StoreRestore::Condition::Damaged:
        restore(StoreNotice::Cause::Damaged, found.reason);
        break;
    case StoreRestore::Condition::Sound:
        // With 3 schema steps known, a file at version 4 is opened read-only, while one at version
        // 3 or lower goes on to the writable check and the normal load.
        if (found.schemaVersion > knownVersion) {
            openReadOnly(StoreNotice::Kind::NewerSchema,
                QStringLiteral("it has schema version %1, newer than this program's %2")
                    .arg(found.schemaVersion)
                    .arg(knownVersion));
            // `notice` is set here: openReadOnly() either fills it through told() or does not
            // return.
            notice->schemaVersion = found.schemaVersion;
            notice->knownSchemaVersion = knownVersion;
        } else if (!found.writable) {
            openReadOnly(StoreNotice::Kind::ReadOnly, found.reason);
            notice->reason = found.reason;
        }
        break;
    // Nothing is decided yet: the normal load below is tried, and its failure leads to a restore
    // only if the file proves damaged.
    case StoreRestore::Condition::Unreadable:
        break;
    }

    // Reached unloaded by a first launch, a sound writable store of a known version, and an
    // unreadable file. The restore and read-only branches have loaded the container by now or
    // ended the program.
    if (!container->isLoaded()) {
        const StoreResult loaded = container->loadPersistentStore(folder);
        if (!loaded) {
            // Only damage is mended with a copy: a sound file that does not open (no
            // permission, no folder) is left exactly as it is.
            if (!StoreRestore::isDamaged(path))
                cannotOpenStore(path, loaded.message);
            restore(StoreNotice::Cause::Damaged, loaded.message);
        }
    }
    m_container = std::move(container);
    // What an earlier version or another umask left is tightened; a read-only store is
    // left exactly as it is.
    if (m_container->isReadOnly())
        PrivateFiles::tighten(folder);
    else
        PrivateFiles::tightenFolder(folder);
    PrivateFiles::tightenFolder(backupsDirectory());
    m_saveStatus = std::make_unique<SaveStatus>(m_container->viewContext());
    m_saveStatus->setHandler(
        [this](const SaveStatus::Change& change) { saveStatusChanged(change); });

    if (notice) {
        // Told on the next turn, once the container is in place for whatever the telling runs.
        std::weak_ptr<bool> alive = m_alive;
        // The notice is copied because the local one is gone by the next turn; the weak pointer
        // drops the call if the delegate was destroyed in between.
        RunLoop::main().post([this, alive, told = *notice] {
            if (!alive.expired())
                notifyStoreNotice(told);
        });
    }
    return *m_container;
}

SaveStatus& AppDelegate::saveStatus()
{
    // Called for its effect: it makes m_saveStatus along with the container, so the dereference
    // below is valid.
    persistentContainer();
    return *m_saveStatus;
}

bool AppDelegate::isStoreReadOnly() const
{
    return m_container && m_container->isReadOnly();
}

StoreResult AppDelegate::saveContext()
{
    ObjectContext& context = persistentContainer().viewContext();
    // Comes before hasChanges() so that text still in an editor counts as a change. A refusal is
    // logged and the save goes on with what the context holds.
    if (!commitEditing())
        logMessage(
            qualifiedClassName() + QStringLiteral(" unable to commit editing before saving"));
    StoreResult result;
    if (context.hasChanges()) {
        const QString path = storeFilePath();
        // A read-only store takes no save, so it needs no copy before one; pruning would only
        // lose older copies.
        if (!path.isEmpty() && !isStoreReadOnly()) {
            // The copy is taken before the save, so it holds the previous state of the file. A
            // failed copy does not stop the save: a second save within the same second logs the
            // warning and still writes.
            logMessage(backupStore(path) ? QStringLiteral("Backup completed successfully")
                                         : QStringLiteral("Warning: Backup failed"));
        }
        // A failed save leaves the file as it was and every change in the context: the next
        // save tries again, and the caller can tell the user.
        result = context.save();
        if (!result)
            logMessage(QStringLiteral("Error during save: ") + result.message);
    }
    // Runs whether the save succeeded, failed or was not needed, so the settings do not depend on
    // the store.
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
    // Passes no acceptance test, so unlike the restore at opening, this one does not load the copy
    // into a container.
    return restoreLatestBackup(storePath, {}).restoredFrom.has_value();
}

AppDelegate::RestoreOutcome AppDelegate::restoreLatestBackup(
    const QString& storePath, const std::function<StoreResult()>& accept)
{
    RestoreOutcome outcome;
    // Compares the files rather than the path strings, so a relative and an absolute path to the
    // same store match. While persistentContainer() is still opening the store, m_container is
    // null and this does not stand in its way.
    if (m_container && m_container->isLoaded()
        && QFileInfo(m_container->storePath()) == QFileInfo(storePath)) {
        logMessage(QStringLiteral("Ripristino fallito: ")
            + formatted(
                localized("backupErrorStoreOpen", "A restore asked for while the store is loaded"),
                { storePath }));
        return outcome;
    }
    const StoreBackupResult setAside
        = StoreRestore::setAside(storePath, RunLoop::main().now(), &outcome.keptAt);
    if (!setAside) {
        logMessage(QStringLiteral("Ripristino fallito: ") + setAside.message);
        // setAside is still false here, which tells the caller that no copy was tried.
        return outcome;
    }
    outcome.setAside = true;
    std::function<StoreBackupResult()> check;
    if (accept) {
        // Turns the caller's load result into the type restoreNewest() takes, keeping the message
        // as the reason for refusing a copy.
        check = [&accept] {
            const StoreResult r = accept();
            return r ? StoreBackupResult::success() : StoreBackupResult::failure(r.message);
        };
    }
    outcome.restoredFrom = StoreRestore::restoreNewest(storePath, backupsDirectory(), check);
    return outcome;
}

void AppDelegate::notifyStoreNotice(const StoreNotice&) { }

void AppDelegate::storeCannotOpen(const QString&, const QString&) { }

void AppDelegate::cannotOpenStore(const QString& storePath, const QString& reason)
{
    // The hook runs first because fatal() does not return; it is the last chance to tell the user.
    storeCannotOpen(QFileInfo(storePath).absoluteFilePath(), reason);
    fatal(QStringLiteral("Unresolved error ") + reason);
}

void AppDelegate::saveStatusChanged(const SaveStatus::Change&) { }
