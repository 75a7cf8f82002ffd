/*
 * Exports tasks and their sessions as XML and checks the result by walking it as rows, by running
 * xmllint on it, and by importing it into a second, empty store. There are two ways out:
 * exportXML() builds a document in memory that can be turned into bytes or written, and writeXML()
 * writes a task list straight to a path. The in-memory bytes serve as the reference for the second
 * way, so the two must agree byte for byte. The tests share a fixture built on ImportTest and lean
 * on its manager, scratch directory and object helpers.
 */
#include "test_ImporterSupport.h"

#include "store/TasksXML.h"
#include "store/TasksXMLElement.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <map>
#include <set>

namespace {
// Built in UTC so that the expected text, which ends in +0000, does not depend on the time zone of
// the machine.
Date utc(int y, int mo, int d, int h, int mi, int s)
{
    return Dates::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()));
}

// One row per element: depth, name, and for values their "name", "type" and text.
struct Row {
    // The root element has depth 0, so a task's values sit at depth 2 and a run's values at depth
    // 4.
    int depth = 0;
    QString element;
    QString name;
    QString type;
    QString text;
    // Compares the same five fields as operator==. If one were left out, equal sets of rows could
    // sort into different orders and the comparison in WorkedExampleTree would fail.
    bool operator<(const Row& o) const
    {
        return std::tie(depth, element, name, type, text)
            < std::tie(o.depth, o.element, o.name, o.type, o.text);
    }
    bool operator==(const Row& o) const = default;
};

// Lists the elements in document order, a parent before its children. It also checks the format's
// shape on the way: a value carries exactly name and type, in that order, and other elements carry
// no attributes. These checks are non-fatal, and a parse error ends the walk with the rows read so
// far.
std::vector<Row> tree(const QByteArray& bytes)
{
    std::vector<Row> rows;
    QXmlStreamReader reader(bytes);
    // Starts below zero because the depth is raised before the row is made, which puts the root at
    // 0.
    int depth = -1;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            Row row { depth, reader.name().toString(), {}, {}, {} };
            const auto attributes = reader.attributes();
            if (row.element == QStringLiteral("value")) {
                EXPECT_EQ(attributes.size(), 2);
                EXPECT_EQ(attributes[0].name(), QStringLiteral("name")) << "name comes first";
                EXPECT_EQ(attributes[1].name(), QStringLiteral("type"));
                row.name = attributes[0].value().toString();
                row.type = attributes[1].value().toString();
                row.text = reader.readElementText();
                // readElementText() has already consumed the value's end tag, so the EndElement
                // branch never sees it and the depth must be lowered here. In a task the depth
                // goes from 1 to 2 for a value and back to 1, ready for the next one; without this
                // step each sibling would appear one level deeper.
                --depth;
            } else {
                EXPECT_TRUE(attributes.isEmpty()) << row.element.toStdString();
            }
            rows.push_back(row);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return rows;
}

// xmllint's verdict on a file: empty when it parses.
QString xmllint(const QString& path)
{
    // A missing tool gives a message rather than an empty string, so the calling test fails
    // instead of passing unchecked.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (tool.isEmpty())
        return QStringLiteral("xmllint is not installed (scripts/install-deps.sh)");
    QProcess process;
    // --noout keeps the parsed document off standard output, and --nonet stops the tool from
    // fetching anything over the network.
    process.start(tool, { QStringLiteral("--noout"), QStringLiteral("--nonet"), path });
    process.waitForFinished(30000);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Callers read an empty string as success, so a crash or a non-zero exit with nothing on
    // standard error still needs some text. Messages that come with exit code 0 are ignored.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return errors.isEmpty() ? QStringLiteral("xmllint failed") : errors;
    return {};
}

