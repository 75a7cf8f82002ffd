#pragma once

#include "platform/StoreResult.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <memory>

class TavrinTask;

// Writes a tasks XML file as it goes, the bytes of TavrinManager::exportXML's document without
// the document: a whole store is never in memory at once. The file goes through a temporary
// file renamed into place by finish(): an existing file stays as it was unless the whole
// document was written. The first failure is kept; after it nothing more is written.
class TasksXMLWriter {
public:
    // Opens the temporary file and writes the declaration and the start of the root.
    TasksXMLWriter(const QString& path, const QString& rootName);
    ~TasksXMLWriter();
    TasksXMLWriter(const TasksXMLWriter&) = delete;
    TasksXMLWriter& operator=(const TasksXMLWriter&) = delete;

    // The task's whole element, its values and its sessions.
    void appendTask(const TavrinTask& task);
    // Ends the root and puts the file in place; the result of the whole write.
    StoreResult finish();
    // The first failure so far (success while there is none).
    const StoreResult& result() const { return m_result; }

private:
    void flush(bool force);
    void fail(const QString& reason);

    QString m_path;
    QString m_rootName;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_buffer;
    StoreResult m_result = StoreResult::success();
    bool m_finished = false;
};
