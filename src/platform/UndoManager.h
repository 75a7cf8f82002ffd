#pragma once

#include <QString>

#include <functional>
#include <vector>

// Undo and redo of named groups of registered closures.
//
// Nothing is grouped by event: an undoable operation opens a group itself, usually with
// registration enabled only around it. Registration starts disabled. Undo runs a group's
// closures in reverse order with registration on, so the closures' own registrations make the
// redo group (and redo's make the undo group again).
class UndoManager {
public:
    // Posted on the default centre, with the manager as sender, after the stacks changed.
    static const QString didChangeNotification;

    UndoManager() = default;
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void enableUndoRegistration();
    void disableUndoRegistration();
    bool isUndoRegistrationEnabled() const;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(m_open.size()); }

    // Ignored while registration is disabled. Outside any group the closure makes a group of
    // its own.
    void registerUndo(std::function<void()> action);
    // Names the group being built (or, outside a group, the newest undo group).
    void setActionName(const QString& name);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>" and "Redo <name>", localized; just "Undo" / "Redo" without a name.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    // An open top-level group is closed first.
    void undo();
    void redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    void removeAllActions();

private:
    struct Group {
        QString name;
        std::vector<std::function<void()>> actions;
    };
    enum class State { Normal, Undoing, Redoing };

    void push(Group group);
    void replay(std::vector<Group>& from, State state);
    void changed();

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    std::vector<Group> m_open;
    int m_disabled = 1;
    State m_state = State::Normal;
};