class TasksXMLExport : public ImportTest {
protected:
    // The worked example: Writing, General Activity, index 3, one run on 4 May.
    std::shared_ptr<TavrinTask> workedExample()
    {
        // Attributes not set here keep their defaults, and the expected rows rely on them:
        // complete, target and sidebarViewStyle are 0, deadline is nil, and the run's isRunning is
        // 0.
        auto task = makeTask(QStringLiteral("Writing"), 3);
        task->setTaskDescription(QStringLiteral("General Activity"));
        makeRun(task, utc(2024, 5, 4, 9, 15, 0), utc(2024, 5, 4, 10, 40, 30),
            QStringLiteral("work"), QStringLiteral("Outline"));
        return task;
    }
};
} // namespace

TEST_F(TasksXMLExport, WorkedExampleTree)
{
    const QByteArray bytes = manager->exportXML({ workedExample() }).xmlData();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks><task>"));
    EXPECT_FALSE(bytes.contains('\n')) << "no added indentation";

    std::vector<Row> rows = tree(bytes);
    const std::vector<Row> expected = {
        { 0, QStringLiteral("Tasks"), {}, {}, {} },
        { 1, QStringLiteral("task"), {}, {}, {} },
        { 2, QStringLiteral("value"), QStringLiteral("name"), QStringLiteral("700"),
            QStringLiteral("Writing") },
        { 2, QStringLiteral("value"), QStringLiteral("taskDescription"), QStringLiteral("700"),
            QStringLiteral("General Activity") },
        { 2, QStringLiteral("value"), QStringLiteral("index"), QStringLiteral("100"),
            QStringLiteral("3") },
        { 2, QStringLiteral("value"), QStringLiteral("complete"), QStringLiteral("800"),
            QStringLiteral("0") },
        { 2, QStringLiteral("value"), QStringLiteral("deadline"), QStringLiteral("900"),
            QStringLiteral("nil") },
        { 2, QStringLiteral("value"), QStringLiteral("target"), QStringLiteral("500"),
            QStringLiteral("0") },
        { 2, QStringLiteral("value"), QStringLiteral("sidebarViewStyle"), QStringLiteral("100"),
            QStringLiteral("0") },
        { 2, QStringLiteral("sessions"), {}, {}, {} },
        { 3, QStringLiteral("run"), {}, {}, {} },
        { 4, QStringLiteral("value"), QStringLiteral("startDate"), QStringLiteral("900"),
            QStringLiteral("2024-05-04 09:15:00 +0000") },
        { 4, QStringLiteral("value"), QStringLiteral("endDate"), QStringLiteral("900"),
            QStringLiteral("2024-05-04 10:40:30 +0000") },
        { 4, QStringLiteral("value"), QStringLiteral("kind"), QStringLiteral("700"),
            QStringLiteral("work") },
        { 4, QStringLiteral("value"), QStringLiteral("runDescription"), QStringLiteral("700"),
            QStringLiteral("Outline") },
        { 4, QStringLiteral("value"), QStringLiteral("isRunning"), QStringLiteral("800"),
            QStringLiteral("0") },
    };
    // Values may come in any order within their parent; the elements around them may not.
    ASSERT_EQ(rows.size(), expected.size());
    // Sorting below throws positions away, so the place of sessions is checked first on the
    // unsorted rows: index 0 is Tasks, 1 is task, 2 to 8 are the seven values, and 9 is sessions.
    // The size check above keeps this index in range.
    EXPECT_EQ(rows[9].element, QStringLiteral("sessions")) << "sessions after the seven values";
    auto sortedRows = rows;
    auto sortedExpected = expected;
    std::sort(sortedRows.begin(), sortedRows.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_TRUE(sortedRows == sortedExpected);
}

TEST_F(TasksXMLExport, WorkedExampleRoundTripsValueByValue)
{
    auto task = workedExample();
    const QString path = files.filePath(QStringLiteral("export.xml"));
    const StoreResult written = manager->exportXML({ task }).write(path);
    ASSERT_TRUE(written.ok) << written.message.toStdString();
    EXPECT_EQ(xmllint(path), QString());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::vector<Row> rows = tree(f.readAll());
    const auto run = task->sessions().front();
    int checked = 0;
    for (const Row& row : rows) {
        if (row.element != QStringLiteral("value"))
            continue;
        // Values occur only under the task, at depth 2, or under its single run, at depth 4, so
        // the depth alone tells which object holds the original.
        const ManagedObject& object = row.depth == 2 ? static_cast<ManagedObject&>(*task) : *run;
        const auto read = TasksXML::value(row.text, row.type.toInt());
        const QVariant stored = object.value(row.name);
        // The deadline's nil text reads as no value, which must match an attribute that is unset
        // in the store. A mismatch either way means a value was invented or lost.
        ASSERT_EQ(read.has_value(), stored.isValid()) << row.name.toStdString();
        if (read) {
            // The reader's type is not always the stored one: complete comes back from type 800 as
            // the double 0. Coercing to the attribute's declared type makes the comparison with
            // the stored variant meaningful.
            const auto coerced = coerceAttributeValue(*object.attributeType(row.name), *read);
            ASSERT_TRUE(coerced) << row.name.toStdString();
            EXPECT_EQ(*coerced, stored) << row.name.toStdString();
        }
        ++checked;
    }
    // Seven task values and five run values. The count stops the loop from passing because it
    // found few or no values to compare.
    EXPECT_EQ(checked, 12);

    // And as a whole, through the importer into an empty store.
    QTemporaryDir otherDir;
    // Shares the model but has a directory of its own, so whatever is found there afterwards can
    // only have come from the file.
    PersistentContainer other(QStringLiteral("Velmora"), TavrinModel::shared());
    ASSERT_TRUE(other.loadPersistentStore(otherDir.path()).ok);
    importFile(path, other.viewContext());
    EXPECT_EQ(manager->importPanel()->messageText(), QStringLiteral("Import complete."));
    const auto back = TavrinTask::fetchAll(other.viewContext());
    ASSERT_EQ(back.size(), 1u);
    // Walks the entity's own attribute list, so an attribute added to the model is covered without
    // changing this test. Exact equality holds because the example uses whole seconds and a target
    // of 0.
    for (const auto& a : task->entity().attributes())
        EXPECT_EQ(back[0]->value(a.name), task->value(a.name)) << a.name.toStdString();
    ASSERT_EQ(back[0]->sessions().size(), 1u);
    for (const auto& a : run->entity().attributes())
        EXPECT_EQ(back[0]->sessions()[0]->value(a.name), run->value(a.name))
            << a.name.toStdString();
}

TEST_F(TasksXMLExport, RunningRunsNilValuesEmptyStringsAndEmptySessions)
{
    auto task = makeTask(QStringLiteral("T"));
    // The end is 1500.25 seconds after the start of 1970, which is 00:25:00 once the quarter
    // second is dropped. The run is flagged as running as well, to show that the flag does not
    // change the end date that is written.
    auto running = makeRun(task, 1000.75, 1500.25, QStringLiteral("break"), QString());
    running->setIsRunning(true);
    // Kind is unset while the run's description is an empty string, so one run shows both forms:
    // nil for no value and an empty element for an empty one. The two tasks do the same for
    // taskDescription.
    running->setKind(std::nullopt);
    auto empty = makeTask(QStringLiteral("Empty"));
    empty->setTaskDescription(QString());
    const QByteArray bytes = manager->exportXML({ task, empty }).xmlData();

    EXPECT_TRUE(bytes.contains("<value name=\"isRunning\" type=\"800\">1</value>"));
    EXPECT_TRUE(
        bytes.contains("<value name=\"endDate\" type=\"900\">1970-01-01 00:25:00 +0000</value>"))
        << "the stored end, not the distant future";
    EXPECT_TRUE(bytes.contains("<value name=\"kind\" type=\"700\">nil</value>"));
    EXPECT_TRUE(bytes.contains("<value name=\"runDescription\" type=\"700\"></value>"));
    EXPECT_TRUE(bytes.contains("<value name=\"taskDescription\" type=\"700\">nil</value>"));
    EXPECT_TRUE(bytes.contains("<value name=\"taskDescription\" type=\"700\"></value>"));
    // The task without runs comes last in the list, so the end of the document shows that its
    // sessions element is written even when it has nothing to hold.
    EXPECT_TRUE(bytes.endsWith("<sessions></sessions></task></Tasks>"));
}

TEST_F(TasksXMLExport, TasksInTheGivenOrder)
{
    auto a = makeTask(QStringLiteral("A"), 1);
    auto b = makeTask(QStringLiteral("B"), 2);
    // The order of the list runs against the index values 2 and 1, so a writer that sorted by
    // index would fail here. The null entry is skipped, which leaves two task elements.
    const QByteArray bytes = manager->exportXML({ b, a, nullptr }).xmlData();
    EXPECT_LT(bytes.indexOf(">B<"), bytes.indexOf(">A<"));
    EXPECT_EQ(bytes.count("<task>"), 2);
}

TEST_F(TasksXMLExport, CharactersXmlCannotCarryAreLeftOut)
{
    // The high surrogate is followed by the h of "half", not by a low surrogate, so it is unpaired
    // and has to go.
    auto task
        = makeTask(QString::fromUtf16(u"Bell\u0007 and ") + QChar(0xD800) + QStringLiteral("half"));
    task->setTaskDescription(QString::fromUtf16(u"a\uFFFEb\uFFFFc\u001bd & <e> \"f\"\r\n"));
    // The null character is added as a QChar because fromUtf16() without a length stops at the
    // first null, which would have left an empty string.
    makeRun(task, 0, 10, QStringLiteral("work"),
        QString(QChar(0)) + QString::fromUtf16(u"zero\U0001F600"));
    const QString path = files.filePath(QStringLiteral("odd.xml"));
    ASSERT_TRUE(manager->exportXML({ task }).write(path).ok);
    EXPECT_EQ(xmllint(path), QString());

    QTemporaryDir otherDir;
    PersistentContainer other(QStringLiteral("Velmora"), TavrinModel::shared());
    ASSERT_TRUE(other.loadPersistentStore(otherDir.path()).ok);
    importFile(path, other.viewContext());
    EXPECT_EQ(manager->importPanel()->messageText(), QStringLiteral("Import complete."));
    const auto back = TavrinTask::fetchAll(other.viewContext());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->name(), QStringLiteral("Bell and half"));
    EXPECT_EQ(back[0]->taskDescription(), QStringLiteral("abcd & <e> \"f\"")) << "trimmed";
    EXPECT_EQ(back[0]->sessions()[0]->runDescription(), QString::fromUtf16(u"zero\U0001F600"));
}

