// The comma- and tab-separated text of a log's sessions: its lines, the quoting of every field
// that needs it, the separator a file name chooses, the proposed name, the file written, and a
// failed write that keeps what was there.
#include "LogTestSupport.h"

#include "ReadOnlyFile.h"
#include "log/SeparatedValuesExporter.h"
#include "log/SessionExportTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Row = SeparatedValuesExporter::Row;

// Gives each test its own temporary folder and a fixed title and header line, so the tests vary
// only the rows and the name.
class SeparatedValuesExporterTest : public LogTest {
protected:
    static QStringList headers()
    {
        return { QStringLiteral("Kind"), QStringLiteral("Description"), QStringLiteral("Duration"),
            QStringLiteral("Start"), QStringLiteral("End") };
    }
    SeparatedValuesExporter exporter(
        std::vector<Row> rows, const QString& name = QStringLiteral("Report"))
    {
        return SeparatedValuesExporter(
            QStringLiteral("Task Sessions"), name, headers(), std::move(rows));
    }
    // One SessionExportTexts serves all the rows of a listing.
    std::vector<Row> rowsOf(const RunList& runs)
    {
        SessionExportTexts texts;
        std::vector<Row> rows;
        for (const auto& run : runs)
            rows.push_back(SeparatedValuesExporter::separatedValuesRow(*run, texts));
        return rows;
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        // A file that can't be opened gives a marker instead of empty bytes, so a missing file and
        // an empty one don't look alike in a failed comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir folder;
};

// Descriptions and dates are quoted whatever they hold, and a missing description is an empty
// quoted field. Kind and duration stay bare until they need quotes. Line feeds stand between the
// rows, so the last row has none after it.
TEST_F(SeparatedValuesExporterTest, LinesEndInLineFeedsWithQuotedDescriptionsAndDates)
{
    auto a = work(at(9), at(10, 30));
    a->setRunDescription(QStringLiteral("Say \"hi\""));
    auto b = pause(at(10, 35), at(10, 45));
    b->setRunDescription(std::nullopt);
    const SeparatedValuesExporter e = exporter(rowsOf({ a, b }));
    const QString date = QStringLiteral("Wednesday, 3 January 2024");
    // The single arg() fills all four %1 marks, since both sessions start and end on the same day.
    // The title date passed in has no comma and therefore stays unquoted.
    EXPECT_EQ(e.text(QLatin1Char(','), QStringLiteral("Wednesday 3 January 2024 18:00:00")),
        QStringLiteral("Task Sessions,Wednesday 3 January 2024 18:00:00\n"
                       "Kind,Description,Duration,Start,End\n"
                       "work,\"Say \"\"hi\"\"\",1h 30m,\"%1\",\"%1\"\n"
                       "break,\"\",10m,\"%1\",\"%1\"")
            .arg(date));
    // The title line's date is now, with its time; the rows' dates have none.
    EXPECT_TRUE(
        e.text(QLatin1Char('\t'))
            .startsWith(QStringLiteral("Task Sessions\tWednesday, 3 January 2024, 18:00:00\n")))
        << e.text(QLatin1Char('\t')).toStdString();
}

// The header line brings its own line feed, so a reader finds two complete lines even when nothing
// is listed.
TEST_F(SeparatedValuesExporterTest, WithoutRowsTheTextEndsWithTheHeaderLine)
{
    EXPECT_EQ(exporter({}).text(QLatin1Char('\t'), QStringLiteral("now")),
        QStringLiteral("Task Sessions\tnow\nKind\tDescription\tDuration\tStart\tEnd\n"));
}

// Whether a field needs quotes depends on the separator in use: "work,late" and "1,5h" are quoted
// in the comma form and bare in the tab form. A quote inside a field is doubled, so y"z is written
// as "y""z".
TEST_F(SeparatedValuesExporterTest, EveryFieldHoldingTheSeparatorAQuoteOrALineEndIsQuoted)
{
    // The kind comes as an imported file had it; a duration text may hold a comma.
    const Row row { QStringLiteral("work,late"), QStringLiteral("a\tb"), QStringLiteral("1,5h"),
        QStringLiteral("x"), QStringLiteral("y\"z") };
    const QString csv = exporter({ row }).text(QLatin1Char(','), QStringLiteral("Mon, 1 Jan"));
    EXPECT_TRUE(csv.startsWith(QStringLiteral("Task Sessions,\"Mon, 1 Jan\"\n")))
        << csv.toStdString();
    EXPECT_TRUE(csv.endsWith(QStringLiteral("\n\"work,late\",\"a\tb\",\"1,5h\",\"x\",\"y\"\"z\"")))
        << csv.toStdString();
    const QString tsv = exporter({ row }).text(QLatin1Char('\t'), QStringLiteral("Mon, 1 Jan"));
    EXPECT_TRUE(tsv.startsWith(QStringLiteral("Task Sessions\tMon, 1 Jan\n"))) << tsv.toStdString();
    EXPECT_TRUE(tsv.endsWith(QStringLiteral("\nwork,late\t\"a\tb\"\t1,5h\t\"x\"\t\"y\"\"z\"")))
        << tsv.toStdString();
    // Header fields too.
    SeparatedValuesExporter odd(QStringLiteral("Sessions \"of\" me"), QStringLiteral("n"),
        { QStringLiteral("A,B"), QStringLiteral("C\nD") }, {});
    EXPECT_EQ(odd.text(QLatin1Char(','), QStringLiteral("d")),
        QStringLiteral("\"Sessions \"\"of\"\" me\",d\n\"A,B\",\"C\nD\"\n"));
}

// The match is exact and case-sensitive, and any other name gets tabs. In "a.csv/out" the dot
// belongs to the folder, so the file has no extension.
TEST_F(SeparatedValuesExporterTest, OnlyTheExtensionCsvWritesCommas)
{
    struct Case {
        const char* name;
        char16_t separator;
    };
    for (const Case& c :
        { Case { "out.csv", u',' }, Case { "out.tsv", u'\t' }, Case { "out.CSV", u'\t' },
            Case { "out", u'\t' }, Case { "out.txt", u'\t' }, Case { "a.csv/out", u'\t' } }) {
        EXPECT_EQ(
            SeparatedValuesExporter::separator(QString::fromLatin1(c.name)), QChar(c.separator))
            << c.name;
    }
    auto a = work(at(9), at(10));
    const SeparatedValuesExporter e = exporter(rowsOf({ a }));
    for (const char* name : { "out.tsv", "out.CSV", "out" }) {
        const QString path = folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(e.write(path).ok) << name;
        const QByteArray bytes = read(path);
        // One tab in the title line, four between the five headers and four in the single row make
        // nine. The commas inside dates are followed by a space, so a comma right before a quote
        // could only be a separator.
        EXPECT_EQ(bytes.count('\t'), 1 + 4 + 4) << name;
        EXPECT_FALSE(bytes.contains(",\"")) << name;
        EXPECT_FALSE(bytes.endsWith('\n')) << name;
    }
    ASSERT_TRUE(e.write(folder.filePath(QStringLiteral("out.csv"))).ok);
    EXPECT_EQ(read(folder.filePath(QStringLiteral("out.csv"))).count('\t'), 0);
}

// Has an independent reader parse the file, which proves the quoting instead of comparing it with
// itself. A description of two quotes is written as six: each one doubled, plus the enclosing
// pair. Line ends inside a field must come back unchanged, the carriage return included.
TEST_F(SeparatedValuesExporterTest, PythonsCsvReaderGetsFiveFieldsInEveryRow)
{
    auto a = work(at(9), at(10));
    a->setRunDescription(QStringLiteral("Call, then \"write\"\nand\r\nsend"));
    auto b = work(at(11), at(12));
    b->setKind(QStringLiteral("work,imported"));
    b->setRunDescription(QStringLiteral("\"\""));
    auto c = pause(at(12), at(12, 5));
    const QString path = folder.filePath(QStringLiteral("sessions.csv"));
    ASSERT_TRUE(exporter(rowsOf({ a, b, c })).write(path).ok);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv,sys\n"
                           "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                           "print(len(rows), *[len(r) for r in rows[2:]])\n"
                           "print(repr(rows[2][1]), repr(rows[3][0]), repr(rows[3][1]))"),
            path });
    // Also false when the interpreter can't be started, so the test then stops here and doesn't
    // compare empty output.
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
        QStringLiteral("5 5 5 5\n'Call, then \"write\"\\nand\\r\\nsend' 'work,imported' '\"\"'\n"));
}

