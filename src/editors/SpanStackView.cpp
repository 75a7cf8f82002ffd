/*
 * Stacks rows without gaps, shows or hides them by priority, and runs one stored action from
 * either a double click with Alt or a context-menu item. The double-click path spans two events:
 * the double-click event arms a flag and the following release fires the action.
 */
#include "editors/SpanStackView.h"

#include "platform/Localization.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

SpanStackView::SpanStackView(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

SpanStackView::~SpanStackView() = default;

void SpanStackView::addRow(QWidget* row)
{
    m_layout->addWidget(row);
    m_rows.push_back({ row, mustHoldPriority });
}

void SpanStackView::setVisibilityPriority(QWidget* row, int priority)
{
    const auto it = std::find_if(
        m_rows.begin(), m_rows.end(), [row](const Row& r) { return r.widget == row; });
    // A widget that was never added is left as it is.
    if (it == m_rows.end())
        return;
    it->priority = priority;
    row->setVisible(priority >= mustHoldPriority);
}

int SpanStackView::visibilityPriority(const QWidget* row) const
{
    const auto it = std::find_if(
        m_rows.begin(), m_rows.end(), [row](const Row& r) { return r.widget == row; });
    return it == m_rows.end() ? 0 : it->priority;
}

QMenu* SpanStackView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* zoom = menu->addAction(localized("Zoom mode", "Context menu item: toggles zoom mode"));
    zoom->setCheckable(true);
    // This check mark is only a starting state: choosing the item runs the action but leaves
    // m_zoomModeChecked alone, so the owner has to call setZoomModeChecked() for the next menu.
    zoom->setChecked(m_zoomModeChecked);
    connect(zoom, &QAction::triggered, this, [this] {
        if (m_optionDoubleClickAction)
            m_optionDoubleClickAction();
    });
    return menu;
}

void SpanStackView::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_doubleClickPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void SpanStackView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool endsDoubleClick = m_doubleClickPressed && event->button() == Qt::LeftButton;
    // Any release disarms the flag, so a later single click with Alt cannot fire the action.
    m_doubleClickPressed = false;
    if (endsDoubleClick && event->modifiers().testFlag(Qt::AltModifier)
        && m_optionDoubleClickAction)
        m_optionDoubleClickAction();
    // Nothing else happens on a release here, and it goes no further.
    event->accept();
}

void SpanStackView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup() returns at once, so the menu must outlive this call and delete itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}
