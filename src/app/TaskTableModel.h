#pragma once

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <vector>

class TavrinManager;
class TavrinTask;

// The rows of the task table: one column, row r the task at position r of the manager's task
// list as it was at the last reload, its name as display text. The table draws, drags and
// drops rows itself (through its data source) and asks the model only for its tasks and row
// heights. A reload is one reset; a rebuilt row one dataChanged for that row.
class TaskTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The heights of a row in the large and in the compact look.
    static constexpr int defaultLargeRowHeight = 66;
    static constexpr int defaultCompactRowHeight = 36;

    // Over TavrinManager::shared() unless another manager is given (not owned).
    explicit TaskTableModel(QObject* parent = nullptr, TavrinManager* manager = nullptr);
    ~TaskTableModel() override;

    TavrinManager& manager() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The task of a row; null outside the rows.
    std::shared_ptr<TavrinTask> task(int row) const;
    // The row showing the task (by identity), -1 when none.
    int rowOf(const TavrinTask* task) const;

    // Large rows for tasks whose `sidebarViewStyle` is large, compact ones otherwise; with
    // compactOnly every row is compact (the popover's list).
    int rowHeight(int row) const;
    void setRowHeights(int large, int compact);
    void setCompactOnly(bool compactOnly);
    bool isCompactOnly() const { return m_compactOnly; }

    // Takes the manager's task list afresh: one reset.
    void reloadData();
    // Takes row `row` afresh from the manager's list: one dataChanged. Outside the rows, or when
    // the list's length changed, nothing (the caller reloads instead).
    bool reloadRow(int row);

    // For tests and benchmarks: resets and row rebuilds so far.
    int resetCount() const { return m_resetCount; }
    int rowReloadCount() const { return m_rowReloadCount; }

    // The drag data of rows: a plain list of row numbers.
    static QByteArray encodeRows(const std::vector<int>& rows);
    // The rows of drag data, ascending; none for anything but a non-empty list of distinct row
    // numbers, each in [0, rowCount).
    static std::optional<std::vector<int>> decodeRows(const QByteArray& data, int rowCount);

private:
    TavrinManager* m_manager = nullptr;
    std::vector<std::shared_ptr<TavrinTask>> m_rows;
    int m_largeRowHeight = defaultLargeRowHeight;
    int m_compactRowHeight = defaultCompactRowHeight;
    bool m_compactOnly = false;
    int m_resetCount = 0;
    int m_rowReloadCount = 0;
};
