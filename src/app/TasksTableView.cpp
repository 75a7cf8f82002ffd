/*
 * Lays task cells out in a scrolling column and makes them only for the rows on screen and a
 * margin around them. Row positions are running sums of the model's heights; model signals
 * recompute them, and layoutCells() then matches cells to rows, taking new ones from the delegate
 * and keeping unused ones hidden in a pool. Scrolling and resizing go through the same layout step
 * without asking again for cells that remain. The delegate also supplies drag data, row actions
 * and the verdict on drops, while the table does the hit testing and draws the drop line.
 * Positions must be up to date before any layout or hit test.
 */
#include "app/TasksTableView.h"

#include "app/TaskTableCellView.h"
#include "app/TaskTableModel.h"
#include "kit/ImageAssets.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

// The picture of a row action: its image on a rounded tile of its colour.
QIcon actionIcon(const TaskRowAction& action, const QPalette& palette)
{
    const int side = 32;
    // The pixmap is 64 by 64 pixels with a ratio of 2, so the drawing below works in a 32 by 32
    // square and stays sharp on dense screens.
    QPixmap tile(side * 2, side * 2);
    tile.setDevicePixelRatio(2);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = action.backgroundColor;
    // An action without a colour of its own is red if destructive and otherwise takes the
    // palette's middle tone.
    if (!color.isValid())
        color = action.style == TaskRowAction::Style::Destructive ? QColor(230, 60, 50)
                                                                  : palette.color(QPalette::Mid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(1, 1, side - 2, side - 2), 7, 7);
    QPixmap image = ImageAssets::imageNamed(action.imageName, 2);
    if (!image.isNull()) {
        // Only the shape of the picture counts: it is tinted white to stand out on the coloured
        // tile.
        const QImage white = ImageAssets::tinted(image.toImage(), Qt::white);
        painter.drawImage(QRectF(6, 6, side - 12, side - 12), white);
    } else {
        // No picture of that name: a plain mark that still tells the actions apart.
        const QStyle::StandardPixmap standard = action.imageName == QLatin1String("Trash")
            ? QStyle::SP_TrashIcon
            : action.imageName == QLatin1String("BackCircleArrow") ? QStyle::SP_BrowserReload
                                                                   : QStyle::SP_DialogApplyButton;
        const QPixmap fallback = QApplication::style()->standardIcon(standard).pixmap(20, 20);
        painter.drawImage(
            QRectF(6, 6, side - 12, side - 12), ImageAssets::tinted(fallback.toImage(), Qt::white));
    }
    painter.end();
    return QIcon(tile);
}

} // namespace

TasksTableView::TasksTableView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Drag events arrive at the viewport, which covers the area; the scroll area passes them on to
    // the handlers below.
    viewport()->setAcceptDrops(true);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    verticalScrollBar()->setSingleStep(20);
    // Kept as a replaceable function because QDrag::exec() blocks until the drag is over.
    m_dragExecutor = [](QDrag& drag) { return drag.exec(Qt::MoveAction); };
    // The keyboard walks the rows: a row whose control takes the focus comes into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* cell = now;
        // Climbs from the focused control to the direct child of the viewport, which is the cell.
        // Focus outside this table ends in null. Focus moves caused by a layout in progress are
        // ignored, as scrolling then would start from half-updated cells.
        while (cell && cell->parentWidget() != viewport())
            cell = cell->parentWidget();
        if (cell && !m_layingOut)
            scrollRowToVisible(rowForView(cell));
    });
}

TasksTableView::~TasksTableView() = default;

void TasksTableView::setModel(TaskTableModel* model)
{
    // Every connection to the old model is cut, or its signals would still rebuild this table.
    if (m_model)
        disconnect(m_model.data(), nullptr, this, nullptr);
    m_model = model;
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, &TasksTableView::modelWasReset);
        // A change of data rebuilds just the rows named, while the other signals may shift row
        // numbers and so rebuild all the cells.
        connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                rowsChanged(topLeft.row(), bottomRight.row());
            });
        connect(model, &QAbstractItemModel::rowsInserted, this, &TasksTableView::modelWasReset);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TasksTableView::modelWasReset);
        connect(model, &QAbstractItemModel::layoutChanged, this, &TasksTableView::modelWasReset);
    }
    // Also run for a null model: there are then no rows, and all cells go to the pool.
    modelWasReset();
}

