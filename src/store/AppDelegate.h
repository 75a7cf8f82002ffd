#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ImportReport;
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
    AppDelegate() = default;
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
};
