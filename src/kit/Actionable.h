#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

// A control that reports its use either to a target and action (a slot-like method found by
// name) or to a closure. Setting a closure points the target and action at the control's own
// handleAction; clearing it clears both, so the control then sends nothing at all.
class Actionable {
public:
    // Gets the control itself; a handler that needs the concrete control casts it
    // (dynamic_cast<MenuItem&>(sender)).
    using ActionHandler = std::function<void(Actionable& sender)>;

    virtual ~Actionable() = default;

    // Not owned; a destroyed target reads as none.
    virtual QObject* target() const = 0;
    virtual void setTarget(QObject* target) = 0;
    // The name of an invokable method of the target taking the sender as a QObject*, for
    // example "handleAction"; empty for none.
    virtual QByteArray action() const = 0;
    virtual void setAction(const QByteArray& action) = 0;

    virtual const ActionHandler& actionHandler() const = 0;
    virtual void setActionHandler(ActionHandler handler) = 0;
    // Calls the handler with the control itself (not `sender`); nothing without a handler.
    virtual void handleAction(QObject* sender) = 0;
};
