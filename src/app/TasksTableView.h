#pragma once

#include "app/TaskRowAction.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableViewDelegate.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QDrag;
class QMenu;
class QMimeData;
class TaskTableCellView;
class TaskTableModel;

// The task table: one column of task cells over a TaskTableModel, laid out with the model's
// fixed row heights. Only the rows on screen, and cellMargin rows on either side, have a cell;
// cells that scroll away are kept for reuse (makeView). Rows are never selected. A press on a row
// outside its fields starts a drag of that row; a drop lands in the gap above a row. A right click
// offers the row's actions.
//
// Everything a row shows or does is asked of the delegate (the list controller). A row whose
// control takes the keyboard focus is scrolled into view.
class TasksTableView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // The feedback of a drop: a gap opens between rows.
    enum class DraggingDestinationFeedbackStyle { Regular = 0, SourceList = 1, Gap = 2 };
    // Runs a drag; the default runs it as the platform does. Tests replace it.
    using DragExecutor = std::function<Qt::DropAction(QDrag& drag)>;

    // Rows above and below the screen that keep their cells, so that a short scroll shows
    // cells that are ready.
    static constexpr int cellMargin = 3;

    explicit TasksTableView(QWidget* parent = nullptr);
    ~TasksTableView() override;

    void setModel(TaskTableModel* model);
    TaskTableModel* model() const { return m_model.data(); }
    void setDelegate(TasksTableViewDelegate* delegate) { m_delegate = delegate; }
    TasksTableViewDelegate* delegate() const { return m_delegate; }

    int numberOfRows() const;

    // A cell of `identifier` that no row shows now, for reuse; null when there is none (the
    // caller makes one, with the viewport as its parent).
    TaskTableCellView* makeView(const QString& identifier);
    // The cell of a row; with makeIfNecessary, made through the delegate for a row on screen
    // or within the margin. Null for the rows further off (they get their cell when they
    // scroll near).
    TaskTableCellView* viewAtRow(int row, bool makeIfNecessary);
    // The row whose cell holds `view`, -1 for none.
    int rowForView(const QWidget* view) const;
    // The row at a point of the viewport, -1 for none.
    int rowAtPoint(const QPoint& point) const;
    // A row's rectangle in viewport coordinates.
    QRect rectOfRow(int row) const;
    // The rows on screen: [first, last], empty when first > last.
    std::pair<int, int> visibleRows() const;
    // The rows that have cells: those on screen and cellMargin rows on either side.
    std::pair<int, int> laidOutRows() const;

    // Every row anew (through the model's reset).
    void reloadData();
    // One row anew; false (and nothing done) outside the rows.
    bool reloadDataForRow(int row);
    // The row's height follows its task's look again.
    void noteHeightOfRowChanged(int row);
    void scrollRowToVisible(int row);

    // How many times the delegate was asked for a row's view (rows rebuilt).
    int viewRequests() const { return m_viewRequests; }

    // ---- Row actions ----
    // Opens the actions of a row (leading ones first) at a global position.
    void showRowActions(int row, const QPoint& globalPosition);
    QMenu* rowActionMenu() const { return m_rowActionMenu; }
    bool rowActionsVisible() const;
    void setRowActionsVisible(bool visible);

    // ---- Dragging ----
    void registerForDraggedTypes(const QStringList& types) { m_draggedTypes = types; }
    const QStringList& registeredDraggedTypes() const { return m_draggedTypes; }
    DraggingDestinationFeedbackStyle draggingDestinationFeedbackStyle() const
    {
        return m_feedbackStyle;
    }
    void setDraggingDestinationFeedbackStyle(DraggingDestinationFeedbackStyle style)
    {
        m_feedbackStyle = style;
    }
    void setDragExecutor(DragExecutor executor) { m_dragExecutor = std::move(executor); }
    // The data of a drag of `rows` as the delegate writes it (null when it writes none); a drop
    // of exactly this data counts as coming from this table.
    QMimeData* dragDataForRows(const std::vector<int>& rows);
    // The row a drop at viewport height `y` lands above (0...numberOfRows()).
    int dropRowAt(int y) const;
    // The gap shown while a drop is proposed, -1 when none.
    int proposedDropRow() const { return m_proposedDropRow; }

signals:
    // The cells on screen changed (for the views that follow them).
    void cellsLaidOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void modelWasReset();
    void rowsChanged(int first, int last);
    void recomputeOffsets();
    void updateScrollBar();
    // Puts cells on the rows on screen and takes them off the others; `rebuild` asks the
    // delegate again for rows that already have a cell.
    void layoutCells(bool rebuild);
    TaskTableCellView* requestView(int row);
    void recycle(TaskTableCellView* cell);
    void startDrag(int row);
    TasksTableViewDelegate::DraggingInfo draggingInfo(const QDropEvent* event) const;
    bool proposeDrop(QDropEvent* event);
    int contentOffset() const;

    QPointer<TaskTableModel> m_model;
    TasksTableViewDelegate* m_delegate = nullptr;
    // Row r spans [m_offsets[r], m_offsets[r + 1]) in content coordinates.
    std::vector<int> m_offsets { 0 };
    std::map<int, QPointer<TaskTableCellView>> m_cells;
    std::vector<QPointer<TaskTableCellView>> m_reusable;
    int m_requestingRow = -1;
    int m_viewRequests = 0;
    bool m_layingOut = false;

    QPointer<QMenu> m_rowActionMenu;
    QStringList m_draggedTypes;
    DraggingDestinationFeedbackStyle m_feedbackStyle = DraggingDestinationFeedbackStyle::Regular;
    DragExecutor m_dragExecutor;
    QPointer<QMimeData> m_outgoingDrag;
    int m_pressRow = -1;
    QPoint m_pressPosition;
    int m_proposedDropRow = -1;
};
