#include "kit/ActionTagHolder.h"

#include <QAction>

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