int TasksTableView::numberOfRows() const
{
    return m_model ? m_model->rowCount() : 0;
}

TaskTableCellView* TasksTableView::makeView(const QString& identifier)
{
    // Prefer the cell that showed the same task before, so a reload keeps an edit where it is.
    auto same = m_reusable.end();
    // The row is known only while requestView() is asking. Called at another time it is -1, no
    // task is found, and the first cell of the right identifier is used.
    const auto task = m_model ? m_model->task(m_requestingRow) : nullptr;
    for (auto it = m_reusable.begin(); it != m_reusable.end(); ++it) {
        if (!*it || (*it)->identifier() != identifier)
            continue;
        // The first fitting cell is noted as a fallback, and a later one that shows the wanted
        // task replaces it. With pooled cells for tasks A, B and C, a request for B gets the
        // second, not the first.
        if (same == m_reusable.end() || (task && (*it)->task() == task))
            same = it;
        if (task && (*it)->task() == task)
            break;
    }
    if (same == m_reusable.end())
        return nullptr;
    TaskTableCellView* cell = *same;
    // Taken out of the pool, so the same cell cannot be handed out for two rows.
    m_reusable.erase(same);
    return cell;
}

TaskTableCellView* TasksTableView::viewAtRow(int row, bool makeIfNecessary)
{
    if (auto it = m_cells.find(row); it != m_cells.end() && it->second)
        return it->second;
    if (!makeIfNecessary)
        return nullptr;
    // A cell is never made outside the laid-out range, even on request, because the next layout
    // would put it straight into the pool.
    const auto [first, last] = laidOutRows();
    if (row < first || row > last)
        return nullptr;
    TaskTableCellView* cell = requestView(row);
    if (cell) {
        cell->setGeometry(rectOfRow(row));
        cell->show();
    }
    return cell;
}

int TasksTableView::rowForView(const QWidget* view) const
{
    // Accepts the cell or anything inside it: the search climbs to the child of the viewport and
    // compares that with the cells in use. A pooled cell is still such a child but has no row, so
    // it gives -1.
    for (const QWidget* up = view; up && up != viewport(); up = up->parentWidget()) {
        if (up->parentWidget() != viewport())
            continue;
        for (const auto& [row, cell] : m_cells) {
            if (cell == up)
                return row;
        }
        return -1;
    }
    return -1;
}

int TasksTableView::rowAtPoint(const QPoint& point) const
{
    const int y = point.y() + contentOffset();
    if (y < 0 || y >= m_offsets.back())
        return -1;
    // The row is the last one that starts at or above y. With heights 66, 36 and 66 the offsets
    // are 0, 66, 102 and 168; y = 65 finds row 0 and y = 66 finds row 1.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), y);
    return int(it - m_offsets.begin()) - 1;
}

QRect TasksTableView::rectOfRow(int row) const
{
    if (row < 0 || row + 1 >= int(m_offsets.size()))
        return {};
    // Viewport coordinates: a row scrolled off the top has a negative top. Rows outside the table
    // give a null rectangle, which scrollRowToVisible() relies on.
    const int top = m_offsets[std::size_t(row)] - contentOffset();
    return QRect(
        0, top, viewport()->width(), m_offsets[std::size_t(row) + 1] - m_offsets[std::size_t(row)]);
}

