/*
 * Builds the whole XML text of one task in the constructor, so later calls work on a finished
 * document. The sessions element is spliced in by hand between the task's own content and its end
 * tag.
 */
#include "log/XMLExporter.h"

#include "log/SessionExportTexts.h"
#include "store/TasksXMLElement.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

namespace {

TasksXMLDocument makeDocument(const TavrinTask& task, const RunList& runs)
{
    const TasksXMLElement taskElement = TasksXML::taskElement(task);
    const TasksXMLElement sessions { QString::fromUtf16(TasksXML::sessionsElementName) };
    TasksXMLDocument document(TavrinManager::xmlRootName());
    // Written straight into the root: a long log's runs are not copied again. About 350
    // bytes a run: one allocation for the whole.
    QByteArray& out = document.rootElement().content();
    // For 100 runs this is 35200 bytes plus the task's content and 64.
    out.reserve(taskElement.content().size() + qsizetype(runs.size()) * 352 + 64);
    out += taskElement.startTag();
    out += taskElement.content();
    out += sessions.startTag();
    for (const auto& run : runs) {
        // A null entry in the list is skipped and leaves no element.
        if (run)
            TasksXML::appendRun(out, *run);
    }
    out += sessions.endTag();
    out += taskElement.endTag();
    return document;
}

} // namespace

// A task without a name gives a name that starts with the blank.
XMLExporter::XMLExporter(const TavrinTask& task, const RunList& runs, const QString& dateRangeText)
    : m_name(task.name().value_or(QString()) + QLatin1Char(' ') + dateRangeText)
    , m_document(makeDocument(task, runs))
{
}

QString XMLExporter::proposedFileName() const
{
    return SessionExportTexts::proposedFileName(m_name, QStringLiteral("xml"));
}
