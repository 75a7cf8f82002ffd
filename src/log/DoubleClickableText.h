#pragma once

#include <QLabel>

#include <functional>

// A text that runs an action when it is double-clicked with at least the given modifier keys
// held (extra keys are allowed). The action runs as the double click's button goes up; a third
// click of a burst runs nothing.
class DoubleClickableText : public QLabel {
    Q_OBJECT

public:
    explicit DoubleClickableText(QWidget* parent = nullptr);

    Qt::KeyboardModifiers modifierFlags() const { return m_modifierFlags; }
    void setModifierFlags(Qt::KeyboardModifiers flags) { m_modifierFlags = flags; }
    const std::function<void()>& doubleClickAction() const { return m_doubleClickAction; }
    void setDoubleClickAction(std::function<void()> action)
    {
        m_doubleClickAction = std::move(action);
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::KeyboardModifiers m_modifierFlags = Qt::NoModifier;
    std::function<void()> m_doubleClickAction;
    // Set by the second press of a burst, until its release.
    bool m_secondClick = false;
};
