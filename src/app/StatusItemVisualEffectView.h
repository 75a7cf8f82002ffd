#pragma once

#include <QWidget>

#include <functional>

// The background of the tray popover: the window colour with a thin border, since the popover
// has no frame of its own. A double click on it (with every key of modifierFlags() held) runs
// doubleClickAction(); single clicks and other double clicks do nothing.
class StatusItemVisualEffectView : public QWidget {
    Q_OBJECT

public:
    explicit StatusItemVisualEffectView(QWidget* parent = nullptr);

    Qt::KeyboardModifiers modifierFlags() const { return m_modifierFlags; }
    void setModifierFlags(Qt::KeyboardModifiers flags) { m_modifierFlags = flags; }
    const std::function<void()>& doubleClickAction() const { return m_doubleClickAction; }
    void setDoubleClickAction(std::function<void()> action)
    {
        m_doubleClickAction = std::move(action);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::KeyboardModifiers m_modifierFlags;
    std::function<void()> m_doubleClickAction;
    // The release that ends a double click is the one that acts, as a mouse-up with a click
    // count of two would.
    bool m_secondClick = false;
};
