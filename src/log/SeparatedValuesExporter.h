#pragma once

#include "platform/StoreResult.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class SessionExportTexts;
class TavrinRun;

// A log's sessions as comma- or tab-separated text that a spreadsheet opens: a title line
// (the title and the date and time of writing), a line of column titles, then one row of five
// fields per session: kind, description, duration, start, end.
//
// Fields are quoted as RFC 4180 has it, with inner double quotes doubled: the description and
// the two dates always, any other field (in the rows, the title line and the header line) when
// it holds the separator, a double quote, a carriage return or a line feed. Lines end in a line
// feed; nothing follows the last row.
//
// The rows are taken when the exporter is made; the text, with its date line, is made each
// time it is asked for.
class SeparatedValuesExporter {
public:
    // kind, description, duration, start, end, as the session holds them (not quoted).
    using Row = std::array<QString, 5>;

    // The MIME type of the tab-separated form on the clipboard.
    static QString tabularMimeType() { return QStringLiteral("text/tab-separated-values"); }

    SeparatedValuesExporter(
        QString title, QString name, QStringList headers, std::vector<Row> rows);

    const QString& title() const { return m_title; }
    // The task's name.
    const QString& name() const { return m_name; }
    const QStringList& headers() const { return m_headers; }
    const std::vector<Row>& rows() const { return m_rows; }

    // The session's fields: its stored kind, its description (empty without one), its duration
    // as `texts` writes it, its start (now without one) and its end as full dates.
    static Row separatedValuesRow(const TavrinRun& run, SessionExportTexts& texts);

    // "," for a path whose extension is exactly "csv"; a tab for any other, or none.
    static QChar separator(const QString& path);

    // The whole text with `separator` (one character), dated now.
    QString text(QChar separator) const;
    // The same with `dateText` in the title line.
    QString text(QChar separator, const QString& dateText) const;

    // The task's name with ".csv", safe as a file name.
    QString proposedFileName() const;

    // Writes the text for the path's separator in UTF-8 through a temporary file renamed into
    // place: an existing file stays as it was unless the whole text was written.
    StoreResult write(const QString& path) const;

private:
    // The title and header lines, each with its line feed.
    void appendHead(QString& out, QChar separator, const QString& dateText) const;
    // Rows [first, end), each after a line feed but the very first row.
    void appendRows(QString& out, QChar separator, std::size_t first, std::size_t end) const;

    QString m_title;
    QString m_name;
    QStringList m_headers;
    std::vector<Row> m_rows;
    // The rows' fields one after another, with where each lies and which of the characters
    // that call for quotes it holds: the text is made from one block of memory.
    struct PackedField {
        qsizetype offset = 0;
        qsizetype size = 0;
        quint8 holds = 0;
    };
    QString m_packed;
    std::vector<PackedField> m_fields;
};
