#pragma once

#include "platform/StoreResult.h"
#include "store/SaveStatus.h"
#include "store/StoreNotice.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImportReport;
class PersistentContainer;
class QObject;
class TavrinTask;
class TaskLogView;

// The application services that the store, the timer and the kit call. The application
// derives from this class and registers its one instance with setShared() at start-up;
// reaching it before that (or after it was unregistered) is the fatal stop
// "Invalid app delegate".
//
// Windows are handed out as opaque QObject handles or small interfaces so that the core
// library never sees a widget type. Everything here runs on the main thread.
class AppDelegate {
public:
    AppDelegate();
    virtual ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The registered delegate; fatal "Invalid app delegate" when there is none.
    static AppDelegate& shared();
    // Whether a delegate is registered (for code that may run after the application quit).
    static bool isRegistered();
    // Registers `delegate` (not owned); nullptr unregisters. A delegate that is destroyed
    // while registered unregisters itself.
    static void setShared(AppDelegate* delegate);

    // The main window, once its controller has loaded it, then for the life of the
    // application; null before. Sheets of the store (the import panel) are shown on it.
    virtual QObject* mainWindow() const = 0;
    bool hasMainWindow() const { return mainWindow() != nullptr; }

    // Whether the menu-bar item is shown.
    virtual bool hasStatusItem() const = 0;
    // Makes a new menu-bar item in its idle look and keeps it, replacing any item held before.
    virtual void createStatusItem() = 0;
    // Takes the menu-bar item off the status bar and drops it; nothing when there is none.
    virtual void removeStatusItem() = 0;
    // Shows the engine's state in the item's image and `remaining` seconds in its title (an
    // empty title without a time). Nothing without an item. Called on every tick.
    virtual void updateStatusItem(std::optional<double> remaining) = 0;

    // Writes the manager's timer settings and the application's own settings; handles its
    // own failures.
    virtual void savePreferences() = 0;
    // Shows the session-ended panel: as a sheet on the main window (returns at once), or
    // without one as a modal window (returns when the panel closes).
    virtual void presentSessionEnded() = 0;

    // The open activity log that shows `task`, or null.
    virtual TaskLogView* taskLogWindow(const std::shared_ptr<TavrinTask>& task) const = 0;
    // Every open activity log; the pointers are valid until control returns to the event loop.
    virtual std::vector<TaskLogView*> openTaskLogControllers() const = 0;

    // Commits pending edits of bound controls before a save; false when an editor refuses.
    virtual bool commitEditing() { return true; }
    // The class name, qualified by its module, for the save path's log line.
    virtual QString qualifiedClassName() const { return QStringLiteral("Velmora.AppDelegate"); }

    // ---- The import panel ----
    // Shows the panel of an import that is starting (ImportPanel in the UI library): as a
    // sheet on the main window when there is one, else as a window of its own. It returns at
    // once, since the import runs right after, and the panel follows the report's changes
    // until the user closes it. The default shows nothing; the report still carries the
    // outcome.
    virtual void presentImportPanel(const std::shared_ptr<ImportReport>& report)
    {
        (void)report;
    }

    // ---- The store container, the application's save and the copies of the store ----

