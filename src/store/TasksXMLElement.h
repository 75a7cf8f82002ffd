#pragma once

#include "platform/EntityDescription.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

class ManagedObject;
class TavrinRun;
class TavrinTask;

// An element of the tasks XML file, written out as it is built: attributes first, then
// children and text in the order they are appended. Being bytes already, a whole export of
// years of runs costs little more than the bytes themselves. An element is always written with
// a start and an end tag, also when it is empty.
class TasksXMLElement {
public:
    explicit TasksXMLElement(QString name);

    const QString& name() const { return m_name; }
    // Attributes come before any content; an attribute set after content is a broken contract.
    void setAttribute(QStringView name, QStringView value);
    void appendChild(const TasksXMLElement& child);
    void appendText(QStringView text);
    // The raw content bytes, for writers that build children in place.
    QByteArray& content() { return m_content; }
    const QByteArray& content() const { return m_content; }
    bool hasContent() const { return !m_content.isEmpty(); }

    // "<name attributes>" and "</name>".
    QByteArray startTag() const;
    QByteArray endTag() const;
    // "<name attributes>content</name>" in UTF-8.
    void appendTo(QByteArray& out) const;
    QByteArray xmlData() const;

private:
    QString m_name;
    QByteArray m_start;
    QByteArray m_content;
};

namespace TasksXML {
inline constexpr char16_t valueElementName[] = u"value";
inline constexpr char16_t taskElementName[] = u"task";
inline constexpr char16_t sessionsElementName[] = u"sessions";
inline constexpr char16_t runElementName[] = u"run";

// The "value" element of one attribute of `object`, read by name: attributes "name" and
// "type" (the type code in decimal), text the value (or "nil").
TasksXMLElement valueElement(
    const QString& name, const AttributeDescription& attribute, const ManagedObject& object);
// The same element written straight into `parent`.
void appendValueElement(TasksXMLElement& parent, const QString& name,
    const AttributeDescription& attribute, const ManagedObject& object);
// Every attribute of the object's entity, in the entity's order; relationships are not values.
void appendValueElements(TasksXMLElement& parent, const ManagedObject& object);

// A "task" element with the task's values only (a log's export appends its own sessions).
TasksXMLElement taskElement(const TavrinTask& task);
// A "sessions" element with one "run" element per run of the task's sessions.
TasksXMLElement sessionsElement(const TavrinTask& task);
// The task's whole element, values and sessions, written straight into an export.
void appendTask(QByteArray& out, const TavrinTask& task);
// A "run" element with the run's values (its task is expressed by nesting, not written).
TasksXMLElement runElement(const TavrinRun& run);
// The same element written straight into `out`.
void appendRun(QByteArray& out, const TavrinRun& run);
} // namespace TasksXML
