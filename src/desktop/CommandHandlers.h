#pragma once

#include "desktop/CommandResponder.h"

#include <QHash>

#include <functional>

// A responder made of a table of closures, for controllers that would rather register their
// commands than override the three calls.
class CommandHandlers : public CommandResponder {
public:
    using Perform = std::function<void(QObject* sender)>;
    using Validate = std::function<std::optional<bool>(QAction* action)>;

    // Handles `command` with `perform`; `validate` (optional) decides availability. Replaces
    // an earlier registration of the same command.
    void on(const QString& command, Perform perform, Validate validate = {});
    void remove(const QString& command);

    bool handlesCommand(const QString& command) const override;
    void performCommand(const QString& command, QObject* sender) override;
    std::optional<bool> validateCommand(const QString& command, QAction* action) override;

private:
    struct Entry {
        Perform perform;
        Validate validate;
    };
    QHash<QString, Entry> m_entries;
};
