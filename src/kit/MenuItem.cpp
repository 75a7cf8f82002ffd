#include "kit/MenuItem.h"

#include <QKeySequence>
#include <QMetaObject>

MenuItem::MenuItem(QObject* parent)
    : QAction(parent)
{
    wire();
}

MenuItem::MenuItem(
    const QString& title, const QByteArray& action, const QString& keyEquivalent, QObject* parent)
    : QAction(title, parent)
    , m_action(action)
{
    setKeyEquivalent(keyEquivalent);
    wire();
}

MenuItem::MenuItem(const QString& title, const QString& keyEquivalent,
    const QVariant& representedObject, ActionHandler handler, QObject* parent)
    : MenuItem(title, QByteArray(), keyEquivalent, parent)
{
    m_representedObject = representedObject;
    setActionHandler(std::move(handler));
}

void MenuItem::wire()
{
    connect(this, &QAction::triggered, this, [this] { sendAction(); });
}

void MenuItem::setActionHandler(ActionHandler handler)
{
    m_actionHandler = std::move(handler);
    if (m_actionHandler) {
        m_target = this;
        m_action = QByteArrayLiteral("handleAction");
    } else {
        m_target = nullptr;
        m_action.clear();
    }
}

void MenuItem::handleAction(QObject*)
{
    if (m_actionHandler) {
        // A handler that replaces itself must not destroy the closure that is running.
        const ActionHandler handler = m_actionHandler;
        handler(*this);
    }
}

void MenuItem::setKeyEquivalent(const QString& key)
{
    m_keyEquivalent = key;
    if (key.size() != 1) {
        setShortcut(QKeySequence());
        return;
    }
    const QChar c = key.at(0);
    const int base = c.toUpper().unicode();
    const bool shifted = c.isLetter() && c.isUpper();
    setShortcut(QKeySequence(
        QKeyCombination(shifted ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier,
            static_cast<Qt::Key>(base))));
}

void MenuItem::sendAction()
{
    if (m_action.isEmpty() || !m_target)
        return;
    QMetaObject::invokeMethod(
        m_target.data(), m_action.constData(), Qt::DirectConnection, Q_ARG(QObject*, this));
}
