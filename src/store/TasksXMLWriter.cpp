#include "store/TasksXMLWriter.h"

#include "store/TasksXMLDocument.h"
#include "store/TasksXMLElement.h"

namespace {
// Written out whenever this much is waiting.
constexpr qsizetype chunk = 1 << 20;
} // namespace

TasksXMLWriter::TasksXMLWriter(const QString& path, const QString& rootName)
    : m_path(path)
    , m_rootName(rootName)
    , m_file(std::make_unique<QSaveFile>(path))
{
    if (!m_file->open(QIODevice::WriteOnly)) {
        fail(m_file->errorString());
        return;
    }
    m_buffer.reserve(chunk + chunk / 4);
    m_buffer.append(TasksXMLDocument::declaration());
    m_buffer.append(TasksXMLElement(m_rootName).startTag());
}

TasksXMLWriter::~TasksXMLWriter()
{
    // Never finished: the temporary file goes, an existing file stays as it was.
    if (m_file && !m_finished)
        m_file->cancelWriting();
}

void TasksXMLWriter::fail(const QString& reason)
{
    if (m_result.ok)
        m_result = StoreResult::failure(QStringLiteral("Cannot write %1: %2").arg(m_path, reason));
    if (m_file)
        m_file->cancelWriting();
}

void TasksXMLWriter::flush(bool force)
{
    if (!m_result.ok) {
        m_buffer.clear();
        return;
    }
    if (!force && m_buffer.size() < chunk)
        return;
    if (m_file->write(m_buffer) != m_buffer.size())
        fail(m_file->errorString());
    m_buffer.clear();
}

void TasksXMLWriter::appendTask(const TavrinTask& task)
{
    if (!m_result.ok || m_finished)
        return;
    TasksXML::appendTask(m_buffer, task);
    flush(false);
}

StoreResult TasksXMLWriter::finish()
{
    if (m_finished)
        return m_result;
    m_finished = true;
    if (m_result.ok)
        m_buffer.append(TasksXMLElement(m_rootName).endTag());
    flush(true);
    // commit() misses a short write while it flushes the buffer (a full disk): flush first.
    if (m_result.ok && !m_file->flush())
        fail(m_file->errorString());
    if (m_result.ok && !m_file->commit())
        fail(m_file->errorString());
    return m_result;
}
