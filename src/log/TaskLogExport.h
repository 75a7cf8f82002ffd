#pragma once

#include "log/SeparatedValuesExporter.h"
#include "log/SessionsSummary.h"
#include "log/XMLExporter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMimeData;
class QToolButton;
class TaskLogViewController;

// What leaves an activity log: the share button of its toolbar, a menu of "Copy Summary" (the
// clipboard gets the text summary as plain text, the sessions as tab-separated values and the
// task as a tasks XML document), "Export as XML…" and "Export as CSV…" (a save panel, then the
// file). Every form is taken from what the log shows when the item is chosen: its filtered
// sessions, its day groups, and the texts of its date-range field (today's date while it has
// no date range) and of its totals fields.
//
// A file that cannot be written is reported in an alert on the log's window with its path and
// the reason, and an older file of that name stays as it was.
class TaskLogExport : public QObject {
    Q_OBJECT

public:
    explicit TaskLogExport(TaskLogViewController& log);
    ~TaskLogExport() override;

    // Made on first use; the log puts it in its toolbar.
    QToolButton* shareButton();
    QAction* copySummaryAction() const { return m_copySummaryAction; }
    QAction* exportXMLAction() const { return m_exportXMLAction; }
    QAction* exportCSVAction() const { return m_exportCSVAction; }

    // ---- What is exported, as the log shows it now ----
    // The text of the date range when the log shows one, else today's date.
    QString dateRangeDescription() const;
    // The titles of the table's columns in the order of the exported fields.
    QStringList columnTitles() const;
    QString summaryText() const;
    SeparatedValuesExporter separatedValuesExporter() const;
    XMLExporter xmlExporter() const;
    // text/plain (the summary), text/tab-separated-values and application/xml.
    std::unique_ptr<QMimeData> clipboardData() const;

    // ---- The menu's items ----
    void copySummary();
    void exportXML();
    void exportSeparatedValues();

private:
    static QString fieldText(const QLabel* field);
    QWidget* window() const;
    void save(const QString& proposedName, const QStringList& types, const QStringList& titles,
        std::function<StoreResult(const QString&)> write);

    TaskLogViewController& m_log;
    QPointer<QToolButton> m_shareButton;
    QPointer<QAction> m_copySummaryAction;
    QPointer<QAction> m_exportXMLAction;
    QPointer<QAction> m_exportCSVAction;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