std::pair<int, int> TasksTableView::visibleRows() const
{
    const int rows = numberOfRows();
    // First 0 and last -1 stand for no rows, so that loops from first to last do nothing.
    if (rows == 0 || viewport()->height() <= 0)
        return { 0, -1 };
    const int top = contentOffset();
    // The last pixel shown, not the one after it. With the offsets 0, 66, 102 and 168, a viewport
    // of 100 scrolled to 50 covers 50 to 149 and shows rows 0 to 2.
    const int bottom = top + viewport()->height() - 1;
    const auto first = std::upper_bound(m_offsets.begin(), m_offsets.end(), top);
    const auto last = std::upper_bound(m_offsets.begin(), m_offsets.end(), bottom);
    return { std::max(0, int(first - m_offsets.begin()) - 1),
        std::min(rows - 1, int(last - m_offsets.begin()) - 1) };
}

std::pair<int, int> TasksTableView::laidOutRows() const
{
    const auto [first, last] = visibleRows();
    if (first > last)
        return { first, last };
    // The margin has cells ready just outside the viewport, so that Tab can move to the next row
    // before it is visible.
    return { std::max(0, first - cellMargin), std::min(numberOfRows() - 1, last + cellMargin) };
}

void TasksTableView::reloadData()
{
    // The model does the work, and its reset signal comes back to modelWasReset(); nothing is laid
    // out here directly.
    if (m_model)
        m_model->reloadData();
}

bool TasksTableView::reloadDataForRow(int row)
{
    return m_model && m_model->reloadRow(row);
}

void TasksTableView::noteHeightOfRowChanged(int row)
{
    // `row` is only checked: the heights are read again from the model for all rows. A call from
    // within a layout is ignored, as that layout is already placing cells by the current offsets.
    if (row < 0 || row >= numberOfRows() || m_layingOut)
        return;
    recomputeOffsets();
    layoutCells(false);
}

void TasksTableView::scrollRowToVisible(int row)
{
    const QRect r = rectOfRow(row);
    if (r.isNull())
        return;
    // Scrolls no further than needed: a row cut off above is aligned to the top, one cut off below
    // to the bottom. With content of 168 and a viewport of 100, showing the last row from the
    // start scrolls to 68.
    if (r.top() < 0)
        verticalScrollBar()->setValue(m_offsets[std::size_t(row)]);
    else if (r.bottom() >= viewport()->height())
        verticalScrollBar()->setValue(m_offsets[std::size_t(row) + 1] - viewport()->height());
}

void TasksTableView::modelWasReset()
{
    recomputeOffsets();
    layoutCells(true);
}

void TasksTableView::rowsChanged(int first, int last)
{
    // The old offsets are compared with the new ones, since a changed task may also have changed
    // its row's height. Only then do the other cells have to move.
    const std::vector<int> before = m_offsets;
    recomputeOffsets();
    if (m_offsets != before) {
        layoutCells(false);
    }
    // Rows outside the laid-out range have no cell to rebuild; they are asked for when they scroll
    // into range.
    const auto [shownFirst, shownLast] = laidOutRows();
    for (int row = std::max(first, shownFirst); row <= std::min(last, shownLast); ++row) {
        if (auto it = m_cells.find(row); it != m_cells.end()) {
            TaskTableCellView* old = it->second;
            m_cells.erase(it);
            // The old cell goes into the pool before the request, so makeView() can find it by its
            // task and give it back for the same row.
            if (old)
                m_reusable.push_back(old);
        }
        if (TaskTableCellView* cell = requestView(row)) {
            cell->setGeometry(rectOfRow(row));
            cell->show();
        }
    }
    // A cell that was not taken again would otherwise stay visible over its replacement.
    for (auto& cell : m_reusable) {
        if (cell)
            cell->hide();
    }
}

void TasksTableView::recomputeOffsets()
{
    const int rows = numberOfRows();
    // One entry more than there are rows: entry r is the top of row r and the last is the total
    // height. Even an empty table has the entry 0, so back() is valid.
    m_offsets.assign(std::size_t(rows) + 1, 0);
    for (int r = 0; r < rows; ++r)
        m_offsets[std::size_t(r) + 1] = m_offsets[std::size_t(r)] + m_model->rowHeight(r);
    // Comes after the sums, because a smaller range can change the scroll value, which lays out
    // the cells at once with these offsets.
    updateScrollBar();
}