    // The container "Velmora" over the model "Tavrin", made and loaded on first use and kept
    // for the life of the delegate; its view context carries the one undo manager (nothing
    // grouped by event, registration disabled).
    //
    // A store file that is damaged, empty (zero bytes) or holds nothing of the store (schema
    // version 0) is set aside with its side files, and a missing one while copies exist is
    // treated the same way: the newest sound copy is put in its place ("Automatic restore
    // completed successfully"); without one the store starts empty ("Automatic restore
    // failed - continuing with empty state") and the unusable file stays aside. A store of a
    // newer schema, or one this process cannot write, is opened read-only and left exactly
    // as it is. Each of these is told through notifyStoreNotice() on the main queue's next
    // turn. A store that cannot be opened or created otherwise is told through
    // storeCannotOpen(), then is the fatal stop "Unresolved error " + the reason; a model that
    // cannot be made is "model not found".
    PersistentContainer& persistentContainer();
    // Before persistentContainer() first opens the store: starts reading every task's worked
    // time on a thread of its own for the task list (EarlyWorkedTimes), while the rest of the
    // start goes on. Does nothing once the store is open.
    void beginReadingWorkedTimes();
    // Whether the store was opened read-only (nothing is saved in this run).
    bool isStoreReadOnly() const;
    // Whether the store's saves and the settings' writes succeed, made with the container;
    // its changes reach saveStatusChanged().
    SaveStatus& saveStatus();
    // The save status once the container is made, else null (never makes it).
    const SaveStatus* existingSaveStatus() const { return m_saveStatus.get(); }
    // The store's folder (PersistentContainer::defaultDirectory() unless set). Tests set
    // their own before the first use of persistentContainer().
    QString storeDirectory() const;
    void setStoreDirectory(const QString& folder);
    // The folder of the time-stamped copies: "VelmoraBackups" in the store's folder.
    QString backupsDirectory() const;
    // The store's file, from persistentContainer() (so made on first use); empty when no
    // store is loaded there (the steps that need it are skipped).
    QString storeFilePath();

    // The save command and the quit: commits pending edits (a refusal is logged as
    // qualifiedClassName() + " unable to commit editing before saving"), and when the view
    // context has changes makes a time-stamped copy ("Backup completed successfully" or
    // "Warning: Backup failed") and saves. A failed save logs "Error during save: " + the
    // reason and keeps every pending change in memory for the next save: nothing is rolled
    // back, reset or replaced. Always ends with savePreferences(). The result is the save's:
    // success also when there was nothing to save.
    StoreResult saveContext();
    // Copies the store at `storePath` to backupsDirectory() as "Velmora-" + local
    // "yyyy-MM-dd-HH-mm-ss" + ".sqlite" and prunes the folder to the five newest ".sqlite"
    // files. A failure is logged as "Backup fallito: " + the reason (a missing store file is
    // not logged) and gives false. A copy of the same name (a second copy within the second)
    // fails the copy and is left alone.
    bool backupStore(const QString& storePath);
    // Only while the store at `storePath` is not open: sets the file and its side files aside
    // ("<name>.damaged-<time stamp>") and puts the newest sound copy (time-stamped or daily)
    // in its place. Logs "Ripristino fallito: " + the reason for every copy that cannot be
    // used and "Nessun backup trovato" when none could; true when a copy now stands there.
    bool restoreLatestBackup(const QString& storePath);

    // Called on the main queue's next turn after persistentContainer() restored the store,
    // could not, or opened it read-only (StoreNotice). Tells the user once. Does nothing
    // unless the application overrides it.
    virtual void notifyStoreNotice(const StoreNotice& notice);
    // Called when the store at `storePath` can neither be opened nor mended (`reason`), just
    // before the fatal stop "Unresolved error " + `reason`. The application tells the user and
    // may end the program itself. Does nothing here.
    virtual void storeCannotOpen(const QString& storePath, const QString& reason);
    // Called when a save of the store or a write of the settings fails after the last one
    // succeeded (the first failure of a series) and when that part is saved again. The
    // changes stay in memory. Does nothing unless the application overrides it.
    virtual void saveStatusChanged(const SaveStatus::Change& change);

private:
    [[noreturn]] void cannotOpenStore(const QString& storePath, const QString& reason);

    struct RestoreOutcome {
        bool setAside = false;
        QString keptAt;
        std::optional<QString> restoredFrom;
    };
    RestoreOutcome restoreLatestBackup(
        const QString& storePath, const std::function<StoreResult()>& accept);

    QString m_storeDirectory;
    std::unique_ptr<PersistentContainer> m_container;
    // After the container: it goes first.
    std::unique_ptr<SaveStatus> m_saveStatus;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
