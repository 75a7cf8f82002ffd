#pragma once

#include "app/TaskRowAction.h"

#include <vector>

class QMimeData;
class QWidget;
class TasksTableView;

// What a task table asks of its data source and delegate (the list controller).
class TasksTableViewDelegate {
public:
    // Where a drop lands: on a row, or in the gap above it.
    enum class DropOperation { On = 0, Above = 1 };
    // The drag operations a drop may get.
    enum class DragOperation { None = 0, Generic = 4, Move = 16 };

    // A drop as the table sees it: the dragged data, and whether this very table started the
    // drag.
    struct DraggingInfo {
        const QMimeData* pasteboard = nullptr;
        bool sourceIsThisTable = false;
    };

    virtual ~TasksTableViewDelegate() = default;

    // The view of a row, made through TasksTableView::makeView() or anew; null for none.
    virtual QWidget* viewForRow(TasksTableView& table, int row) = 0;
    virtual bool shouldSelectRow(TasksTableView& table, int row)
    {
        (void)table;
        (void)row;
        return false;
    }
    virtual std::vector<TaskRowAction> rowActions(
        TasksTableView& table, int row, RowActionEdge edge)
        = 0;
    // Writes the dragged rows; false writes nothing and starts no drag.
    virtual bool writeRows(
        TasksTableView& table, const std::vector<int>& rows, QMimeData& pasteboard)
        = 0;
    virtual DragOperation validateDrop(
        TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation)
        = 0;
    virtual bool acceptDrop(
        TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation)
        = 0;
};
