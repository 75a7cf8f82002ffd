/*
 * Puts the declaration in front of a root element and delivers the result as one byte array or as
 * a file. Both ways produce the same bytes: xmlData() joins them in memory, while write() passes
 * start tag, content and end tag to the file separately. Children are serialized into the root as
 * soon as they are added.
 */
#include "store/TasksXMLDocument.h"

#include <QSaveFile>

namespace {
// An array and not a pointer, so that sizeof gives its length; the appends subtract one for the
// terminating zero.
const char declarationText[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
} // namespace

TasksXMLDocument::TasksXMLDocument(QString rootName, const std::vector<TasksXMLElement>& children)
    : m_root(std::move(rootName))
{
    // An estimate: content, the name for both tags, and 64 bytes for brackets and attributes. Too
    // low a figure costs only a reallocation.
    qsizetype size = 0;
    for (const TasksXMLElement& child : children)
        size += child.content().size() + 2 * child.name().size() + 64;
    m_root.content().reserve(size);
    for (const TasksXMLElement& child : children)
        m_root.appendChild(child);
}

TasksXMLDocument::TasksXMLDocument(QString rootName)
    : m_root(std::move(rootName))
{
}

QByteArray TasksXMLDocument::declaration()
{
    return QByteArray(declarationText, sizeof declarationText - 1);
}

QByteArray TasksXMLDocument::xmlData() const
{
    QByteArray out;
    out.reserve(qsizetype(sizeof declarationText) + m_root.content().size() + 32);
    out.append(declarationText, sizeof declarationText - 1);
    m_root.appendTo(out);
    return out;
}

StoreResult TasksXMLDocument::write(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return StoreResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // In pieces: the content of a big export is not copied once more.
    const TasksXMLElement& root = m_root;
    const QByteArray head
        = QByteArray(declarationText, sizeof declarationText - 1) + root.startTag();
    const QByteArray tail = root.endTag();
    for (const QByteArray* piece : { &head, &root.content(), &tail }) {
        if (file.write(*piece) != piece->size()) {
            const QString reason = file.errorString();
            // Gives up the temporary file, so the file at the target path is left as it was. The
            // reason is read beforehand to describe the failed write.
            file.cancelWriting();
            return StoreResult::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
        }
    }
    // commit() misses a short write while it flushes the buffer (a full disk): flush first.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return StoreResult::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        return StoreResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return StoreResult::success();
}
