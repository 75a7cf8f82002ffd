#pragma once

#include "platform/ManagedObject.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ObjectContext;
class TavrinTask;

// A tag on tasks. Part of the model; nothing else uses it yet.
class TavrinTag : public ManagedObject {
public:
    enum Attribute { Name, Color };
    enum Relationship { Tasks };
    static constexpr const char* entityName = "TavrinTag";

    explicit TavrinTag(const EntityDescription& entity)
        : ManagedObject(entity)
    {
    }

    // Fatal "invalid entity" when the model has no tags.
    static std::shared_ptr<TavrinTag> create(ObjectContext& context);

    std::optional<QString> name() const;
    void setName(std::optional<QString> name);
    // Archived color data.
    std::optional<QByteArray> color() const;
    void setColor(std::optional<QByteArray> color);

    std::vector<std::shared_ptr<TavrinTask>> tasks() const;
    void addToTasks(const std::shared_ptr<TavrinTask>& task);
    void removeFromTasks(const std::shared_ptr<TavrinTask>& task);
};