TEST_F(TasksXMLExport, DocumentOfGivenElements)
{
    auto task = workedExample();
    // taskElement() gives the task's values without its sessions, so the sessions element is put
    // together and appended by hand. The byte comparison further down shows that this matches what
    // exportXML() builds itself.
    TasksXMLElement element = TasksXML::taskElement(*task);
    TasksXMLElement sessions(QStringLiteral("sessions"));
    sessions.appendChild(TasksXML::runElement(*task->sessions().front()));
    element.appendChild(sessions);
    const TasksXMLDocument document
        = TavrinManager::xmlDocument({ element, TasksXMLElement(QStringLiteral("task")) });
    EXPECT_EQ(document.version(), QStringLiteral("1.0"));
    EXPECT_EQ(document.characterEncoding(), QStringLiteral("UTF-8"));
    EXPECT_EQ(document.rootElement().name(), TavrinManager::xmlRootName());
    EXPECT_EQ(TavrinManager::xmlRootName(), QStringLiteral("Tasks"));
    const QByteArray bytes = document.xmlData();
    EXPECT_TRUE(bytes.endsWith("</task><task></task></Tasks>"));
    // The expected bytes are the ordinary export with an empty task slipped in before the root's
    // end tag. The replacement hits only that one place, because a < inside a value is escaped.
    EXPECT_EQ(
        bytes, manager->exportXML({ task }).xmlData().replace("</Tasks>", "<task></task></Tasks>"));

    const TasksXMLElement value = TasksXML::valueElement(
        QStringLiteral("index"), *task->entity().attribute(QStringLiteral("index")), *task);
    EXPECT_EQ(value.xmlData(), QByteArray("<value name=\"index\" type=\"100\">3</value>"));
}

