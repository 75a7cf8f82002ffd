#pragma once

#include "platform/NotificationCenter.h"
#include "platform/StoreResult.h"
#include "store/StoreBackupResult.h"
#include "store/TavrinManagerEvents.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImportReport;
class Importer;
class ObjectContext;
class TasksXMLDocument;
class TasksXMLElement;
class TavrinSet;
class TavrinTask;
class TavrinWork;
struct ImportError;

// The single controller of tasks and sessions and the source of every change announcement.
//
// One manager lives for the whole process: shared() makes it on first use (with the timer
// settings read from the user defaults) and never releases it. Everything runs on the main
// thread.
//
// Tests: create() makes a standalone manager that posts with itself as the object;
// replaceShared() installs one as the shared manager, and replaceShared(nullptr) drops the
// current one so that the next shared() makes a fresh manager.
class TavrinManager : public std::enable_shared_from_this<TavrinManager> {
public:
    using Event = TavrinManagerEvent;
    using TaskEvent = ::TaskEvent;
    using SessionEvent = ::SessionEvent;

    // "tavrinManagerNotification": object = the manager, user info "event" = an Event.
    static const QString& notificationName();
    // "event"
    static const QString& eventKey();
    // The event carried by a manager notification, null for any other notification.
    static const Event* event(const Notification& notification);

    static TavrinManager& shared();
    // A manager that is not the shared one; a null set gives the default settings.
    static std::shared_ptr<TavrinManager> create(std::shared_ptr<TavrinSet> tavrinSet);
    // For tests: `manager` becomes the shared one; nullptr drops it (made anew on next use).
    static void replaceShared(std::shared_ptr<TavrinManager> manager);

    ~TavrinManager();
    TavrinManager(const TavrinManager&) = delete;
    TavrinManager& operator=(const TavrinManager&) = delete;

    // The one live timer settings object; the engine holds it weakly.
    const std::shared_ptr<TavrinSet>& tavrinSet() const { return m_tavrinSet; }
    // The countdown engine, made on first use from tavrinSet() and kept from then on.
    const std::shared_ptr<TavrinWork>& tavrinWork();
    // The engine when it was made already, else null (asking does not make it).
    const std::shared_ptr<TavrinWork>& existingTavrinWork() const { return m_tavrinWork; }

    const std::shared_ptr<TavrinTask>& activeTask() const { return m_activeTask; }
    // Stores the new active task, then posts deactivated(old) when there was one and
    // activated(activeTask()). Posts nothing when the task does not change.
    void setActiveTask(std::shared_ptr<TavrinTask> task);

    // Posts at once: every observer runs inside this call.
    void postEvent(const Event& event);
    // Posts taskModified(event) on a later turn of the main queue, after the caller and
    // whatever it does in this turn (closing an undo group, calling its completion).
    void postTaskEventAsync(TaskEvent event);
    // The undo of adding a session: next turn, looks up the task's row and posts
    // runDeleted(task, row, no sender) through postTaskEventAsync (so two turns from now).
    void postRunDeletedAsync(std::shared_ptr<TavrinTask> task);

    // Observes the events of this manager until the token goes.
    [[nodiscard]] Observation observeEvents(std::function<void(const Event&)> handler) const;

    // The task's row in the task list; none when the list does not show it.
    std::optional<int> indexOfTask(const std::shared_ptr<TavrinTask>& task) const;

    // ---- Saving the store (TavrinManagerStore.cpp) ----

    // The autosave and the save at termination and power-off: when the view context of
    // AppDelegate::shared() has changes, saves it and then makes the daily copy. A failed
    // save logs "Error during save: " + the reason and keeps every change in the context for
    // the next autosave (nothing is rolled back or refreshed, and no copy is made). Stops
    // with "Invalid app delegate" without a registered delegate.
    StoreResult saveStore();
    // Copies the store to "Velmora.backup.sqlite" beside it, at most once a calendar day
    // (see StoreBackup::makeDailyCopy); a failure leaves the old copy and "LastBackupDate"
    // as they were and is not logged. Called by saveStore() after a successful save.
    StoreBackupResult dailyBackup();

    // ---- The tasks XML file (TavrinManagerXML.cpp) ----
    // "Tasks", the root element's name.
    static const QString& xmlRootName();
    // The document of `tasks` in the given order (the export command passes the task list):
    // per task its values, then its "sessions" with all of its runs. Write it with
    // TasksXMLDocument::write().
    TasksXMLDocument exportXML(const std::vector<std::shared_ptr<TavrinTask>>& tasks) const;
    // A document whose root "Tasks" holds `children` in order (both writers build on it).
    static TasksXMLDocument xmlDocument(const std::vector<TasksXMLElement>& children);
    // Imports the tasks XML file at `path` into `viewContext`: opens a new import panel
    // (importPanel(), shown through AppDelegate::presentImportPanel), reads the whole file and
    // answers as the importer's delegate before returning.
    void importFile(const QString& path, ObjectContext& viewContext);
    // The import command's entry: into the view context of AppDelegate::persistentContainer().
    void importFile(const QString& path);
    // The report of the last import; null before the first.
    const std::shared_ptr<ImportReport>& importPanel() const { return m_importPanel; }
    // The importer's answers: the outcome goes into the panel; after a finished import every
    // observer and every open log is brought up to date.
    void importerDidFinish(Importer& importer);
    void importerDidFail(Importer& importer, const ImportError& error);

private:
    explicit TavrinManager(std::shared_ptr<TavrinSet> tavrinSet);

    std::shared_ptr<TavrinSet> m_tavrinSet;
    std::shared_ptr<TavrinTask> m_activeTask;
    std::shared_ptr<TavrinWork> m_tavrinWork;

    // The tasks XML file.
    std::shared_ptr<ImportReport> m_importPanel;
};
