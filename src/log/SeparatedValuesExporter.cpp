/*
 * Turns a log's sessions into separated text, either as one string or streamed to a file. The
 * constructor copies the fields into one packed buffer and notes which characters that may call
 * for quotes each one holds, so a comma or tab text needs no second search for them. text() and
 * write() both run appendHead() and then appendRows(), which adds a range of rows to the end of a
 * string. The line feed before a row depends only on its number in the whole log, so the pieces
 * that write() sends to the file join without gaps or doubled line ends.
 */
#include "log/SeparatedValuesExporter.h"

#include "log/SessionExportTexts.h"
#include "platform/RunLoop.h"
#include "store/TavrinRun.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// What a field holds of the characters that call for quotes.
enum Holds : quint8 { Quote = 1, LineEnd = 2, Comma = 4, Tab = 8 };

// Comma and tab have bits of their own because the separator is not known yet when the fields are
// packed. Single bits let the flags of a field's characters be joined with a bitwise or.
constexpr quint8 holdsFlag(char16_t u)
{
    switch (u) {
    case u'"':
        return Quote;
    case u'\r':
    case u'\n':
        return LineEnd;
    case u',':
        return Comma;
    case u'\t':
        return Tab;
    default:
        return 0;
    }
}

// The description, start and end are quoted whatever they hold.
constexpr std::array<bool, 5> alwaysQuoted { false, true, false, true, true };

// Fields go straight into a buffer sized once: a long log's text is made in one pass.
class FieldWriter {
public:
    // Sets one bit per special character: with a comma as separator, bits 10, 13, 34 and 44. A
    // separator of 64 or above gets no bit, and measure() compares it separately.
    explicit FieldWriter(QChar separator)
        : m_separator(separator.unicode())
    {
        for (const char16_t u : { u'"', u'\r', u'\n', m_separator }) {
            if (u < 64)
                m_special |= quint64(1) << u;
        }
    }

    // How many characters `field` takes, and whether it is quoted and holds a double quote.
    qsizetype measure(const QString& field, bool quoted, bool* quotes, bool* doubled) const
    {
        // One test per character against the few special ones below 64.
        bool special = false;
        const char16_t* data = reinterpret_cast<const char16_t*>(field.constData());
        for (qsizetype i = 0; i < field.size(); ++i) {
            const char16_t u = data[i];
            // The range test has to come first, since shifting a 64-bit value by 64 or more is
            // undefined.
            if ((u < 64 && (m_special >> u) & 1) || u == m_separator) {
                special = true;
                break;
            }
        }
        // A double quote is itself special, so a field with nothing special has none to count. For
        // a"b the count is 1 and the length 3 + 1 + 2 = 6.
        const qsizetype inner = special ? field.count(QLatin1Char('"')) : 0;
        *doubled = inner > 0;
        *quotes = quoted || special;
        return field.size() + inner + (*quotes ? 2 : 0);
    }
    // The flags must be those measure() gave for the same field, or the text would not fit the
    // room made for it. Returns the position after the last character written.
    static char16_t* write(char16_t* out, const QString& field, bool quotes, bool doubled)
    {
        if (quotes)
            *out++ = u'"';
        if (!doubled) {
            out = std::copy_n(
                reinterpret_cast<const char16_t*>(field.constData()), field.size(), out);
        } else {
            for (const QChar c : field) {
                if (c.unicode() == u'"')
                    *out++ = u'"';
                *out++ = c.unicode();
            }
        }
        if (quotes)
            *out++ = u'"';
        return out;
    }
    char16_t separator() const { return m_separator; }

private:
    char16_t m_separator;
    quint64 m_special = 0;
};

} // namespace

SeparatedValuesExporter::SeparatedValuesExporter(
    QString title, QString name, QStringList headers, std::vector<Row> rows)
    : m_title(std::move(title))
    , m_name(std::move(name))
    , m_headers(std::move(headers))
    , m_rows(std::move(rows))
{
    qsizetype length = 0;
    for (const Row& row : m_rows)
        for (const QString& field : row)
            length += field.size();
    m_packed.reserve(length);
    // Fields lie row after row, so column c of row r is m_fields[r * 5 + c]; appendRows() counts
    // on this.
    m_fields.reserve(m_rows.size() * 5);
    for (const Row& row : m_rows) {
        for (const QString& field : row) {
            // The offset is the packed length before this field is added. Unlike a pointer, it
            // stays right when the exporter is copied or moved.
            PackedField packed { m_packed.size(), field.size(), 0 };
            for (const QChar c : field)
                packed.holds |= holdsFlag(c.unicode());
            m_packed += field;
            m_fields.push_back(packed);
        }
    }
}

