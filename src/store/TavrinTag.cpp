/*
 * Gives typed access to a tag's name, color and tasks, which are kept as attributes and relations
 * of the underlying managed object.
 */
#include "store/TavrinTag.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "store/TavrinTask.h"

std::shared_ptr<TavrinTag> TavrinTag::create(ObjectContext& context)
{
    const EntityDescription* entity = context.model().entity(QLatin1String(entityName));
    if (!entity)
        fatal(QStringLiteral("invalid entity"));
    // The cast yields null when the object made for the entity is of another class, which is as
    // fatal as a missing entity.
    auto tag = std::dynamic_pointer_cast<TavrinTag>(context.insertObject(*entity));
    if (!tag)
        fatal(QStringLiteral("invalid entity"));
    return tag;
}

std::optional<QString> TavrinTag::name() const
{
    const QVariant& v = primitiveValue(Name);
    // An invalid variant means no name was set; an empty name is still a valid variant and comes
    // back as an empty string.
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

void TavrinTag::setName(std::optional<QString> name)
{
    setPrimitiveValue(Name, name ? QVariant(*name) : QVariant());
}

std::optional<QByteArray> TavrinTag::color() const
{
    const QVariant& v = primitiveValue(Color);
    return v.isValid() ? std::optional<QByteArray>(v.toByteArray()) : std::nullopt;
}

void TavrinTag::setColor(std::optional<QByteArray> color)
{
    // Passing nullopt stores an invalid variant, which color() reads back as nullopt.
    setPrimitiveValue(Color, color ? QVariant(*color) : QVariant());
}

std::vector<std::shared_ptr<TavrinTask>> TavrinTag::tasks() const
{
    return TavrinTask::cast(relatedObjects(Tasks));
}

void TavrinTag::addToTasks(const std::shared_ptr<TavrinTask>& task)
{
    addRelatedObject(Tasks, task);
}

void TavrinTag::removeFromTasks(const std::shared_ptr<TavrinTask>& task)
{
    removeRelatedObject(Tasks, task);
}
