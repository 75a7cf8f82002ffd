/*
 * Builds a row of icon buttons that act as one control. Clicks from the user and calls from code
 * both go through performClick(), which records the segment and then runs the single action
 * handler. The per-segment setters look the button up through button() and do nothing for an index
 * out of range.
 */
#include "kit/SegmentedControl.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

SegmentedControl::SegmentedControl(int segmentCount, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < segmentCount; ++i) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(button, &QToolButton::clicked, this, [this, i] { performClick(i); });
        layout->addWidget(button);
        m_segments.emplace_back(button);
    }
}

SegmentedControl::~SegmentedControl() = default;

QToolButton* SegmentedControl::button(int segment) const
{
    // Also null when the button has been destroyed, since the list holds QPointers.
    return segment >= 0 && segment < segmentCount() ? m_segments[std::size_t(segment)].data()
                                                    : nullptr;
}

void SegmentedControl::setSegmentIcon(int segment, const QIcon& icon)
{
    if (QToolButton* b = button(segment))
        b->setIcon(icon);
}

void SegmentedControl::setSegmentToolTip(int segment, const QString& toolTip)
{
    if (QToolButton* b = button(segment)) {
        b->setToolTip(toolTip);
        // The button shows an icon alone, so the tooltip doubles as its name for screen readers.
        b->setAccessibleName(toolTip);
    }
}

void SegmentedControl::setSegmentEnabled(int segment, bool enabled)
{
    if (QToolButton* b = button(segment))
        b->setEnabled(enabled);
}

bool SegmentedControl::isSegmentEnabled(int segment) const
{
    const QToolButton* b = button(segment);
    // Reads the segment's own setting; isEnabled() would also be false while the whole control is
    // disabled.
    return b && !b->testAttribute(Qt::WA_ForceDisabled);
}

void SegmentedControl::setSegmentMenu(int segment, QMenu* menu)
{
    if (QToolButton* b = button(segment)) {
        b->setMenu(menu);
        b->setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    }
}

QMenu* SegmentedControl::segmentMenu(int segment) const
{
    const QToolButton* b = button(segment);
    return b ? b->menu() : nullptr;
}

void SegmentedControl::performClick(int segment)
{
    if (!isSegmentEnabled(segment))
        return;
    // Stored before the call, so the handler can read selectedSegment(). Clicking the same segment
    // again runs the handler again.
    m_selected = segment;
    if (m_action)
        m_action(*this);
}