void TasksTableView::updateScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, viewport()->height()));
    // The range is in pixels and is empty when everything fits. Content of 168 in a viewport of
    // 100 can scroll from 0 to 68.
    bar->setRange(0, std::max(0, m_offsets.back() - viewport()->height()));
}

int TasksTableView::contentOffset() const
{
    return verticalScrollBar()->value();
}

TaskTableCellView* TasksTableView::requestView(int row)
{
    if (!m_delegate)
        return nullptr;
    // Lets makeView() know which task's cell to prefer if the delegate calls it for this row.
    m_requestingRow = row;
    ++m_viewRequests;
    QWidget* view = m_delegate->viewForRow(*this, row);
    m_requestingRow = -1;
    auto* cell = qobject_cast<TaskTableCellView*>(view);
    if (!cell) {
        // Only task cells can be laid out; any other widget the delegate returns is deleted here,
        // so it must not be owned elsewhere.
        delete view;
        return nullptr;
    }
    // Changing the parent hides a widget, which is one reason why the callers show the cell after
    // placing it.
    if (cell->parentWidget() != viewport())
        cell->setParent(viewport());
    // A cell that is now in use must not remain in the pool, or it would be hidden at the end of
    // the layout.
    std::erase(m_reusable, QPointer<TaskTableCellView>(cell));
    m_cells[row] = cell;
    return cell;
}

void TasksTableView::recycle(TaskTableCellView* cell)
{
    if (!cell)
        return;
    // An edit in a cell that goes away ends first, while the cell still has its row.
    if (QWidget* focus = QApplication::focusWidget(); focus && cell->isAncestorOf(focus))
        focus->clearFocus();
    m_reusable.push_back(cell);
}

// Releases cells first and fills rows second, so that cells freed by scrolling can serve the rows
// coming in. With `rebuild` every cell is released and every row asked again; without it, cells
// still in range are only moved.
void TasksTableView::layoutCells(bool rebuild)
{
    // Asking the delegate or moving the focus can lead back here, and a nested run would change
    // the cell map during the loops below.
    if (m_layingOut)
        return;
    m_layingOut = true;
    const auto [first, last] = laidOutRows();
    // Cells of rows that left the screen (or that are asked again) become reusable.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const bool keep = it->second && !rebuild && it->first >= first && it->first <= last
            && it->first < numberOfRows();
        if (keep) {
            ++it;
            continue;
        }
        TaskTableCellView* cell = it->second;
        it = m_cells.erase(it);
        if (cell)
            recycle(cell);
    }
    for (int row = first; row <= last; ++row) {
        TaskTableCellView* cell = nullptr;
        if (auto it = m_cells.find(row); it != m_cells.end())
            cell = it->second;
        else
            cell = requestView(row);
        if (cell) {
            cell->setGeometry(rectOfRow(row));
            cell->show();
        }
    }
    // Unused cells are hidden, not deleted, and wait for the next request.
    for (auto& cell : m_reusable) {
        if (cell)
            cell->hide();
    }
    // Pool entries turn null when their widget is destroyed elsewhere; those are dropped.
    std::erase_if(m_reusable, [](const auto& cell) { return !cell; });
    m_layingOut = false;
    viewport()->update();
    emit cellsLaidOut();
}

void TasksTableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    layoutCells(false);
}

void TasksTableView::scrollContentsBy(int, int)
{
    // Every scroll step places the cells anew from the scroll value, so the viewport's pixels need
    // no shifting.
    layoutCells(false);
}

bool TasksTableView::viewportEvent(QEvent* event)
{
    return QAbstractScrollArea::viewportEvent(event);
}

