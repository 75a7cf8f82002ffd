/*
 * Keeps a snapshot of the manager's task list and serves rows from it, so that the rows change
 * only inside a reload that the view is told about. The snapshot shares the task objects: a task
 * dropped by the manager stays alive here until the next reload. Height settings are announced as
 * resets too, since a view has to recompute its row positions after them. The two static functions
 * turn row numbers into drag data and check such data strictly on its way back.
 */
#include "app/TaskTableModel.h"

#include "kit/KitHelpers.h"
#include "store/SidebarStyle.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <set>

TaskTableModel::TaskTableModel(QObject* parent, TavrinManager* manager)
    : QAbstractTableModel(parent)
    , m_manager(manager)
{
    // Taken directly, without a reset signal, as no view can be connected yet.
    m_rows = this->manager().tasks();
}

TaskTableModel::~TaskTableModel() = default;

TavrinManager& TaskTableModel::manager() const
{
    // The shared manager is looked up at each call and not stored.
    return m_manager ? *m_manager : TavrinManager::shared();
}

int TaskTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children, which is how a flat table answers in Qt.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TaskTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant TaskTableModel::data(const QModelIndex& index, int role) const
{
    const auto shown = task(index.row());
    if (!index.isValid() || !shown || role != Qt::DisplayRole)
        return {};
    return shown->name().value_or(QString());
}

std::shared_ptr<TavrinTask> TaskTableModel::task(int row) const
{
    // The bounds are checked while `row` is still signed; -1 turned into a size would be a huge
    // index.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[std::size_t(row)] : nullptr;
}

int TaskTableModel::rowOf(const TavrinTask* task) const
{
    // Compares addresses, so two tasks with the same name are kept apart.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == task)
            return int(i);
    }
    return -1;
}

int TaskTableModel::rowHeight(int row) const
{
    // The compact-only setting wins over the task's own style, and a missing task counts as
    // compact. A stored style that is not recognised falls back to large, 66 pixels by default.
    if (m_compactOnly)
        return m_compactRowHeight;
    const auto shown = task(row);
    if (!shown)
        return m_compactRowHeight;
    return sidebarStyleFromRawValue(shown->sidebarViewStyle()).value_or(SidebarStyle::Large)
            == SidebarStyle::Compact
        ? m_compactRowHeight
        : m_largeRowHeight;
}

void TaskTableModel::setRowHeights(int large, int compact)
{
    beginResetModel();
    // At least one pixel each, so that row positions strictly increase and a point belongs to
    // exactly one row.
    m_largeRowHeight = std::max(1, large);
    m_compactRowHeight = std::max(1, compact);
    endResetModel();
}

void TaskTableModel::setCompactOnly(bool compactOnly)
{
    // An unchanged setting causes no reset, which would make the view ask for its cells again.
    if (compactOnly == m_compactOnly)
        return;
    beginResetModel();
    m_compactOnly = compactOnly;
    endResetModel();
}

void TaskTableModel::reloadData()
{
    beginResetModel();
    // The rows are replaced between begin and end, so the reset signal finds the new list in
    // place.
    m_rows = manager().tasks();
    ++m_resetCount;
    endResetModel();
}

bool TaskTableModel::reloadRow(int row)
{
    const auto& list = manager().tasks();
    // With a different length, positions in the two lists need no longer match, so one row cannot
    // be replaced alone.
    if (row < 0 || row >= int(m_rows.size()) || list.size() != m_rows.size())
        return false;
    // Replaced before the signal, because the table reads the row's task and height again while
    // handling it.
    m_rows[std::size_t(row)] = list[std::size_t(row)];
    ++m_rowReloadCount;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at);
    return true;
}

QByteArray TaskTableModel::encodeRows(const std::vector<int>& rows)
{
    QJsonArray array;
    for (int row : rows)
        array.append(row);
    // Rows 0 and 2 become the text [0,2]; the given order is kept.
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<int>> TaskTableModel::decodeRows(const QByteArray& data, int rowCount)
{
    // A row list is short; anything much longer than the table could hold is not one.
    if (data.size() > 16 + qsizetype(rowCount) * 8)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.isEmpty())
        return std::nullopt;
    // The set sorts the rows and exposes duplicates: [2,0] gives 0 and 2, while [1,1] is refused
    // as a whole.
    std::set<int> rows;
    for (const QJsonValue& value : array) {
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // Fractions, negative values and rows past the end are ruled out before the conversion to
        // int, so the cast is exact.
        if (!std::isfinite(number) || number != std::floor(number) || number < 0
            || number >= rowCount)
            return std::nullopt;
        if (!rows.insert(int(number)).second)
            return std::nullopt;
    }
    return std::vector<int>(rows.begin(), rows.end());
}
