/*
 * Exports tasks as XML and carries a file import from its start to the closing report. An export
 * goes either into a document held in memory or through a writer to a path, and both use the same
 * root name. For an import, importFile stores the importer and its panel in the manager before
 * starting the importer. The importer then answers through a small delegate: progress moves the
 * panel's bar, while finish, failure and cancel release the importer and close the panel with a
 * message.
 */
#include "store/TavrinManager.h"

#include "platform/Localization.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/AppDelegate.h"
#include "store/ImportReport.h"
#include "store/Importer.h"
#include "store/ImporterDelegate.h"
#include "store/TaskLogView.h"
#include "store/TasksController.h"
#include "store/TasksXMLDocument.h"
#include "store/TasksXMLWriter.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "store/TavrinTaskOperations.h"

#include <QFileInfo>

namespace {
// The manager answers the importer through this, so that its own class stays as it is.
class ManagerImporterDelegate : public ImporterDelegate {
public:
    explicit ManagerImporterDelegate(TavrinManager& manager)
        : m_manager(manager)
    {
    }
    void importerDidFinish(Importer& importer) override { m_manager.importerDidFinish(importer); }
    void importerDidFail(Importer& importer, const ImportError& error) override
    {
        m_manager.importerDidFail(importer, error);
    }
    void importerDidProgress(Importer& importer, double fraction) override
    {
        m_manager.importerDidProgress(importer, fraction);
    }
    void importerDidCancel(Importer& importer) override { m_manager.importerDidCancel(importer); }

private:
    // A plain reference, so the manager has to outlive this object; importFile keeps the object in
    // the manager's own m_importerDelegate.
    TavrinManager& m_manager;
};
} // namespace

const QString& TavrinManager::xmlRootName()
{
    static const QString name = QStringLiteral("Tasks");
    return name;
}

TasksXMLDocument TavrinManager::exportXML(
    const std::vector<std::shared_ptr<TavrinTask>>& tasks) const
{
    // Built straight into the root: a whole store is written with one copy of its bytes.
    TasksXMLDocument document(xmlRootName());
    QByteArray& out = document.rootElement().content();
    // A run takes about 330 bytes, a task's values about 450: one allocation for the whole.
    qsizetype estimate = 0;
    // Null entries are skipped here and in the loop below, so both count the same tasks. A task
    // with 3 runs adds 512 + 3 * 352 = 1568 bytes. A low estimate would only cost another
    // allocation.
    for (const auto& task : tasks) {
        if (task)
            estimate += 512 + qsizetype(task->sessions().size()) * 352;
    }
    out.reserve(estimate);
    for (const auto& task : tasks) {
        if (task)
            TasksXML::appendTask(out, *task);
    }
    return document;
}

StoreResult TavrinManager::writeXML(
    const std::vector<std::shared_ptr<TavrinTask>>& tasks, const QString& path) const
{
    TasksXMLWriter writer(path, xmlRootName());
    // After a failed write the remaining tasks are skipped, yet finish() is still reached, as it
    // is for an empty list.
    for (const auto& task : tasks) {
        // A task deleted since the list was taken is not written.
        if (!task || task->isDeleted() || !task->context() || !writer.result())
            continue;
        // Has to be read before appendTask, which can load the sessions itself. Only sessions that
        // were not loaded beforehand are released again, so a long export does not pile up runs in
        // memory and those already in use stay loaded.
        const bool loaded = task->isRelationshipLoaded(TavrinTask::Sessions);
        writer.appendTask(*task);
        if (!loaded) {
            if (ObjectContext* context = task->context())
                context->releaseRelationship(*task, TavrinTask::Sessions);
        }
    }
    return writer.finish();
}

TasksXMLDocument TavrinManager::xmlDocument(const std::vector<TasksXMLElement>& children)
{
    return TasksXMLDocument(xmlRootName(), children);
}

