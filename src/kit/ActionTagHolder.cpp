/*
 * Finds the integer tag of a command's sender, and lets an action's data serve as such a tag.
 */
#include "kit/ActionTagHolder.h"

#include <QAction>
#include <QVariant>

ActionTagHolder::ActionTagHolder(QAction* action)
    : m_action(action)
{
}

int ActionTagHolder::tag() const
{
    return m_action ? m_action->data().toInt() : 0;
}

void ActionTagHolder::setTag(int tag)
{
    if (m_action)
        m_action->setData(tag);
}

std::optional<int> senderTag(QObject* sender)
{
    if (!sender)
        return std::nullopt;
    // A TagHolder wins over a "tag" property on the same object.
    if (auto* holder = dynamic_cast<TagHolder*>(sender))
        return holder->tag();
    const QVariant value = qobject_cast<QAction*>(sender) ? qobject_cast<QAction*>(sender)->data()
                                                          : sender->property("tag");
    bool ok = false;
    const int tag = value.toInt(&ok);
    // toInt() also returns 0 on failure, so ok separates a real 0 from text like "abc".
    if (!value.isValid() || !ok)
        return std::nullopt;
    return tag;
}
