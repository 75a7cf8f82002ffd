// The list controller as its task table's data source and delegate.
#include "app/ViewController.h"

#include "app/TaskCommands.h"
#include "app/TaskTableCellView.h"
#include "app/TaskTableModel.h"
#include "app/TasksTableView.h"
#include "kit/KitHelpers.h"
#include "platform/Localization.h"
#include "store/TavrinTask.h"

#include <QMimeData>

#include <algorithm>
#include <limits>

namespace {

// Moves the dragged elements to land right above the element that was at `dropRow`, keeping
// their order: first those below the drop row, upwards, then those above it, downwards.
void moveForDrop(ManagedObject::ObjectList& list, const std::vector<int>& ascending, int dropRow,
    TasksTableView& table)
{
    (void)table;
    // This pass changes only positions from `dropRow` on, so rows above it keep their indexes for
    // the second pass. Going upwards in index, each move leaves the later rows where they were.
    // With [A, B, C, D], rows {0, 3} and drop row 2, D moves to 2: [A, B, D, C].
    int cursor = dropRow;
    for (int i : ascending) {
        if (cursor < i) {
            auto element = list[std::size_t(i)];
            list.erase(list.begin() + i);
            list.insert(list.begin() + cursor, std::move(element));
            ++cursor;
        }
    }
    // Taking out an element above the drop row shifts the ones after it down by one, so the target
    // is `dropRow - 1`. In the example A leaves 0 and goes in at 1: [B, A, D, C].
    cursor = dropRow - 1;
    for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) {
        const int i = *it;
        if (i < cursor) {
            auto element = list[std::size_t(i)];
            list.erase(list.begin() + i);
            list.insert(list.begin() + cursor, std::move(element));
            --cursor;
        }
    }
}

} // namespace

// Returns a new list, so acceptDrop can reorder it without touching the manager's.
ManagedObject::ObjectList ViewController::objects() const
{
    const auto& tasks = manager().tasks();
    return ManagedObject::ObjectList(tasks.begin(), tasks.end());
}

void ViewController::setObjects(const ManagedObject::ObjectList& objects)
{
    // Objects that are not tasks are left out before counting, so they leave no gap in the
    // indexes. Three tasks get 2, 1 and 0 from the top down.
    std::vector<std::shared_ptr<TavrinTask>> tasks;
    for (const auto& object : objects) {
        if (auto task = std::dynamic_pointer_cast<TavrinTask>(object))
            tasks.push_back(std::move(task));
    }
    const int count = int(tasks.size());
    // Keeps the value within int16_t before the cast. With 32770 tasks the first three would get
    // 32769, 32768 and 32767, and all three become 32767.
    constexpr int highest = std::numeric_limits<int16_t>::max();
    for (int p = 0; p < count; ++p) {
        // Past 32768 tasks the bottom of the list shares index 0; the order among them is then
        // the store's.
        tasks[std::size_t(p)]->setIndex(int16_t(std::clamp(count - 1 - p, 0, highest)));
    }
    if (m_tasksTableView)
        m_tasksTableView->reloadData();
}

QWidget* ViewController::viewForRow(TasksTableView& table, int row)
{
    const auto& tasks = manager().tasks();
    if (row < 0 || row >= int(tasks.size()))
        return nullptr;
    // A cell handed back for reuse is already connected; connecting it again would run each action
    // twice. Both new and reused cells are then configured, which replaces the task a reused one
    // showed before.
    TaskTableCellView* cell = table.makeView(cellIdentifier());
    if (!cell) {
        cell = makeCell();
        connectCell(cell);
    }
    cell->configureCell(tasks[std::size_t(row)]);
    return cell;
}

bool ViewController::shouldSelectRow(TasksTableView&, int)
{
    return false;
}

