/*
 * Builds elements as finished bytes instead of a tree: one buffer holds the open start tag,
 * another the content, and they meet only on output. On top of that, the functions in TasksXML
 * turn the attributes of a task or run into "value" elements. The functions returning an element
 * suit small pieces, while appendTask() and appendRun() write into the caller's buffer without
 * building an element per value. Whatever goes straight into content() must already be escaped.
 */
#include "store/TasksXMLElement.h"

#include "platform/Log.h"
#include "platform/ManagedObject.h"
#include "store/TasksXML.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <charconv>
#include <vector>

namespace {
void appendName(QByteArray& out, const QString& name)
{
    TasksXML::appendEscapedAttribute(out, name);
}

void appendCode(QByteArray& out, AttributeType type)
{
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, typeCode(type));
    out.append(buffer, r.ptr - buffer);
}
} // namespace

TasksXMLElement::TasksXMLElement(QString name)
    : m_name(std::move(name))
{
    // The closing bracket is left off until output, so that setAttribute() can simply add to the
    // end.
    m_start.append('<');
    appendName(m_start, m_name);
}

void TasksXMLElement::setAttribute(QStringView name, QStringView value)
{
    if (!m_content.isEmpty())
        fatal(QStringLiteral("XML attribute set after content"));
    m_start.append(' ');
    TasksXML::appendEscapedAttribute(m_start, name);
    m_start.append("=\"", 2);
    TasksXML::appendEscapedAttribute(m_start, value);
    m_start.append('"');
}

void TasksXMLElement::appendChild(const TasksXMLElement& child)
{
    // Copies the child's bytes as they are now; later changes to the child do not reach this
    // element.
    child.appendTo(m_content);
}

void TasksXMLElement::appendText(QStringView text)
{
    TasksXML::appendEscapedText(m_content, text);
}

void TasksXMLElement::appendTo(QByteArray& out) const
{
    out.append(m_start);
    out.append('>');
    out.append(m_content);
    out.append("</", 2);
    appendName(out, m_name);
    out.append('>');
}

QByteArray TasksXMLElement::startTag() const
{
    return m_start + '>';
}

QByteArray TasksXMLElement::endTag() const
{
    QByteArray out("</", 2);
    appendName(out, m_name);
    out.append('>');
    return out;
}

QByteArray TasksXMLElement::xmlData() const
{
    QByteArray out;
    // The 4 covers the closing bracket of the start tag and the three brackets and slash
    // characters of the end tag.
    out.reserve(m_start.size() + m_content.size() + m_name.size() + 4);
    appendTo(out);
    return out;
}

namespace TasksXML {

namespace {
// '<value name="…" type="…">' of one attribute, made once: an export writes the same dozen
// heads hundreds of thousands of times.
const QByteArray& valueHead(const QString& name, AttributeType type)
{
    struct Head {
        QString name;
        AttributeType type;
        QByteArray bytes;
    };
    // One list per thread, so no lock is needed. The search is linear, which suits the few
    // different heads; name and type together form the key.
    thread_local std::vector<Head> heads;
    for (const Head& head : heads) {
        if (head.type == type && head.name == name)
            return head.bytes;
    }
    QByteArray bytes("<value name=\"");
    appendEscapedAttribute(bytes, name);
    bytes.append("\" type=\"", 8);
    appendCode(bytes, type);
    bytes.append("\">", 2);
    heads.push_back({ name, type, bytes });
    // This reference lasts only until the next new head is added, which may move the list.
    // appendValue() copies the bytes before it asks for another.
    return heads.back().bytes;
}

void appendValue(QByteArray& out, const QString& name, const AttributeDescription& attribute,
    const ManagedObject& object)
{
    out.append(valueHead(name, attribute.type));
    appendValueText(out, attribute.type, object.value(name));
    out.append("</value>", 8);
}

void appendValues(QByteArray& out, const ManagedObject& object)
{
    for (const AttributeDescription& attribute : object.entity().attributes())
        appendValue(out, attribute.name, attribute, object);
}
} // namespace

void appendValueElement(TasksXMLElement& parent, const QString& name,
    const AttributeDescription& attribute, const ManagedObject& object)
{
    appendValue(parent.content(), name, attribute, object);
}

// Produces the same bytes as appendValue() by way of setAttribute(). A change to the names or
// order of the attributes has to be made in valueHead() too.
TasksXMLElement valueElement(
    const QString& name, const AttributeDescription& attribute, const ManagedObject& object)
{
    TasksXMLElement element(QString::fromUtf16(valueElementName));
    element.setAttribute(u"name", name);
    QByteArray code;
    appendCode(code, attribute.type);
    element.setAttribute(u"type", QString::fromLatin1(code));
    appendValueText(element.content(), attribute.type, object.value(name));
    return element;
}

void appendValueElements(TasksXMLElement& parent, const ManagedObject& object)
{
    appendValues(parent.content(), object);
}

TasksXMLElement taskElement(const TavrinTask& task)
{
    TasksXMLElement element(QString::fromUtf16(taskElementName));
    appendValues(element.content(), task);
    return element;
}

TasksXMLElement runElement(const TavrinRun& run)
{
    TasksXMLElement element(QString::fromUtf16(runElementName));
    appendValues(element.content(), run);
    return element;
}

// The tags are spelled out here instead of taken from runElementName, so the two must be changed
// together. The number beside each literal is its exact length and must follow any change of the
// text.
void appendRun(QByteArray& out, const TavrinRun& run)
{
    out.append("<run>", 5);
    appendValues(out, run);
    out.append("</run>", 6);
}

namespace {
void appendRuns(QByteArray& out, const TavrinTask& task)
{
    for (const auto& run : task.sessions())
        appendRun(out, *run);
}
} // namespace

TasksXMLElement sessionsElement(const TavrinTask& task)
{
    TasksXMLElement element(QString::fromUtf16(sessionsElementName));
    appendRuns(element.content(), task);
    return element;
}

// The sessions element is written even for a task without runs, as "<sessions></sessions>". Runs
// keep the order in which sessions() returns them.
void appendTask(QByteArray& out, const TavrinTask& task)
{
    out.append("<task>", 6);
    appendValues(out, task);
    out.append("<sessions>", 10);
    appendRuns(out, task);
    // Both end tags in one piece: 11 characters for sessions and 7 for task.
    out.append("</sessions></task>", 18);
}

} // namespace TasksXML
