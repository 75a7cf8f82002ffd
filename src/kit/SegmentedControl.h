#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QToolButton;

// A row of momentary segments side by side. A click on a segment makes it the selected
// segment and calls the action closure; a segment may carry a menu, opened from the arrow at
// its side (the segment's own click still acts). Disabled segments take no clicks.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    using Action = std::function<void(SegmentedControl& sender)>;

    explicit SegmentedControl(int segmentCount, QWidget* parent = nullptr);
    ~SegmentedControl() override;

    int segmentCount() const { return int(m_segments.size()); }
    void setSegmentIcon(int segment, const QIcon& icon);
    void setSegmentToolTip(int segment, const QString& toolTip);
    void setSegmentEnabled(int segment, bool enabled);
    bool isSegmentEnabled(int segment) const;
    // The segment's menu (not owned; keep it alive as long as the control); null for none.
    void setSegmentMenu(int segment, QMenu* menu);
    QMenu* segmentMenu(int segment) const;

    // The segment clicked last; -1 before any.
    int selectedSegment() const { return m_selected; }
    void setActionHandler(Action action) { m_action = std::move(action); }

    // What a click on the segment does, when it is enabled.
    void performClick(int segment);
    // The segment's button, for tests and accessibility.
    QToolButton* button(int segment) const;

private:
    std::vector<QPointer<QToolButton>> m_segments;
    int m_selected = -1;
    Action m_action;
};
