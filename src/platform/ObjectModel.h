#pragma once

#include "platform/EntityDescription.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The entities of a store and the steps that build and upgrade its schema. Step i (0-based)
// brings the schema from version i to version i + 1 (PRAGMA user_version).
class ObjectModel {
public:
    ObjectModel(QString name, std::vector<std::shared_ptr<EntityDescription>> entities,
        QStringList schemaSteps);

    const QString& name() const { return m_name; }
    const std::vector<std::shared_ptr<EntityDescription>>& entities() const { return m_entities; }
    // nullptr when the model has no entity of that name.
    const EntityDescription* entity(const QString& name) const;
    const QStringList& schemaSteps() const { return m_steps; }
    int version() const { return int(m_steps.size()); }

private:
    QString m_name;
    std::vector<std::shared_ptr<EntityDescription>> m_entities;
    QStringList m_steps;
};
