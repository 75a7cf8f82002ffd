#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QVBoxLayout;

// The stack of the session editor's span rows, of which one shows at a time. Alt+double-click
// on the rows calls optionDoubleClickAction; so does the context-menu item "Zoom mode", for
// desktops whose window manager keeps Alt+click for itself.
class SpanStackView : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void()>;

    // A row with this priority or more always shows; one with less is hidden.
    static constexpr int mustHoldPriority = 1000;

    explicit SpanStackView(QWidget* parent = nullptr);
    ~SpanStackView() override;

    const Action& optionDoubleClickAction() const { return m_optionDoubleClickAction; }
    void setOptionDoubleClickAction(Action action)
    {
        m_optionDoubleClickAction = std::move(action);
    }

    // Adds a row below the others; the stack takes it as its child.
    void addRow(QWidget* row);
    // The row shows only with mustHoldPriority; the stack keeps no room for a hidden row.
    void setVisibilityPriority(QWidget* row, int priority);
    int visibilityPriority(const QWidget* row) const;

    // Whether the context menu's "Zoom mode" item shows as checked.
    bool zoomModeChecked() const { return m_zoomModeChecked; }
    void setZoomModeChecked(bool checked) { m_zoomModeChecked = checked; }
    // The context menu of the rows, owned by the caller: one checkable item, "Zoom mode".
    QMenu* makeContextMenu(QWidget* parent);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Row {
        QWidget* widget;
        int priority;
    };
    QVBoxLayout* m_layout = nullptr;
    std::vector<Row> m_rows;
    Action m_optionDoubleClickAction;
    bool m_zoomModeChecked = false;
    // The release that ends a double click is the one the toggle waits for.
    bool m_doubleClickPressed = false;
};
