#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>

// A control that reports its use either to a target and action (a slot-like method found by
// name) or to a closure. Setting a closure points the target and action at the control's own
// handleAction; clearing it clears both, so the control then sends nothing at all.
//
// The control derives from a QObject class and from this one, and declares handleAction()
// Q_INVOKABLE, passing it on here, so that the action can name it.
class Actionable {
public:
    // Gets the control itself; a handler that needs the concrete control casts it
    // (dynamic_cast<MenuItem&>(sender)).
    using ActionHandler = std::function<void(Actionable& sender)>;

    virtual ~Actionable() = default;

    // Not owned; a destroyed target reads as none.
    QObject* target() const { return m_target; }
    void setTarget(QObject* target) { m_target = target; }
    // The name of an invokable method of the target taking the sender as a QObject*, for
    // example "handleAction"; empty for none.
    QByteArray action() const { return m_action; }
    void setAction(const QByteArray& action) { m_action = action; }

    const ActionHandler& actionHandler() const { return m_actionHandler; }
    void setActionHandler(ActionHandler handler);
    // Calls the handler with the control itself (not `sender`); nothing without a handler.
    virtual void handleAction(QObject* sender);

    // Sends the action to the target with the control as the sender; nothing without both.
    void sendAction();

private:
    QPointer<QObject> m_target;
    QByteArray m_action;
    ActionHandler m_actionHandler;
};
