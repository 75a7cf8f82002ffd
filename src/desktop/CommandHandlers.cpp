/*
 * Answers commands from a hash of closures keyed by selector. A key's presence alone decides
 * whether the command is handled, so an entry with an empty closure still claims it but does
 * nothing.
 */
#include "desktop/CommandHandlers.h"

void CommandHandlers::on(const QString& command, Perform perform, Validate validate)
{
    m_entries.insert(command, Entry { std::move(perform), std::move(validate) });
}

void CommandHandlers::remove(const QString& command)
{
    m_entries.remove(command);
}

bool CommandHandlers::handlesCommand(const QString& command) const
{
    return m_entries.contains(command);
}

void CommandHandlers::performCommand(const QString& command, QObject* sender)
{
    // A copy: the handler may replace or remove its own entry.
    const auto it = m_entries.constFind(command);
    if (it == m_entries.constEnd() || !it->perform)
        return;
    const Perform perform = it->perform;
    perform(sender);
}

std::optional<bool> CommandHandlers::validateCommand(const QString& command, QAction* action)
{
    const auto it = m_entries.constFind(command);
    // No opinion without a validator, which the router takes as enabled.
    if (it == m_entries.constEnd() || !it->validate)
        return std::nullopt;
    // Copied for the same reason as in performCommand().
    const Validate validate = it->validate;
    return validate(action);
}
