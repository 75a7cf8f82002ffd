#pragma once

#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <utility>

// A widget of type `Base` that runs an action when it is double-clicked with at least the
// given modifier keys held (extra keys are allowed). The action runs as the double click's
// button goes up, as a mouse-up with a click count of two would; a third click of a burst runs
// nothing. `buttons` are the mouse buttons whose double click counts.
template <class Base> class DoubleClickable : public Base {
public:
    explicit DoubleClickable(QWidget* parent = nullptr, Qt::MouseButtons buttons = Qt::AllButtons)
        : Base(parent)
        , m_buttons(buttons)
    {
    }

    Qt::KeyboardModifiers modifierFlags() const { return m_modifierFlags; }
    void setModifierFlags(Qt::KeyboardModifiers flags) { m_modifierFlags = flags; }
    const std::function<void()>& doubleClickAction() const { return m_doubleClickAction; }
    void setDoubleClickAction(std::function<void()> action)
    {
        m_doubleClickAction = std::move(action);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_secondClick = (event->button() & m_buttons) != 0;
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool second = std::exchange(m_secondClick, false);
        event->accept();
        if (!second || (event->modifiers() & m_modifierFlags) != m_modifierFlags)
            return;
        // A copy: the action may replace itself.
        if (const auto action = m_doubleClickAction)
            action();
    }

    // A press that begins a new burst: a double click before it no longer counts.
    void forgetDoubleClick() { m_secondClick = false; }

private:
    Qt::MouseButtons m_buttons;
    Qt::KeyboardModifiers m_modifierFlags = Qt::NoModifier;
    std::function<void()> m_doubleClickAction;
    // Set by the second press of a burst, until its release.
    bool m_secondClick = false;
};
