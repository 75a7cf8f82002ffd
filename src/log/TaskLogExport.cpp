/*
 * Connects the activity log to its exports: a share button whose menu copies the listed sessions
 * or saves them as XML or separated values. Each command reads the log's current state into an
 * exporter or a text, then hands the result to the clipboard or to save(). The save commands
 * finish later, once the file panel answers, so their callbacks own the exporter and hold a weak
 * reference to m_alive, which tells them whether this object still exists.
 */
#include "log/TaskLogExport.h"

#include "desktop/Presenters.h"
#include "kit/ImageAssets.h"
#include "log/SessionExportTexts.h"
#include "log/TaskLogTableModel.h"
#include "log/TaskLogViewController.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "store/TavrinTask.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

TaskLogExport::TaskLogExport(TaskLogViewController& log)
    : QObject(&log)
    , m_log(log)
{
}

TaskLogExport::~TaskLogExport()
{
    // The button is made without a parent, so it is deleted here. If shareButton() was never
    // called, the pointer is null and the delete does nothing.
    delete m_shareButton;
}

QToolButton* TaskLogExport::shareButton()
{
    // Made on the first call; later calls return the same button with its menu and actions.
    if (m_shareButton)
        return m_shareButton;
    m_shareButton = new QToolButton;
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    m_shareButton->setIcon(ImageAssets::iconNamed(QStringLiteral("Share")));
    m_shareButton->setIconSize(QSize(20, 20));
    m_shareButton->setToolTip(
        localized("Share the listed sessions", "Tooltip of the activity log's share button"));
    m_shareButton->setAccessibleName(
        localized("Share", "Accessible name of the activity log's share button"));
    // The button has no action of its own, so a click opens the menu at once.
    m_shareButton->setPopupMode(QToolButton::InstantPopup);
    // The button is the menu's parent because setMenu() does not take ownership; the menu goes
    // when the button does.
    auto* menu = new QMenu(m_shareButton);
    menu->setObjectName(QStringLiteral("shareMenu"));
    // Sharing hands the keys back to the sessions table, not to the field used last.
    connect(menu, &QMenu::aboutToShow, this, [this] { m_log.focusRunsTableLater(); });
    m_copySummaryAction
        = menu->addAction(localized("Copy Summary", "Share menu: copies the listed sessions"), this,
            [this] { copySummary(); });
    m_copySummaryAction->setObjectName(QStringLiteral("copySummaryAction"));
    // After the menu has gone: the save panel takes its place.
    const std::weak_ptr<bool> alive = m_alive;
    m_exportXMLAction = menu->addAction(
        localized("Export as XML…", "Share menu: saves the listed sessions as XML"), this,
        [this, alive] {
            // The connection ends with this object, but a posted call does not. `alive` is
            // therefore tested when the call runs, before any member is touched.
            RunLoop::main().post([this, alive] {
                if (!alive.expired())
                    exportXML();
            });
        });
    m_exportXMLAction->setObjectName(QStringLiteral("exportXMLAction"));
    m_exportCSVAction = menu->addAction(
        localized("Export as CSV…", "Share menu: saves the listed sessions as CSV"), this,
        [this, alive] {
            RunLoop::main().post([this, alive] {
                if (!alive.expired())
                    exportSeparatedValues();
            });
        });
    m_exportCSVAction->setObjectName(QStringLiteral("exportCSVAction"));
    m_shareButton->setMenu(menu);
    return m_shareButton;
}

QString TaskLogExport::fieldText(const QLabel* field)
{
    // A field that does not exist gives an empty text, so a summary can be made without all the
    // labels.
    return field ? field->text() : QString();
}

QString TaskLogExport::dateRangeDescription() const
{
    // The label is read only when the log has a date range; otherwise nullopt makes the text
    // today's date.
    return SessionExportTexts::dateRangeDescription(m_log.dateRange()
            ? std::optional<QString>(fieldText(m_log.dateRangeField()))
            : std::nullopt,
        now());
}

QStringList TaskLogExport::columnTitles() const
{
    // The exported fields' columns: kind, description, duration, start, end.
    const TaskLogTableModel* model = m_log.tableModel();
    QStringList titles;
    for (int column : { TaskLogTableModel::KindColumn, TaskLogTableModel::DescriptionColumn,
             TaskLogTableModel::DurationColumn, TaskLogTableModel::StartColumn,
             TaskLogTableModel::EndColumn }) {
        // Without a table model the column identifiers stand in for the titles, so there are five
        // entries either way, in the order of the exported fields.
        titles << (model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()
                         : TaskLogTableModel::columnIdentifier(column));
    }
    return titles;
}