std::vector<TaskRowAction> ViewController::rowActions(
    TasksTableView& table, int row, RowActionEdge edge)
{
    const auto& tasks = manager().tasks();
    if (row < 0 || row >= int(tasks.size()))
        return {};
    const std::shared_ptr<TavrinTask> task = tasks[std::size_t(row)];
    const TavrinTaskState state = manager().taskState(*task);
    // The running task offers none: it would have to be stopped first.
    if (state == TavrinTaskState::Running)
        return {};
    // The handlers run later, when the user picks an action. They hold the task itself, not its
    // row, because the list may have been reordered by then. The table and the controller are held
    // weakly, as either may be gone.
    QPointer<TasksTableView> shown(&table);
    QPointer<ViewController> self(this);
    if (edge == RowActionEdge::Trailing) {
        TaskRowAction reset;
        reset.style = TaskRowAction::Style::Destructive;
        reset.title = localized("Reset", "Reset");
        reset.backgroundColor = QColor::fromRgbF(1.0f, 0.5f, 0.0f, 1.0f);
        reset.imageName = QStringLiteral("BackCircleArrow");
        reset.handler = [self, shown, task] {
            if (!self)
                return;
            self->taskCommands().resetTask(task);
            if (shown)
                shown->setRowActionsVisible(false);
        };
        TaskRowAction remove;
        remove.style = TaskRowAction::Style::Destructive;
        remove.title = localized("Delete", "Delete");
        remove.imageName = QStringLiteral("Trash");
        remove.handler = [self, task] {
            if (self)
                self->taskCommands().confirmDeleteTask(task);
        };
        return { reset, remove };
    }
    if (edge == RowActionEdge::Leading) {
        const bool complete = task->complete();
        TaskRowAction toggle;
        toggle.style = TaskRowAction::Style::Regular;
        toggle.title = state == TavrinTaskState::Done ? localized("In Progress", "In Progress")
                                                      : localized("Completed", "Completed");
        // The system blue and green.
        toggle.backgroundColor = complete ? QColor(0, 122, 255) : QColor(52, 199, 89);
        toggle.imageName
            = complete ? QStringLiteral("TavrinWork") : QStringLiteral("TavrinLongBreak");
        toggle.handler = [self, shown, task] {
            if (!self)
                return;
            self->taskCommands().toggleTaskComplete(task);
            if (shown)
                shown->setRowActionsVisible(false);
        };
        return { toggle };
    }
    return {};
}

// Only row positions are written, not tasks, so the data has meaning just for this table and the
// order it shows now. That is why acceptDrop checks both before it uses them.
bool ViewController::writeRows(TasksTableView&, const std::vector<int>& rows, QMimeData& pasteboard)
{
    if (rows.empty())
        return false;
    pasteboard.setData(rowIndexesPasteboardType(), TaskTableModel::encodeRows(rows));
    return true;
}

TasksTableViewDelegate::DragOperation ViewController::validateDrop(
    TasksTableView&, const DraggingInfo& info, int, DropOperation operation)
{
    if (operation != DropOperation::Above)
        return DragOperation::None;
    // Rows of another table (or another program) are not positions in this list.
    return info.sourceIsThisTable ? DragOperation::Move : DragOperation::None;
}

// Works on a copy, so a refused drop leaves the order as it was; setObjects then stores the new
// order in the tasks' indexes.
bool ViewController::acceptDrop(
    TasksTableView& table, const DraggingInfo& info, int row, DropOperation operation)
{
    if (operation != DropOperation::Above || !info.sourceIsThisTable || !info.pasteboard)
        return false;
    if (!info.pasteboard->hasFormat(rowIndexesPasteboardType()))
        return false;
    ManagedObject::ObjectList list = objects();
    // `row` may equal the list's size: that is a drop below the last row.
    if (row < 0 || row > int(list.size()) || table.numberOfRows() != int(list.size()))
        return false;
    // The dragged rows are positions in the list the table shows; a list changed since then
    // gives them other tasks.
    for (int i = 0; i < int(list.size()); ++i) {
        if (!m_model || m_model->task(i) != list[std::size_t(i)])
            return false;
    }
    // The list's size is passed along so the rows can be checked against it; data that does not
    // decode refuses the drop.
    const auto rows = TaskTableModel::decodeRows(
        info.pasteboard->data(rowIndexesPasteboardType()), int(list.size()));
    if (!rows)
        return false;
    moveForDrop(list, *rows, row, table);
    setObjects(list);
    return true;
}