TEST_F(TasksXMLExport, WriteReplacesTheFileWholeOrNotAtAll)
{
    const QString path = files.filePath(QStringLiteral("out.xml"));
    // The target exists beforehand with other content, so this covers replacing a file and not
    // just creating one.
    file(QStringLiteral("out.xml"), "old");
    ASSERT_TRUE(manager->exportXML({ workedExample() }).write(path).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("<?xml"));

    // The directory does not exist, so the write must fail and name the file in its message. The
    // listing that follows shows that neither write left a temporary file beside out.xml.
    const StoreResult failed
        = manager->exportXML({}).write(files.filePath(QStringLiteral("no/such/dir/x.xml")));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.contains(QStringLiteral("x.xml")));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList { QStringLiteral("out.xml") });
}

TEST_F(TasksXMLExport, AGeneratedStoreExportsAndReimportsCleanly)
{
    // Thirty tasks with twenty runs each give the 600 runs counted after the import. The term i *
    // 20 + j numbers the runs without gaps, so each starts 1000 seconds after the one before,
    // lasts 500, and no two overlap or share a start.
    for (int i = 0; i < 30; ++i) {
        auto task = makeTask(QStringLiteral("Task %1").arg(i), int16_t(i));
        task->setDeadline(utc(2025, 1, 1, 0, 0, 0) + i);
        // Thirds have no exact decimal form, so they show what the limit on written digits costs.
        task->setTarget(i / 3.0);
        for (int j = 0; j < 20; ++j)
            makeRun(task, 1e9 + (i * 20 + j) * 1000.0, 1e9 + (i * 20 + j) * 1000.0 + 500,
                j % 2 ? QStringLiteral("break") : QStringLiteral("work"),
                QStringLiteral("d%1").arg(j));
    }
    save();
    const QString path = files.filePath(QStringLiteral("all.xml"));
    ASSERT_TRUE(manager->exportXML(tasks()).write(path).ok);
    EXPECT_EQ(xmllint(path), QString());

    QTemporaryDir otherDir;
    PersistentContainer other(QStringLiteral("Velmora"), TavrinModel::shared());
    ASSERT_TRUE(other.loadPersistentStore(otherDir.path()).ok);
    importFile(path, other.viewContext());
    EXPECT_EQ(manager->importPanel()->informativeText(), QStringLiteral("30 task(s) processed."));
    EXPECT_EQ(TavrinRun::fetchAll(other.viewContext()).size(), 600u);
    const auto back = TavrinTask::fetchNamed(other.viewContext(), QStringLiteral("Task 7"));
    ASSERT_TRUE(back);
    // Sixteen significant digits: equal to within the last binary digit or so.
    EXPECT_NEAR(back->target(), 7 / 3.0, 1e-15);
    // 7 / 3.0 is written as 2.333333333333333, and the import must return exactly the double
    // nearest to that text, even though it may differ from 7 / 3.0 itself.
    EXPECT_EQ(back->target(), 2.333333333333333);
    EXPECT_EQ(back->deadline(), utc(2025, 1, 1, 0, 0, 7));
}

