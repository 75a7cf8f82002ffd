/*
 * Builds the plain-text summary in two stages. The caller first collects detail lines with
 * appendGroupLines(), once per day group, and then hands them with a filled Header to text(),
 * which only joins strings. Nothing is kept between calls, and the SessionExportTexts passed in
 * carries the remembered texts from group to group.
 */
#include "log/SessionsSummary.h"

#include "log/SeparatedValuesExporter.h"
#include "log/SessionExportTexts.h"
#include "platform/Localization.h"
#include "store/RunGroup.h"
#include "store/TavrinRun.h"

void SessionsSummary::appendGroupLines(
    QStringList& lines, const RunGroup& group, SessionExportTexts& texts)
{
    lines << texts.date(group.date()) + QStringLiteral("  ") + texts.duration(group.duration());
    for (const auto& run : group.runList())
        appendRunLine(lines, *run, texts);
}

void SessionsSummary::appendRunLine(
    QStringList& lines, const TavrinRun& run, SessionExportTexts& texts)
{
    // The fields come from the separated values export, so both forms show a session with the same
    // texts in the same order.
    const SeparatedValuesExporter::Row fields
        = SeparatedValuesExporter::separatedValuesRow(run, texts);
    QString line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        line += fields[i];
    }
    lines << line;
}

QString SessionsSummary::text(const Header& header, const QStringList& lines)
{
    const QChar lf = QLatin1Char('\n');
    const QChar blank = QLatin1Char(' ');
    QString out;
    out += localized("Task Sessions", "Sessions export: title of the exported sessions") + lf;
    out += localized("Date:", "Sessions summary: the date range") + blank + header.dateRangeText
        + lf;
    out += localized("Name:", "Sessions summary: the task's name") + blank + header.taskName + lf;
    out += header.totalLine + lf;
    out += localized("Average:", "Sessions summary: the average session") + blank + header.average
        + lf;
    out += localized("Min:", "Sessions summary: the shortest session") + blank + header.min + lf;
    out += localized("Max:", "Sessions summary: the longest session") + blank + header.max + lf;
    out += lf;
    out += QStringLiteral("Details:") + lf;
    out += header.columnTitles.join(QLatin1Char('\t')) + lf;
    // join() puts carriage returns only between lines, so none follows the last one. Without
    // detail lines the text ends with the line feed after the column titles.
    out += lines.join(QLatin1Char('\r'));
    return out;
}
