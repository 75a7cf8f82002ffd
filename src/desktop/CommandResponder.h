#pragma once

#include <QString>

#include <optional>

class QAction;
class QObject;

// A link of the responder chain: the focused widget, its parents up to its window, the window's
// controller, then the application responders. Commands are named by selector-like strings
// ("saveAction:", "pauseSession:"); the first link that handles a command gets it.
//
// A widget joins the chain by deriving from this class; an object that is not a widget (a
// window or view controller) is attached to the widget it controls and answers right after it.
class CommandResponder {
public:
    CommandResponder() = default;
    CommandResponder(const CommandResponder&) = delete;
    CommandResponder& operator=(const CommandResponder&) = delete;
    // Leaves every attachment and every router, so a chain never reaches a dead responder.
    virtual ~CommandResponder();

    virtual bool handlesCommand(const QString& command) const = 0;
    // Called only for a command this responder handles. `sender` is the action (or the control)
    // that sent it, and may be null.
    virtual void performCommand(const QString& command, QObject* sender) = 0;
    // Whether the command is available now: nullopt leaves it enabled. May set the action's
    // check mark or title. Called only for a command this responder handles; `action` may be
    // null when a command is checked outside a menu.
    virtual std::optional<bool> validateCommand(const QString& command, QAction* action);

    // Places `responder` in the chain right after `object` (not owned). The link goes when
    // either of them is destroyed; attaching again replaces it, nullptr removes it.
    static void attach(QObject* object, CommandResponder* responder);
    static CommandResponder* attached(const QObject* object);
};
