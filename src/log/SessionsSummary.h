#pragma once

#include <QString>
#include <QStringList>

class RunGroup;
class SessionExportTexts;
class TavrinRun;

// A log's sessions as a plain-text summary for the clipboard: ten lines that each end in a
// line feed (title, date range, task name, the four totals, an empty line, "Details:", the
// column titles joined by tabs), then the detail lines, joined by single carriage returns: a
// line per day group (its date, two blanks, its duration) followed by a line per session of
// the group (kind, description, duration, start, end joined by tabs, none quoted).
class SessionsSummary {
public:
    struct Header {
        QString dateRangeText;
        QString taskName;
        // The total's label, ": " and the total's text.
        QString totalLine;
        QString average;
        QString min;
        QString max;
        QStringList columnTitles;
    };

    // The group's line, then one line per session of the group in the group's order.
    static void appendGroupLines(
        QStringList& lines, const RunGroup& group, SessionExportTexts& texts);
    static void appendRunLine(QStringList& lines, const TavrinRun& run, SessionExportTexts& texts);

    static QString text(const Header& header, const QStringList& lines);
};
