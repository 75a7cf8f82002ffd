#include "store/TavrinManager.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/AppDelegate.h"
#include "store/StoreBackup.h"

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
    dailyBackup();
    return result;
}

StoreBackupResult TavrinManager::dailyBackup()
{
    AppDelegate& app = AppDelegate::shared();
    const QString path = app.storeFilePath();
    if (path.isEmpty())
        return StoreBackupResult::notNeeded();
    return StoreBackup::makeDailyCopy(path, UserDefaults::standard(), RunLoop::main().now());
}
