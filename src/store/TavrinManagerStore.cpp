/*
 * Saves the view context and, after a successful save, asks for the daily copy of the store file.
 * With nothing to write the save succeeds at once without a copy; a failure is logged and
 * returned. The outcome of the copy does not affect the result of the save.
 */
#include "store/TavrinManager.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/AppDelegate.h"
#include "store/StoreBackup.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

StoreResult TavrinManager::saveStore()
{
    AppDelegate& app = AppDelegate::shared();
    ObjectContext& context = app.persistentContainer().viewContext();
    if (!context.hasChanges())
        return StoreResult::success();
    // A failed save keeps every change: the next autosave writes them when it can.
    StoreResult result = context.save();
    if (!result) {
        logMessage(QStringLiteral("Error during save: ") + result.message);
        return result;
    }
    // Comes after the save so that the copied file already holds the changes just written.
    dailyBackup();
    return result;
}

StoreBackupResult TavrinManager::dailyBackup()
{
    AppDelegate& app = AppDelegate::shared();
    const QString path = app.storeFilePath();
    if (path.isEmpty())
        return StoreBackupResult::notNeeded();
    // What the user deleted in this run may be missing from the new copy; nothing else.
    const ObjectContext& context = app.persistentContainer().viewContext();
    const ObjectModel& model = context.model();
    StoreBackup::Counts deleted;
    // The count covers deletions that saves have written, so the save must come first for the
    // latest ones to be included.
    if (const EntityDescription* tasks = model.entity(QString::fromLatin1(TavrinTask::entityName)))
        deleted.tasks = qint64(context.deletedBySaves(*tasks));
    if (const EntityDescription* runs = model.entity(QString::fromLatin1(TavrinRun::entityName)))
        deleted.runs = qint64(context.deletedBySaves(*runs));
    return StoreBackup::makeDailyCopy(
        path, UserDefaults::standard(), RunLoop::main().now(), deleted);
}