// The local copy of the pointer keeps the old importer alive during cancel(), because
// importerDidCancel resets m_importer.
void TavrinManager::importFile(const QString& path, ObjectContext& viewContext)
{
    // A new import replaces one that still runs; that one keeps nothing.
    if (const auto running = m_importer)
        running->cancel();
    if (!m_importerDelegate)
        m_importerDelegate = std::make_shared<ManagerImporterDelegate>(*this);
    auto importer = std::make_shared<Importer>(path, viewContext);
    // The importer gets a bare pointer; ownership stays with m_importerDelegate, which later
    // imports reuse.
    importer->setDelegate(m_importerDelegate.get());
    // Holds the addresses of the manager and the context, so both must still exist when the
    // importer saves.
    importer->setStoreSave([this, context = &viewContext] { return saveImport(*context); });
    m_importer = importer;

    m_importPanel = std::make_shared<ImportReport>();
    m_importPanel->begin(formatted(
        localized("Importing from “%@”", "Importing message"), { QFileInfo(path).fileName() }));
    // A weak pointer, so the panel does not keep a finished importer alive; once it is gone, the
    // cancel button does nothing.
    m_importPanel->setCancelHandler([weak = std::weak_ptr<Importer>(importer)] {
        if (const auto running = weak.lock())
            running->cancel();
    });
    AppDelegate::shared().presentImportPanel(m_importPanel);

    // Comes last because the answers rely on m_importer and m_importPanel: progress that arrived
    // before they were set would be dropped.
    importer->start();
}

StoreResult TavrinManager::saveImport(ObjectContext& context)
{
    // The application's store goes through the one save path of the autosave.
    if (&context == &AppDelegate::shared().persistentContainer().viewContext())
        return saveStore();
    return context.save();
}

void TavrinManager::importFile(const QString& path)
{
    importFile(path, AppDelegate::shared().persistentContainer().viewContext());
}

void TavrinManager::importerDidFinish(Importer& importer)
{
    if (m_importer.get() == &importer)
        m_importer.reset();
    // A list not made yet fetches the imported tasks when it is first asked for.
    TasksController* tasksList = m_taskOperations->existingTasksController();
    // A list that shows another context is left alone, since the imported tasks are not in it.
    if (tasksList && &tasksList->context() == &importer.viewContext()) {
        tasksList->setContent(fetchTasks());
        tasksList->rearrangeObjects();
    }
    postEvent(Event::sessionModified());
    for (TaskLogView* log : AppDelegate::shared().openTaskLogControllers()) {
        log->updateTaskHeader();
        log->reloadRuns();
    }
    // Without a panel only the report is left out; the list, the event and the open logs have been
    // dealt with by now.
    if (!m_importPanel)
        return;

    QString informative = formatted(localized("%ld task(s) processed.", "Import complete info"),
        { QVariant::fromValue(qint64(importer.tasks().size())) });
    if (importer.errorCount() == 0) {
        m_importPanel->finish(ImportReport::Style::Informational,
            localized("Import complete.", "Import complete"), informative);
        return;
    }
    informative += QStringLiteral("\n\n")
        + localized("Some imported activities were discarded.", "Some activities were discarded");
    m_importPanel->finish(ImportReport::Style::Warning,
        localized("Import only partially complete.", "Import only partially complete."),
        informative, ImportError::reportText(importer.errors(), importer.errorCount()));
}

void TavrinManager::importerDidFail(Importer& importer, const ImportError& error)
{
    // A newer import may already hold m_importer, and it must not be dropped by the failure of an
    // older one.
    if (m_importer.get() == &importer)
        m_importer.reset();
    if (!m_importPanel)
        return;
    const QString message = error.localizedMessage();
    m_importPanel->finish(ImportReport::Style::Warning, message, message);
}

void TavrinManager::importerDidProgress(Importer& importer, double fraction)
{
    if (m_importer.get() == &importer && m_importPanel)
        m_importPanel->setProgress(fraction);
}

void TavrinManager::importerDidCancel(Importer& importer)
{
    // When a newer import has taken over, m_importPanel belongs to it, and a late cancel from the
    // old importer must not close that panel.
    if (m_importer.get() != &importer)
        return;
    m_importer.reset();
    if (m_importPanel)
        m_importPanel->finishCancelled(localized("Import cancelled.", "Import cancelled"));
}
