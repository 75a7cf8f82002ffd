/*
 * Brings the delete keys and the "delete:" command together in one call to the delegate. The table
 * removes nothing itself: it checks that there is a selection and leaves the rows and the model to
 * the delegate.
 */
#include "log/DeleteTableView.h"

#include "log/DeleteTableViewDelegate.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

#include <algorithm>

DeleteTableView::DeleteTableView(QWidget* parent)
    : QTableView(parent)
{
}

QList<int> DeleteTableView::selectedRowNumbers() const
{
    QList<int> rows;
    // A view that has not been given a model has no selection model either.
    if (!selectionModel())
        return rows;
    // There is one index per selected cell, so a row can appear several times: 5, 5, 2, 2 becomes
    // 2, 5. Sorting has to come first, as unique drops only neighbouring duplicates.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    rows.reserve(selected.size());
    for (const QModelIndex& index : selected)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool DeleteTableView::isDeleteKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete;
}

void DeleteTableView::deleteSelectedRows()
{
    if (!selectionModel() || !selectionModel()->hasSelection() || !m_delegate)
        return;
    // The cast crosses from the delegate interface to QObject. A delegate that is not a QObject is
    // still called, with a null sender.
    auto* sender = dynamic_cast<QObject*>(m_delegate);
    m_delegate->deleteSelectedRuns(sender);
}

bool DeleteTableView::validateDelete()
{
    if (!selectionModel() || !selectionModel()->hasSelection())
        return false;
    return !m_delegate || m_delegate->canDeleteSelection(*this);
}

bool DeleteTableView::handlesCommand(const QString& command) const
{
    return command == deleteCommand();
}

void DeleteTableView::performCommand(const QString& command, QObject*)
{
    if (command == deleteCommand())
        deleteSelectedRows();
}

std::optional<bool> DeleteTableView::validateCommand(const QString& command, QAction*)
{
    // No value means no verdict on a command that is not this table's, while false means Delete is
    // disabled.
    if (command != deleteCommand())
        return std::nullopt;
    return validateDelete();
}

void DeleteTableView::keyPressEvent(QKeyEvent* event)
{
    // Delete on the numeric keypad carries the keypad modifier, so that one is ignored; with Shift
    // or Ctrl held the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (selectionModel() && selectionModel()->hasSelection() && plain && isDeleteKey(*event)) {
        deleteSelectedRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}
