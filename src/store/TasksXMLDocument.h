#pragma once

#include "platform/StoreResult.h"
#include "store/TasksXMLElement.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A whole tasks XML document: the declaration (version "1.0", encoding "UTF-8") and one root
// element holding the given elements in order, serialized without added indentation.
class TasksXMLDocument {
public:
    TasksXMLDocument(QString rootName, const std::vector<TasksXMLElement>& children);
    // An empty root, for writers that build the children in place.
    explicit TasksXMLDocument(QString rootName);

    // "<?xml version="1.0" encoding="UTF-8"?>", the start of every file.
    static QByteArray declaration();
    QString version() const { return QStringLiteral("1.0"); }
    QString characterEncoding() const { return QStringLiteral("UTF-8"); }
    const TasksXMLElement& rootElement() const { return m_root; }
    TasksXMLElement& rootElement() { return m_root; }

    // The document's bytes.
    QByteArray xmlData() const;
    // Writes the bytes to `path` through a temporary file renamed into place; an existing file
    // stays as it was unless the whole document was written.
    StoreResult write(const QString& path) const;

private:
    TasksXMLElement m_root;
};
