// A log's sessions as a tasks XML file of one task: the document, its name, and the file read
// back by the importer into an empty store.
#include "../store/test_ImporterSupport.h"

#include "log/XMLExporter.h"

#include <QXmlStreamReader>

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

namespace {

class XMLExporterTest : public ImportTest { };

// Writes two of a task's three sessions, walks the XML by hand to check its shape, then imports
// the file into a second store and compares value by value. The hand walk fixes the format itself,
// which a round trip alone would not, since exporter and importer could agree on a different one.
TEST_F(XMLExporterTest, OneTaskWithItsValuesAndExactlyTheGivenSessions)
{
    auto task = makeTask(QStringLiteral("Report"), 3);
    task->setTaskDescription(QStringLiteral("Quarterly"));
    auto kept = makeRun(task, 1000, 2000, QStringLiteral("work"), QStringLiteral("Outline"));
    auto left = makeRun(task, 3000, 4000, QStringLiteral("break"), QStringLiteral("Coffee"));
    auto alsoKept = makeRun(task, 5000, 6500, QStringLiteral("work"), QStringLiteral("Draft"));
    // The third session still belongs to the task but is not passed here, so a count of two runs
    // shows that the exporter writes the list it is given and not the task's own sessions.
    const XMLExporter exporter(*task, { kept, alsoKept }, QStringLiteral("Last week"));
    EXPECT_EQ(exporter.name(), QStringLiteral("Report Last week"));
    EXPECT_EQ(exporter.proposedFileName(), QStringLiteral("Report Last week.xml"));

    // The shape: Tasks / task (its values, then sessions / run / value).
    QXmlStreamReader reader(exporter.xmlData());
    // Names of the elements still open. A name is pushed only after its checks, so at a start tag
    // the size is the number of ancestors.
    QStringList path;
    int tasks = 0, sessions = 0, runs = 0, taskValues = 0;
    QString root;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (path.isEmpty())
                root = name;
            tasks += name == QStringLiteral("task");
            sessions += name == QStringLiteral("sessions");
            runs += name == QStringLiteral("run");
            // A value of the task has two ancestors, Tasks and task. A value of a run has four, as
            // sessions and run come on top, and is not counted.
            taskValues += name == QStringLiteral("value") && path.size() == 2;
            path << name;
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    // The reader's atEnd() is also true after a parse error, so the loop stops on malformed XML
    // too and only this check tells the two apart.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(root, QStringLiteral("Tasks"));
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(taskValues, int(task->entity().attributes().size()));
    // The fixed number makes a change in the task's attributes show up here, where the comparison
    // above would simply follow it.
    EXPECT_EQ(taskValues, 7);
    EXPECT_TRUE(
        exporter.xmlData().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks><task>"));

    // Read back into an empty store: the task with those sessions, the left-out one absent.
    const QString path2 = files.filePath(QStringLiteral("log.xml"));
    ASSERT_TRUE(exporter.write(path2).ok);
    QTemporaryDir otherDir;
    // A separate container with its own directory: what is fetched below can only have come from
    // the file.
    PersistentContainer other(QStringLiteral("Velmora"), TavrinModel::shared());
    ASSERT_TRUE(other.loadPersistentStore(otherDir.path()).ok);
    importFile(path2, other.viewContext());
    EXPECT_EQ(manager->importPanel()->messageText(), QStringLiteral("Import complete."));
    const auto back = TavrinTask::fetchAll(other.viewContext());
    ASSERT_EQ(back.size(), 1u);
    // Going through the entity's attributes means that one added later is compared without
    // touching this test.
    for (const auto& a : task->entity().attributes())
        EXPECT_EQ(back[0]->value(a.name), task->value(a.name)) << a.name.toStdString();
    auto imported = back[0]->sessions();
    ASSERT_EQ(imported.size(), 2u);
    // The order of sessions() is not relied on. By start time, 1000 comes before 5000, which
    // matches kept and alsoKept in the loop below.
    std::sort(imported.begin(), imported.end(),
        [](const auto& x, const auto& y) { return x->start() < y->start(); });
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& original = i == 0 ? kept : alsoKept;
        for (const auto& a : original->entity().attributes())
            EXPECT_EQ(imported[i]->value(a.name), original->value(a.name)) << a.name.toStdString();
    }
}

// The display name keeps its characters, while the proposed file name loses the leading dot and
// gets an underscore for each slash: ".a/b 1/2/2024" becomes "a_b 1_2_2024.xml".
TEST_F(XMLExporterTest, ANameWithASlashOrALeadingDotIsProposedSafely)
{
    auto task = makeTask(QStringLiteral(".a/b"));
    const XMLExporter exporter(*task, {}, QStringLiteral("1/2/2024"));
    EXPECT_EQ(exporter.name(), QStringLiteral(".a/b 1/2/2024"));
    EXPECT_EQ(exporter.proposedFileName(), QStringLiteral("a_b 1_2_2024.xml"));
    // With no sessions the element is still written, as an open and close pair.
    EXPECT_TRUE(exporter.xmlData().endsWith("<sessions></sessions></task></Tasks>"));
}

TEST_F(XMLExporterTest, AWriteCutShortLeavesTheOlderFileWhole)
{
    auto task = makeTask(QStringLiteral("Report"));
    RunList runs;
    // Enough runs to take the document past the 1024 bytes allowed below. With a shorter one the
    // write would succeed and the test would check nothing.
    for (int i = 0; i < 20; ++i)
        runs.push_back(makeRun(task, 1000 + i * 100, 1050 + i * 100));
    const XMLExporter exporter(*task, runs, QStringLiteral("today"));
    const QString path = files.filePath(QStringLiteral("older.xml"));
    {
        // The inner scope closes the file, so its text is on disk before the limit is set.
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older export");
    }
    // A file-size limit stands in for a full disk.
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back without privileges.
    rlimit small = old;
    small.rlim_cur = 1024;
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the exporter can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const StoreResult result = exporter.write(path);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.message.contains(path)) << result.message.toStdString();
    QFile older(path);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older export"));
    // Hidden files are listed as well, so a partial or temporary file left beside the old one
    // would be noticed.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("older.xml") });
}

} // namespace