QString TaskLogExport::summaryText() const
{
    const std::shared_ptr<TavrinTask> task = m_log.task();
    SessionsSummary::Header header;
    header.dateRangeText = dateRangeDescription();
    // A log without a task gives an empty name here, unlike xmlExporter(), which treats it as
    // fatal.
    header.taskName = task ? task->name().value_or(QString()) : QString();
    // The label follows the kind filter, so a total of breaks alone is not called the total time.
    header.totalLine = SessionExportTexts::totalLabel(m_log.filteredMode()) + QStringLiteral(": ")
        + fieldText(m_log.totalField());
    header.average = fieldText(m_log.averageField());
    header.min = fieldText(m_log.minField());
    header.max = fieldText(m_log.maxField());
    header.columnTitles = columnTitles();
    // One object for all groups, so a duration that comes up on several days is formatted once.
    SessionExportTexts texts;
    QStringList lines;
    for (const auto& group : m_log.groups()) {
        if (group)
            SessionsSummary::appendGroupLines(lines, *group, texts);
    }
    return SessionsSummary::text(header, lines);
}

SeparatedValuesExporter TaskLogExport::separatedValuesExporter() const
{
    const std::shared_ptr<TavrinTask> task = m_log.task();
    SessionExportTexts texts;
    std::vector<SeparatedValuesExporter::Row> rows;
    // Taken from the flat list of sessions rather than the day groups, so the rows have no group
    // lines among them.
    const RunList runs = m_log.runs();
    rows.reserve(runs.size());
    for (const auto& run : runs) {
        // Checked because the entry is dereferenced just below; a null one means the list itself
        // is broken, not that a session can be skipped.
        if (!run)
            fatal("invalid runs controller contents");
        rows.push_back(SeparatedValuesExporter::separatedValuesRow(*run, texts));
    }
    return SeparatedValuesExporter(
        localized("Task Sessions", "Sessions export: title of the exported sessions"),
        task ? task->name().value_or(QString()) : QString(), columnTitles(), std::move(rows));
}

XMLExporter TaskLogExport::xmlExporter() const
{
    const std::shared_ptr<TavrinTask> task = m_log.task();
    // The exporter takes the task by reference, so there is nothing to pass without one.
    // clipboardData() also comes through here and so needs a task too.
    if (!task)
        fatal("The activity log has no task");
    return XMLExporter(*task, m_log.runs(), dateRangeDescription());
}

std::unique_ptr<QMimeData> TaskLogExport::clipboardData() const
{
    // The same sessions in three forms, from which the program pasting them takes the one it
    // understands: the summary as plain text, tab-separated values, and XML.
    auto data = std::make_unique<QMimeData>();
    data->setText(summaryText());
    data->setData(SeparatedValuesExporter::tabularMimeType(),
        separatedValuesExporter().text(QLatin1Char('\t')).toUtf8());
    data->setData(XMLExporter::mimeType(), xmlExporter().xmlData());
    return data;
}

void TaskLogExport::copySummary()
{
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(clipboardData().release());
}

QWidget* TaskLogExport::window() const
{
    return m_log.window();
}

void TaskLogExport::exportXML()
{
    // Taken now: the file holds the sessions as the log listed them when it was asked.
    auto exporter = std::make_shared<XMLExporter>(xmlExporter());
    // The callback shares ownership of the exporter, which keeps it alive after this method
    // returns and until the panel is done with it. No titles are passed, so the panel gets no
    // separator label.
    save(exporter->proposedFileName(), { QStringLiteral("xml") }, {},
        [exporter](const QString& path) { return exporter->write(path); });
}

void TaskLogExport::exportSeparatedValues()
{
    auto exporter = std::make_shared<SeparatedValuesExporter>(separatedValuesExporter());
    // Types and titles match by position: "csv" with Comma, "tsv" with Tab. The choice reaches the
    // text only through the path's extension, from which write() derives the separator.
    save(exporter->proposedFileName(), { QStringLiteral("csv"), QStringLiteral("tsv") },
        { localized("Comma", "Separator of the exported sessions: a comma"),
            localized("Tab", "Separator of the exported sessions: a tab") },
        [exporter](const QString& path) { return exporter->write(path); });
}

void TaskLogExport::save(const QString& proposedName, const QStringList& types,
    const QStringList& titles, std::function<StoreResult(const QString&)> write)
{
    FilePanelRequest panel;
    panel.mode = FilePanelMode::Save;
    panel.message = localized(
        "Choose a location for the export file", "Choose a location for the export file");
    panel.proposedName = proposedName;
    panel.allowedTypes = types;
    panel.typeTitles = titles;
    if (!titles.isEmpty())
        panel.typeLabel
            = localized("Separated with:", "Save panel: the separator of the exported sessions");
    panel.parent = window();
    const std::weak_ptr<bool> alive = m_alive;
    // The window can be destroyed while the panel is open; a QPointer then turns null instead of
    // dangling.
    const QPointer<QWidget> parent = window();
    Presenters::current().showFilePanel(
        panel, [alive, parent, write = std::move(write)](const std::optional<QString>& path) {
            // No path, or an empty one, means there is nothing to write. The same goes for an
            // answer that comes after this object is gone, even though the exporter itself would
            // still be there.
            if (!path || path->isEmpty() || alive.expired())
                return;
            const StoreResult result = write(*path);
            if (result)
                return;
            // Only a failure is reported, both in the message log and to the user; a successful
            // export ends silently.
            logMessage(result.message);
            Presenters::showError(
                localized("The export file could not be written.", "Alert: the export failed"),
                result.message, parent);
        });
}