void TasksTableView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const auto [first, last] = visibleRows();
    QColor line = palette().color(QPalette::Mid);
    line.setAlpha(60);
    painter.setPen(line);
    for (int row = first; row <= last; ++row) {
        const QRect r = rectOfRow(row);
        painter.drawLine(r.left() + 12, r.bottom(), r.right() - 12, r.bottom());
    }
    if (m_proposedDropRow >= 0) {
        // A drop after the last row has no row to take its top from, so the line goes to the end
        // of the content.
        const int y = m_proposedDropRow < numberOfRows() ? rectOfRow(m_proposedDropRow).top()
                                                         : m_offsets.back() - contentOffset();
        QPen pen(palette().color(QPalette::Highlight), 2);
        painter.setPen(pen);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawLine(8, y, viewport()->width() - 8, y);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawEllipse(QPointF(8, y), 3, 3);
    }
}

// ---- Mouse: no selection, drags and row actions ----

void TasksTableView::mousePressEvent(QMouseEvent* event)
{
    // Cleared first, so that a press of another button cannot leave an earlier row ready for a
    // drag.
    m_pressRow = -1;
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = rowAtPoint(event->position().toPoint());
    // A click on the empty part of a row ends any edit, as the rows are never selected.
    if (QWidget* focus = QApplication::focusWidget(); focus && viewport()->isAncestorOf(focus))
        focus->clearFocus();
    if (row >= 0 && m_delegate && m_delegate->shouldSelectRow(*this, row)) {
        // Nothing to select in: the list refuses every row.
    }
    m_pressRow = row;
    // Kept for two uses: the distance after which a drag begins, and the point at which the drag
    // picture is held.
    m_pressPosition = event->position().toPoint();
    event->accept();
}

void TasksTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressRow < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - m_pressPosition).manhattanLength()
        < QApplication::startDragDistance())
        return;
    const int row = m_pressRow;
    // Cleared before the drag, which blocks and may swallow the mouse release. One press therefore
    // starts one drag at most.
    m_pressRow = -1;
    startDrag(row);
}

void TasksTableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressRow = -1;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

QMimeData* TasksTableView::dragDataForRows(const std::vector<int>& rows)
{
    if (!m_delegate)
        return nullptr;
    auto* data = new QMimeData;
    if (!m_delegate->writeRows(*this, rows, *data)) {
        delete data;
        return nullptr;
    }
    // Remembered so that draggingInfo() recognises the data when it comes back as a drop. The
    // caller owns the returned object.
    m_outgoingDrag = data;
    return data;
}

void TasksTableView::startDrag(int row)
{
    QMimeData* data = dragDataForRows({ row });
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data. If the delegate wrote none, no drag is made.
    drag->setMimeData(data);
    if (TaskTableCellView* cell = viewAtRow(row, false)) {
        QPixmap picture = cell->grab();
        drag->setPixmap(picture);
        // The press position relative to the cell, so the picture stays under the pointer where it
        // was grabbed.
        drag->setHotSpot(m_pressPosition - cell->geometry().topLeft());
    }
    m_dragExecutor(*drag);
    // Deleted later through the event loop, as the drag may still have events pending when the
    // executor returns.
    drag->deleteLater();
}

void TasksTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = rowAtPoint(event->pos());
    if (row < 0)
        return;
    showRowActions(row, event->globalPos());
    event->accept();
}

void TasksTableView::showRowActions(int row, const QPoint& globalPosition)
{
    // An earlier menu is closed first, even if the new row turns out to have no actions.
    setRowActionsVisible(false);
    if (!m_delegate || row < 0 || row >= numberOfRows())
        return;
    const std::vector<TaskRowAction> leading
        = m_delegate->rowActions(*this, row, RowActionEdge::Leading);
    const std::vector<TaskRowAction> trailing
        = m_delegate->rowActions(*this, row, RowActionEdge::Trailing);
    if (leading.empty() && trailing.empty())
        return;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto add = [this, menu](const TaskRowAction& action) {
        QAction* item = menu->addAction(actionIcon(action, palette()), action.title);
        item->setData(int(action.style));
        // The handler is copied into the connection: the action lists are local and are gone by
        // the time an item is chosen.
        connect(item, &QAction::triggered, this, [handler = action.handler] {
            if (handler)
                handler();
        });
    };
    for (const auto& action : leading)
        add(action);
    if (!leading.empty() && !trailing.empty())
        menu->addSeparator();
    for (const auto& action : trailing)
        add(action);
    m_rowActionMenu = menu;
    menu->popup(globalPosition);
}

