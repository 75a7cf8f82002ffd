/*
 * Answers the sessions table's questions from a row index that is replaced as a whole and not
 * changed in place. Each lookup first settles whether the row is a day row, then finds the session
 * and picks the value by column and role. Edits go the other way: setData writes a description to
 * the session, tells the views to read all values again and then announces the edited row. New
 * rows come in through setRowIndex as a reset, while changed values of the same rows go through
 * refreshValues, which leaves the selection alone.
 */
#include "log/TaskLogTableModel.h"

#include "kit/ImageAssets.h"
#include "platform/DistantDateFormatter.h"
#include "platform/DurationFormatter.h"
#include "platform/Localization.h"
#include "store/TavrinRun.h"

namespace {

QString timeText(Date date)
{
    using Style = DistantDateFormatter::Style;
    return DistantDateFormatter::plainStringFromDate(date, Style::None, Style::Short);
}

// Empty when the formatter has no text for the interval, so a cell stays blank instead of showing
// a failure.
QString durationText(double seconds)
{
    DurationFormatter formatter(DurationFormatter::UnitsStyle::Abbreviated);
    return formatter.stringFromTimeInterval(seconds).value_or(QString());
}

} // namespace

// Fixed names, independent of the language and of the order in which the user has put the columns.
// TaskLogViewController::objectValue compares against them.
QString TaskLogTableModel::columnIdentifier(int column)
{
    switch (column) {
    case KindColumn:
        return QStringLiteral("kind");
    case StartColumn:
        return QStringLiteral("start");
    case EndColumn:
        return QStringLiteral("end");
    case DurationColumn:
        return QStringLiteral("duration");
    case DescriptionColumn:
        return QStringLiteral("description");
    default:
        return {};
    }
}

QString TaskLogTableModel::kindImageName(const TavrinRun& run)
{
    return run.kind() == QStringLiteral("break") ? QStringLiteral("Break Dot")
                                                 : QStringLiteral("Work Dot");
}

TaskLogTableModel::TaskLogTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void TaskLogTableModel::setRowIndex(RunGroupRowIndex index)
{
    // The index has to change between the two calls: the views drop what they know of the old rows
    // at the first and ask for the new ones at the second.
    beginResetModel();
    m_index = std::move(index);
    endResetModel();
}

void TaskLogTableModel::refreshValues()
{
    // The last cell is part of the changed range: with 7 rows it goes from (0, 0) to (6, 4). An
    // empty table sends nothing, as its last row would be -1 and the index invalid.
    if (m_index.numberOfRows() > 0)
        emit dataChanged(
            this->index(0, 0), this->index(m_index.numberOfRows() - 1, ColumnCount - 1));
}

QString TaskLogTableModel::toolTip(int row) const
{
    // A day row has no session, so it leaves here with an empty text, as does a row outside the
    // table.
    const auto run = m_index.run(row);
    if (!run)
        return {};
    if (run->isRunning())
        return localized("Now running…", "Now running…");
    return localized("Double click to edit the session", "Session editor tooltip");
}

int TaskLogTableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no rows below its cells, so a valid parent gets 0. The same holds for the
    // columns.
    return parent.isValid() ? 0 : m_index.numberOfRows();
}

int TaskLogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskLogTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    if (m_index.isGroupRow(row)) {
        // Answered before the group is looked up and before other roles are refused: the delegate
        // asks for this role ahead of everything else it draws.
        if (role == GroupRowRole)
            return true;
        const auto group = m_index.group(m_index.sectionIndex(row));
        if (!group || role != Qt::DisplayRole)
            return {};
        // Read by assistive technologies; the row view draws the day itself.
        if (index.column() == KindColumn)
            return DistantDateFormatter::plainStringFromDate(group->date(),
                DistantDateFormatter::Style::Full, DistantDateFormatter::Style::None);
        if (index.column() == DurationColumn)
            return durationText(group->duration());
        return {};
    }
    // From here on the row is not a day row. The explicit false spares callers from telling an
    // invalid answer from a negative one.
    if (role == GroupRowRole)
        return false;
    const auto run = m_index.run(row);
    if (!run)
        return {};
    // The tip belongs to the whole row, so it is answered before the column is looked at.
    if (role == Qt::ToolTipRole)
        return toolTip(row);
    return sessionData(*run, index.column(), role);
}

// The value of one cell of a session row. An invalid QVariant means that the cell has nothing for
// that role, which the views take as blank.
QVariant TaskLogTableModel::sessionData(const TavrinRun& run, int column, int role) const
{
    switch (column) {
    case KindColumn:
        if (role == Qt::DisplayRole)
            return run.localizedKind();
        if (role == Qt::DecorationRole)
            return ImageAssets::imageNamed(kindImageName(run));
        return {};
    case StartColumn:
        return role == Qt::DisplayRole ? QVariant(timeText(run.start())) : QVariant();
    case EndColumn:
        // A running session has no end to show yet, and one that is not running may still lack a
        // stored end. Both leave the cell blank, and run.end() is not asked.
        if (role != Qt::DisplayRole || run.isRunning() || !run.endDate())
            return {};
        return timeText(run.end());
    case DurationColumn:
        // Blank while the session runs, like its end: the table shows a duration once it is final.
        if (role != Qt::DisplayRole || run.isRunning())
            return {};
        return durationText(run.duration());
    case DescriptionColumn:
        // Both roles give the same text, so the editor opens with what the cell shows. A session
        // without a description gives an empty string.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return run.runDescription().value_or(QString());
        return {};
    default:
        return {};
    }
}

bool TaskLogTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != DescriptionColumn)
        return false;
    const auto run = m_index.run(index.row());
    // An editor may outlive its session: the session can be deleted while its description is being
    // typed, and the text is then dropped.
    if (!run || run->isDeleted())
        return false;
    const QString text = value.toString();
    // A missing description counts as empty, so leaving an empty cell unchanged does not write to
    // the session. The refresh and the signal below follow in either case, and the edit counts as
    // accepted.
    if (run->runDescription().value_or(QString()) != text)
        run->setRunDescription(text);
    // Every listing of the session shows the new text.
    refreshValues();
    // Sent after the write and the refresh, so a listener that reads the session or the table
    // finds the new text.
    emit descriptionEdited(index.row());
    return true;
}

Qt::ItemFlags TaskLogTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Enabled but not selectable: a range selected across several days leaves the day rows out,
    // and the code working on selected rows meets sessions.
    if (m_index.isGroupRow(index.row()))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Editable in this one column, the same one that setData accepts and for which the delegate
    // makes its combo box.
    if (index.column() == DescriptionColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TaskLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and roles other than the text are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case KindColumn:
        return localized("logColumnKind", "Activity log column: work or break");
    case StartColumn:
        return localized("logColumnStart", "Activity log column: when the session began");
    case EndColumn:
        return localized("logColumnEnd", "Activity log column: when the session ended");
    case DurationColumn:
        return localized("logColumnDuration", "Activity log column: how long the session lasted");
    case DescriptionColumn:
        return localized("logColumnDescription", "Activity log column: what the session was about");
    default:
        return {};
    }
}
