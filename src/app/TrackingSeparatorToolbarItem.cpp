/*
 * Keeps the right edge of a toolbar widget over a splitter's divider. Event filters on the item,
 * the splitter and the pane before the divider call track(), which works out the width from both
 * positions in window coordinates. paintEvent() then draws the rule in the last column.
 */
#include "app/TrackingSeparatorToolbarItem.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>

TrackingSeparatorToolbarItem::TrackingSeparatorToolbarItem(
    const QString& identifier, QSplitter* splitView, int dividerIndex, QWidget* parent)
    : QWidget(parent)
    , m_identifier(identifier)
    , m_splitView(splitView)
    , m_dividerIndex(dividerIndex)
{
    setObjectName(identifier);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(m_width);
    // Its own place moves when the items before it change.
    installEventFilter(this);
    if (m_splitView) {
        m_splitView->installEventFilter(this);
        // Dragging the divider resizes this pane while the splitter keeps its size.
        if (QWidget* pane = m_splitView->widget(dividerIndex))
            pane->installEventFilter(this);
    }
}

TrackingSeparatorToolbarItem::~TrackingSeparatorToolbarItem()
{
    // The QPointer is null if the splitter was destroyed first.
    if (m_splitView) {
        m_splitView->removeEventFilter(this);
        if (QWidget* pane = m_splitView->widget(m_dividerIndex))
            pane->removeEventFilter(this);
    }
}

int TrackingSeparatorToolbarItem::dividerX() const
{
    // Divider i of a QSplitter is the handle in front of widget i + 1.
    QWidget* handle = m_splitView ? m_splitView->handle(m_dividerIndex + 1) : nullptr;
    if (!handle || !window())
        return -1;
    return handle->mapTo(window(), QPoint(0, 0)).x();
}

QSize TrackingSeparatorToolbarItem::sizeHint() const
{
    return QSize(m_width, 16);
}

void TrackingSeparatorToolbarItem::track()
{
    const int divider = dividerX();
    if (divider < 0 || !window())
        return;
    // With left at 40 and the divider at 200 the width is 161, so the last column lies at 200. A
    // divider left of the item gives the minimum of 1.
    const int left = mapTo(window(), QPoint(0, 0)).x();
    // The rule is the item's last column.
    const int width = std::max(1, divider - left + 1);
    if (width == m_width)
        return;
    // Stored before setFixedWidth(), whose resize comes back here through the filter and must find
    // the width unchanged to stop.
    m_width = width;
    setFixedWidth(width);
    update();
}

bool TrackingSeparatorToolbarItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move
        || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        track();
    return QWidget::eventFilter(watched, event);
}

void TrackingSeparatorToolbarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(width() - 1, 0, width() - 1, height());
}