SeparatedValuesExporter::Row SeparatedValuesExporter::separatedValuesRow(
    const TavrinRun& run, SessionExportTexts& texts)
{
    // The order matters beyond the layout: alwaysQuoted matches these fields by position. A
    // missing kind or description becomes an empty field, so later columns do not shift.
    return { run.kind().value_or(QString()), run.runDescription().value_or(QString()),
        texts.duration(run.duration()), texts.date(run.start()), texts.date(run.end()) };
}

QChar SeparatedValuesExporter::separator(const QString& path)
{
    // Only the part after the last dot counts, and case matters: "log.old.csv" gets a comma,
    // "log.CSV" a tab.
    return QFileInfo(path).suffix() == QLatin1String("csv") ? QLatin1Char(',') : QLatin1Char('\t');
}

QString SeparatedValuesExporter::text(QChar separator) const
{
    return text(separator, SessionExportTexts::dateAndTime(now()));
}

namespace {

// Appends one line of `count` fields, each quoted as it needs (or always, by `alwaysQuoted`).
void appendLine(QString& out, const FieldWriter& writer, const QString* const* fields,
    const bool* always, std::size_t count)
{
    // Room for eight fields, so `count` must not exceed 8; the title line passes 2 and the headers
    // come in groups of at most 8.
    std::array<unsigned char, 8> form {};
    // One character per field for separators, which is one more than needed, as none precedes the
    // first field. The final truncate() drops the spare.
    qsizetype length = qsizetype(count);
    for (std::size_t f = 0; f < count; ++f) {
        bool quotes = false;
        bool doubled = false;
        length += writer.measure(*fields[f], always && always[f], &quotes, &doubled);
        form[f] = (quotes ? 1 : 0) | (doubled ? 2 : 0);
    }
    // The string grows before the cursor is taken, because growing can move its data.
    const qsizetype start = out.size();
    out.resize(start + length);
    auto* cursor = reinterpret_cast<char16_t*>(out.data()) + start;
    for (std::size_t f = 0; f < count; ++f) {
        if (f > 0)
            *cursor++ = writer.separator();
        cursor = FieldWriter::write(cursor, *fields[f], form[f] & 1, form[f] & 2);
    }
    out.truncate(cursor - reinterpret_cast<const char16_t*>(out.constData()));
}

} // namespace

void SeparatedValuesExporter::appendHead(
    QString& out, QChar separator, const QString& dateText) const
{
    const FieldWriter writer(separator);
    const QString* title[] = { &m_title, &dateText };
    appendLine(out, writer, title, nullptr, 2);
    out += QLatin1Char('\n');
    // Headers of a table hold a few titles: a line of them at a time.
    std::vector<const QString*> headers;
    for (const QString& header : m_headers)
        headers.push_back(&header);
    // Ten headers are written as 8, a separator, then 2. Without headers the loop does not run and
    // the line is just its line feed.
    for (std::size_t i = 0; i < headers.size(); i += 8) {
        if (i > 0)
            out += separator;
        appendLine(
            out, writer, headers.data() + i, nullptr, std::min<std::size_t>(8, headers.size() - i));
    }
    out += QLatin1Char('\n');
}