// Slashes become underscores and leading dots are dropped, so "../../etc/x" turns first into
// ".._.._etc_x" and then into "_.._etc_x". What is left is a single file name, with no way into
// another folder. An empty name falls back to the title.
TEST_F(SeparatedValuesExporterTest, ProposedNamesStayInTheChosenFolder)
{
    struct Case {
        const char* name;
        const char* proposed;
    };
    for (const Case& c : { Case { "Report", "Report.csv" }, Case { "a/b", "a_b.csv" },
             Case { "../../etc/x", "_.._etc_x.csv" }, Case { ".hidden", "hidden.csv" },
             Case { "", "Task Sessions.csv" } }) {
        EXPECT_EQ(exporter({}, QString::fromUtf8(c.name)).proposedFileName(),
            QString::fromUtf8(c.proposed))
            << c.name;
    }
    // Put together from pieces because a null character would end a C string in the table above.
    // It is replaced by an underscore like a slash.
    EXPECT_EQ(
        exporter({}, QStringLiteral("nul") + QChar(0) + QStringLiteral("x")).proposedFileName(),
        QStringLiteral("nul_x.csv"));
}

// The older export must survive a failure byte for byte, so the target can't be emptied before the
// new text is known to be written.
TEST_F(SeparatedValuesExporterTest, AFailedWriteKeepsTheOlderFileAndLeavesNoOther)
{
    const QString path = folder.filePath(QStringLiteral("old.csv"));
    {
        // The inner block closes the file, so its text is on disk before the export tries to
        // replace it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    auto a = work(at(9), at(10));
    const SeparatedValuesExporter e = exporter(rowsOf({ a }));
    // A folder that cannot be written into: the older file stays whole, nothing is added.
    StoreResult result;
    {
        // Holds only for the write. The guard is gone before the folder is listed and the old file
        // read.
        ScopedReadOnlyFile readOnly(folder.path());
        if (!readOnly.ok())
            GTEST_SKIP() << "the folder cannot be made read-only here";
        result = e.write(path);
    }
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up here.
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
    EXPECT_EQ(read(path), QByteArray("older export"));
    EXPECT_EQ(left, QStringList { QStringLiteral("old.csv") });
}

} // namespace