bool TasksTableView::rowActionsVisible() const
{
    return m_rowActionMenu && m_rowActionMenu->isVisible();
}

void TasksTableView::setRowActionsVisible(bool visible)
{
    if (!visible && m_rowActionMenu)
        m_rowActionMenu->close();
}

// ---- Drops ----

int TasksTableView::dropRowAt(int y) const
{
    const int rows = numberOfRows();
    const int content = y + contentOffset();
    for (int r = 0; r < rows; ++r) {
        // The middle of a row divides inserting before it from inserting after it. With heights 66
        // and 36 the middles are 33 and 84: 32 gives 0, 33 gives 1, and 84 or more gives 2, the
        // place after the last row.
        const int middle = (m_offsets[std::size_t(r)] + m_offsets[std::size_t(r) + 1]) / 2;
        if (content < middle)
            return r;
    }
    return rows;
}

TasksTableViewDelegate::DraggingInfo TasksTableView::draggingInfo(const QDropEvent* event) const
{
    TasksTableViewDelegate::DraggingInfo info;
    info.pasteboard = event->mimeData();
    // Either sign is enough: a drag begun here names this table as its source, and data from
    // dragDataForRows() is recognised by the object itself.
    info.sourceIsThisTable
        = event->source() == this || (m_outgoingDrag && event->mimeData() == m_outgoingDrag.data());
    return info;
}

bool TasksTableView::proposeDrop(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    bool known = false;
    for (const QString& type : m_draggedTypes)
        known = known || (data && data->hasFormat(type));
    // Data of a type the table does not take never reaches the delegate. The drop line is removed
    // too, in case an earlier position had shown one.
    if (!known || !m_delegate) {
        m_proposedDropRow = -1;
        viewport()->update();
        return false;
    }
    const int row = dropRowAt(event->position().toPoint().y());
    const auto operation = m_delegate->validateDrop(
        *this, draggingInfo(event), row, TasksTableViewDelegate::DropOperation::Above);
    const bool allowed = operation != TasksTableViewDelegate::DragOperation::None;
    // Only the gap style draws a line. With another style the mark stays at -1, but the drop
    // itself is still allowed.
    m_proposedDropRow
        = allowed && m_feedbackStyle == DraggingDestinationFeedbackStyle::Gap ? row : -1;
    viewport()->update();
    if (!allowed)
        return false;
    event->setDropAction(
        operation == TasksTableViewDelegate::DragOperation::Move ? Qt::MoveAction : Qt::CopyAction);
    return true;
}

void TasksTableView::dragEnterEvent(QDragEnterEvent* event)
{
    if (proposeDrop(event))
        event->accept();
    else
        event->ignore();
}

void TasksTableView::dragMoveEvent(QDragMoveEvent* event)
{
    // Judged again at every move, since the answer may depend on the row under the pointer.
    if (proposeDrop(event))
        event->accept();
    else
        event->ignore();
}

void TasksTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_proposedDropRow = -1;
    viewport()->update();
    event->accept();
}

void TasksTableView::dropEvent(QDropEvent* event)
{
    // Checked once more at the moment of the drop. This sets the drop line again, so it is cleared
    // only afterwards.
    const bool proposed = proposeDrop(event);
    m_proposedDropRow = -1;
    viewport()->update();
    if (!proposed) {
        event->ignore();
        return;
    }
    const int row = dropRowAt(event->position().toPoint().y());
    // A successful proposal has already shown that there is a delegate, so it is used here without
    // another check.
    const bool accepted = m_delegate->acceptDrop(
        *this, draggingInfo(event), row, TasksTableViewDelegate::DropOperation::Above);
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}
