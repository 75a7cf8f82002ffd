#include "log/SeparatedValuesExporter.h"

#include "log/SessionExportTexts.h"
#include "platform/RunLoop.h"
#include "store/TavrinRun.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

bool needsQuotes(const QString& field, QChar separator)
{
    for (const QChar c : field) {
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\r')
            || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

void appendQuoted(QString& out, const QString& field)
{
    out += QLatin1Char('"');
    for (const QChar c : field) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
}

void appendField(QString& out, const QString& field, QChar separator, bool alwaysQuoted)
{
    if (alwaysQuoted || needsQuotes(field, separator))
        appendQuoted(out, field);
    else
        out += field;
}

void appendLine(QString& out, const QStringList& fields, QChar separator)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        appendField(out, fields.at(i), separator, false);
    }
}

// The description, start and end are quoted whatever they hold.
constexpr std::array<bool, 5> alwaysQuoted { false, true, false, true, true };

} // namespace

SeparatedValuesExporter::SeparatedValuesExporter(
    QString title, QString name, QStringList headers, std::vector<Row> rows)
    : m_title(std::move(title))
    , m_name(std::move(name))
    , m_headers(std::move(headers))
    , m_rows(std::move(rows))
{
}

SeparatedValuesExporter::Row SeparatedValuesExporter::separatedValuesRow(
    const TavrinRun& run, SessionExportTexts& texts)
{
    return { run.kind().value_or(QString()), run.runDescription().value_or(QString()),
        texts.duration(run.duration()), texts.date(run.start()), texts.date(run.end()) };
}

QChar SeparatedValuesExporter::separator(const QString& path)
{
    return QFileInfo(path).suffix() == QLatin1String("csv") ? QLatin1Char(',') : QLatin1Char('\t');
}

QString SeparatedValuesExporter::text(QChar separator) const
{
    return text(separator, SessionExportTexts::dateAndTime(now()));
}

QString SeparatedValuesExporter::text(QChar separator, const QString& dateText) const
{
    QString out;
    // About 80 characters a row: one allocation for most logs.
    out.reserve(qsizetype(m_rows.size()) * 96 + 256);
    appendLine(out, { m_title, dateText }, separator);
    out += QLatin1Char('\n');
    appendLine(out, m_headers, separator);
    out += QLatin1Char('\n');
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        if (r > 0)
            out += QLatin1Char('\n');
        const Row& row = m_rows[r];
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += separator;
            appendField(out, row[i], separator, alwaysQuoted[i]);
        }
    }
    return out;
}

QString SeparatedValuesExporter::proposedFileName() const
{
    return SessionExportTexts::proposedFileName(m_name, QStringLiteral("csv"));
}

StoreResult SeparatedValuesExporter::write(const QString& path) const
{
    const QByteArray bytes = text(separator(path)).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return StoreResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // commit() misses a short write while it flushes the buffer (a full disk): flush first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return StoreResult::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    }
    if (!file.commit())
        return StoreResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return StoreResult::success();
}
