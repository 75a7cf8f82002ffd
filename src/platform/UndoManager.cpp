/*
 * Keeps undo and redo stacks of closure groups. Registered closures gather in the innermost open
 * group, and nested groups fold into their parent until the outermost one is pushed on a stack.
 * replay() serves both directions: it takes the newest group, runs it backwards and collects what
 * the closures register as the group for the opposite stack. m_state tells push() which stack that
 * is.
 */
#include "platform/UndoManager.h"

#include "platform/Localization.h"
#include "platform/NotificationCenter.h"

const QString UndoManager::didChangeNotification
    = QStringLiteral("undoManagerDidChangeNotification");

void UndoManager::enableUndoRegistration()
{
    // Calls nest as a counter that starts at 1, so the first enable turns registration on. Extra
    // enables stop at zero and are not saved up against a later disable.
    if (m_disabled > 0)
        --m_disabled;
}

void UndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

bool UndoManager::isUndoRegistrationEnabled() const
{
    return m_disabled == 0;
}

void UndoManager::beginUndoGrouping()
{
    m_open.push_back({});
}

void UndoManager::endUndoGrouping()
{
    if (m_open.empty())
        return;
    Group group = std::move(m_open.back());
    m_open.pop_back();
    if (!m_open.empty()) {
        // A nested group folds into its parent; the outer name wins unless it has none.
        Group& parent = m_open.back();
        for (auto& action : group.actions)
            parent.actions.push_back(std::move(action));
        if (parent.name.isEmpty())
            parent.name = group.name;
        return;
    }
    push(std::move(group));
    changed();
}

void UndoManager::push(Group group)
{
    // An empty group would be an undo step that does nothing.
    if (group.actions.empty())
        return;
    // What is registered while undoing becomes redo work. A redo puts its group back on the undo
    // stack and keeps the remaining redo groups; only a new action in the normal state clears
    // them.
    if (m_state == State::Undoing) {
        m_redo.push_back(std::move(group));
    } else {
        if (m_state == State::Normal)
            m_redo.clear();
        m_undo.push_back(std::move(group));
    }
}

void UndoManager::registerUndo(std::function<void()> action)
{
    // An empty std::function is refused here because calling it in replay() would throw.
    if (!isUndoRegistrationEnabled() || !action)
        return;
    if (m_open.empty()) {
        push(Group { {}, { std::move(action) } });
        changed();
        return;
    }
    m_open.back().actions.push_back(std::move(action));
}

void UndoManager::setActionName(const QString& name)
{
    // The outermost group gets the name even when nested ones are open, since its name wins when
    // they fold.
    if (!m_open.empty())
        m_open.front().name = name;
    else if (!m_undo.empty())
        m_undo.back().name = name;
}

QString UndoManager::undoActionName() const
{
    return m_undo.empty() ? QString() : m_undo.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redo.empty() ? QString() : m_redo.back().name;
}

QString UndoManager::undoMenuItemTitle() const
{
    const QString name = undoActionName();
    if (name.isEmpty())
        return localized("Undo", "Undo menu item without an action name");
    return formatted(localized("Undo %@", "Undo menu item, %@ is the action name"), { name });
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    if (name.isEmpty())
        return localized("Redo", "Redo menu item without an action name");
    return formatted(localized("Redo %@", "Redo menu item, %@ is the action name"), { name });
}

void UndoManager::replay(std::vector<Group>& from, State state)
{
    // Only a single open group is closed. With two or more open, the check below makes the call do
    // nothing.
    if (m_open.size() == 1)
        endUndoGrouping();
    if (from.empty() || !m_open.empty())
        return;
    // The group leaves its stack before its closures run, because they may change the stacks.
    Group group = std::move(from.back());
    from.pop_back();
    const State previousState = m_state;
    const int previousDisabled = m_disabled;
    m_state = state;
    m_disabled = 0;
    m_open.push_back(Group { group.name, {} });
    // Undoing {a, b} runs b, then a. Their inverses register in that order, so the redo, reversed
    // again, runs a's inverse first and b's second.
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        (*it)();
    Group inverse = std::move(m_open.back());
    m_open.pop_back();
    inverse.name = group.name;
    // Pushed while m_state still holds the replay state; in the normal state an undo's inverse
    // would land on the undo stack and clear redo.
    push(std::move(inverse));
    m_disabled = previousDisabled;
    m_state = previousState;
    changed();
}

void UndoManager::undo()
{
    replay(m_undo, State::Undoing);
}

void UndoManager::redo()
{
    replay(m_redo, State::Redoing);
}

void UndoManager::removeAllActions()
{
    m_undo.clear();
    m_redo.clear();
    m_open.clear();
    changed();
}

void UndoManager::changed()
{
    NotificationCenter::defaultCenter().post(didChangeNotification, this);
}