void SeparatedValuesExporter::appendRows(
    QString& out, QChar separator, std::size_t first, std::size_t end) const
{
    const char16_t sep = separator.unicode();
    // The flags that force quotes for this separator. With a comma they are 1 + 2 + 4 = 7, so a
    // field holding only a tab stays bare; with a tab they are 1 + 2 + 8 = 11, and a comma stays
    // bare.
    const quint8 needs = Quote | LineEnd | (sep == u',' ? Comma : sep == u'\t' ? Tab : 0);
    const bool otherSeparator = sep != u',' && sep != u'\t';
    const auto* packed = reinterpret_cast<const char16_t*>(m_packed.constData());
    auto quoted = [&](const PackedField& field, std::size_t column) {
        if (alwaysQuoted[column] || (field.holds & needs))
            return true;
        // Any other separator has no flag from the constructor, so the packed characters of the
        // field are searched for it.
        return otherSeparator
            && std::find(packed + field.offset, packed + field.offset + field.size, sep)
            != packed + field.offset + field.size;
    };
    // Measured first, then written into room made once.
    qsizetype length = 0;
    for (std::size_t f = first * 5; f < end * 5; ++f) {
        const PackedField& field = m_fields[f];
        // The extra one is for the separator or line feed in front of the field. The very first
        // field of the log has neither and leaves one spare.
        length += field.size + 1;
        if (quoted(field, f % 5))
            length += 2;
        // An upper bound that saves counting the quotes: at worst each character is a double quote
        // and is doubled. For a"b this allows 3 more where 1 is used.
        if (field.holds & Quote)
            length += field.size;
    }
    const qsizetype start = out.size();
    out.resize(start + length);
    auto* cursor = reinterpret_cast<char16_t*>(out.data()) + start;
    for (std::size_t r = first; r < end; ++r) {
        // `r` counts from the start of the log, not of this range, so a later piece begins with
        // the line feed that ends the row before it.
        if (r > 0)
            *cursor++ = u'\n';
        for (std::size_t column = 0; column < 5; ++column) {
            const PackedField& field = m_fields[r * 5 + column];
            if (column > 0)
                *cursor++ = sep;
            const bool quotes = quoted(field, column);
            if (quotes)
                *cursor++ = u'"';
            const char16_t* from = packed + field.offset;
            if (!(field.holds & Quote)) {
                cursor = std::copy_n(from, field.size, cursor);
            } else {
                for (qsizetype i = 0; i < field.size; ++i) {
                    if (from[i] == u'"')
                        *cursor++ = u'"';
                    *cursor++ = from[i];
                }
            }
            if (quotes)
                *cursor++ = u'"';
        }
    }
    // Cuts the room that the upper bounds left unused.
    out.truncate(cursor - reinterpret_cast<const char16_t*>(out.constData()));
}

QString SeparatedValuesExporter::text(QChar separator, const QString& dateText) const
{
    QString out;
    // About 80 characters a row: one allocation for most logs.
    out.reserve(qsizetype(m_rows.size()) * 96 + 256);
    appendHead(out, separator, dateText);
    appendRows(out, separator, 0, m_rows.size());
    return out;
}

QString SeparatedValuesExporter::proposedFileName() const
{
    return SessionExportTexts::proposedFileName(m_name, QStringLiteral("csv"));
}

StoreResult SeparatedValuesExporter::write(const QString& path) const
{
    const QChar sep = separator(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return StoreResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    auto fail = [&file, &path] {
        // Read before cancelWriting(), which puts its own error text in place of the cause.
        const QString reason = file.errorString();
        file.cancelWriting();
        return StoreResult::failure(QStringLiteral("Cannot write %1: %2").arg(path, reason));
    };
    // Into the file a few hundred rows at a time: a long log is never in memory twice.
    constexpr std::size_t rowsPerPiece = 512;
    QString piece;
    piece.reserve(qsizetype(rowsPerPiece) * 96 + 256);
    appendHead(piece, sep, SessionExportTexts::dateAndTime(now()));
    std::size_t next = 0;
    // The body runs at least once, so a log without rows still gets its title and header lines.
    // For 1200 rows the ranges are 0 to 512, 512 to 1024 and 1024 to 1200.
    do {
        const std::size_t end = std::min(m_rows.size(), next + rowsPerPiece);
        appendRows(piece, sep, next, end);
        next = end;
        // Pieces end between rows, so a character made of two UTF-16 units within a field is never
        // split between two conversions.
        const QByteArray bytes = piece.toUtf8();
        // A short count is a failure just as -1 is: going on would leave a hole in the text.
        if (file.write(bytes) != bytes.size())
            return fail();
        // Emptied, its room kept for the next piece.
        piece.resize(0);
    } while (next < m_rows.size());
    // commit() misses a short write while it flushes the buffer (a full disk): flush first.
    if (!file.flush())
        return fail();
    // The rename happens here, so until this succeeds nothing has appeared under `path`.
    if (!file.commit())
        return StoreResult::failure(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return StoreResult::success();
}
