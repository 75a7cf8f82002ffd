/*
 * Sends closures and named methods down one path, sendAction(), which calls the target's method by
 * name. A later setTarget() or setAction() therefore diverts reports from a closure that is still
 * stored.
 */
#include "kit/Actionable.h"

void Actionable::setActionHandler(ActionHandler handler)
{
    m_actionHandler = std::move(handler);
    if (m_actionHandler) {
        m_target = dynamic_cast<QObject*>(this);
        m_action = QByteArrayLiteral("handleAction");
    } else {
        m_target = nullptr;
        m_action.clear();
    }
}

void Actionable::handleAction(QObject*)
{
    if (m_actionHandler) {
        // A handler that replaces itself must not destroy the closure that is running.
        const ActionHandler handler = m_actionHandler;
        handler(*this);
    }
}

void Actionable::sendAction()
{
    if (m_action.isEmpty() || !m_target)
        return;
    // The direct connection runs the method before sendAction() returns.
    QMetaObject::invokeMethod(m_target.data(), m_action.constData(), Qt::DirectConnection,
        Q_ARG(QObject*, dynamic_cast<QObject*>(this)));
}
