#pragma once

#include "log/RunGroupRowIndex.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>

// The rows of an activity log's sessions table: a day row per group (one cell across the
// table, drawn by RunGroupRow) followed by the group's sessions, with the kind, start, end,
// duration and description of each. Day rows can be neither selected nor edited; a session's
// description is edited in place and written to the session.
//
// Every answer is a lookup in the row index, made once per list of groups.
class TaskLogTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        KindColumn,
        StartColumn,
        EndColumn,
        DurationColumn,
        DescriptionColumn,
        ColumnCount
    };
    // Whether the row is a day row (a bool), for the view and its delegate.
    static constexpr int GroupRowRole = Qt::UserRole + 1;

    // "kind", "start", "end", "duration", "description"; empty outside the columns.
    static QString columnIdentifier(int column);
    // The picture of a session's kind: "Break Dot" for a break, "Work Dot" for any other kind.
    static QString kindImageName(const TavrinRun& run);

    explicit TaskLogTableModel(QObject* parent = nullptr);

    const RunGroupRowIndex& rowIndex() const { return m_index; }
    // The rows anew (a model reset: the views lose their selection).
    void setRowIndex(RunGroupRowIndex index);
    // The same rows with values that may have changed.
    void refreshValues();

    // "Now running…" for the session being recorded, "Double click to edit the session" for
    // any other session row; empty for a day row and outside the rows.
    QString toolTip(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The description of the session of `row` was written from its cell.
    void descriptionEdited(int row);

private:
    QVariant sessionData(const TavrinRun& run, int column, int role) const;

    RunGroupRowIndex m_index;
};