// ---- the export written as it goes ----------------------------------------------------------

TEST_F(TasksXMLExport, TheWrittenFileHoldsTheDocumentsBytes)
{
    auto worked = workedExample();
    // Covers a negative index, a tab and markup characters in a name. The run below adds quotes, a
    // carriage return and a quarter second.
    auto odd = makeTask(QStringLiteral("Tab\there & <there>"), -2);
    makeRun(odd, 1e9, 1e9 + 0.25, QStringLiteral("break"), QStringLiteral("\"quoted\"\r\n"));
    // A run with nothing set but its task, so both ways of writing must also agree on default and
    // absent values.
    auto bare = TavrinRun::create(context());
    bare->setTask(odd);
    auto empty = makeTask(QStringLiteral("Empty"), 9);
    // The null entry checks that both ways skip it alike.
    const std::vector<std::shared_ptr<TavrinTask>> list { worked, odd, nullptr, empty };
    const QString path = files.filePath(QStringLiteral("streamed.xml"));
    ASSERT_TRUE(manager->writeXML(list, path).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), manager->exportXML(list).xmlData());
    EXPECT_EQ(xmllint(path), QString());
}

TEST_F(TasksXMLExport, TheWrittenExportLoadsEachTasksSessionsForItselfAlone)
{
    for (int i = 0; i < 5; ++i) {
        auto task = makeTask(QStringLiteral("Task %1").arg(i), int16_t(i));
        for (int j = 0; j < 10; ++j)
            makeRun(task, 1e9 + (i * 10 + j) * 1000.0, 1e9 + (i * 10 + j) * 1000.0 + 500);
    }
    // Saving and then resetting makes the tasks come back from the store with their sessions not
    // yet loaded. If the runs made above were still registered, the counts below would say nothing
    // about writeXML().
    save();
    context().reset();
    const auto list = tasks();
    // Loads the ten sessions of one task and keeps them in use during the export, as a caller with
    // that task open would.
    const auto held = list[1]->sessions();
    const QString path = files.filePath(QStringLiteral("all.xml"));
    ASSERT_TRUE(manager->writeXML(list, path).ok);
    const EntityDescription& runs = *context().model().entity(QStringLiteral("TavrinRun"));
    // Of the fifty runs only the ten held above may still be registered, so the sessions loaded
    // for the other four tasks must have been let go again.
    EXPECT_EQ(context().registeredCount(runs), held.size()) << "only the sessions held here";
    // Sessions that were loaded before the export stay loaded, and those loaded for the export are
    // unloaded, so the call leaves each task as it found it.
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]->isRelationshipLoaded(TavrinTask::Sessions), i == 1) << i;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared last, because exportXML() reads the sessions of each task as well and could disturb
    // the counts above.
    EXPECT_EQ(f.readAll(), manager->exportXML(list).xmlData());
}

TEST_F(TasksXMLExport, TheWrittenExportReplacesTheFileWholeOrNotAtAllAndSkipsDeletedTasks)
{
    auto kept = workedExample();
    auto gone = makeTask(QStringLiteral("Gone"));
    const std::vector<std::shared_ptr<TavrinTask>> list { kept, gone };
    // Deleted after the list was built, so the list still holds a live pointer to it. A null check
    // is not enough to skip such a task; the writer has to notice the deletion.
    context().deleteObject(gone);
    const QString path = file(QStringLiteral("out.xml"), "old");
    ASSERT_TRUE(manager->writeXML(list, path).ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must match an export of the kept task alone, with no empty element where the
    // deleted one stood.
    EXPECT_EQ(f.readAll(), manager->exportXML({ kept }).xmlData());

    const StoreResult failed
        = manager->writeXML(list, files.filePath(QStringLiteral("no/such/dir/x.xml")));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.message.contains(QStringLiteral("x.xml")));
    // The earlier out.xml is the only file left, so the failed call put no partial or temporary
    // file into the directory.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files), QStringList { QStringLiteral("out.xml") });
}
