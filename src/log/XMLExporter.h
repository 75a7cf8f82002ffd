#pragma once

#include "platform/StoreResult.h"
#include "store/RunsManager.h"
#include "store/TasksXMLDocument.h"

#include <QByteArray>
#include <QString>

class TavrinTask;

// A log's sessions as a tasks XML file of one task: root "Tasks", the task's "task" element
// with its values and one "sessions" element holding exactly the given runs, in the format of
// the whole-store export, so that an import reads it back. The document is built when the
// exporter is made.
class XMLExporter {
public:
    // The MIME type of the document on the clipboard.
    static QString mimeType() { return QStringLiteral("application/xml"); }

    // `runs` in the order they are written; the name is the task's, a blank and `dateRangeText`.
    XMLExporter(const TavrinTask& task, const RunList& runs, const QString& dateRangeText);

    const QString& name() const { return m_name; }
    const TasksXMLDocument& xmlDocument() const { return m_document; }
    QByteArray xmlData() const { return m_document.xmlData(); }

    // The name with ".xml", safe as a file name.
    QString proposedFileName() const;

    // Through a temporary file renamed into place: an older file stays unless all was written.
    StoreResult write(const QString& path) const { return m_document.write(path); }

private:
    QString m_name;
    TasksXMLDocument m_document;
};
