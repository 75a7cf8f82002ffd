/*
 * Feeds XML, sound and broken, to the importer and checks what reaches the store, the panel and
 * the observers. Most tests build a document with the xml helpers, store some tasks and runs to
 * collide with it, import it, and then compare the tasks, the runs and the report texts. The slice
 * and cancel tests call the manager directly and drain the main loop themselves, because an import
 * only starts reading once that loop runs. Where it matters that a change was really saved, the
 * store file is read beside the context. Times are offsets in seconds from one fixed moment, T.
 */
#include "test_ImporterSupport.h"

#include "platform/DistantDateFormatter.h"
#include "store/Importer.h"

#include "Slowdown.h"
#include "StoredRuns.h"
#include "platform/SqliteDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
// 2024-05-04 09:15:00 UTC.
constexpr Date T = 1714814100.0;

QString dataFile(const char* name)
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/") + QString::fromLatin1(name);
}

// Counts the messages by cutting the text at blank lines. This works because a message has only
// single line breaks inside it. Empty parts are skipped, so an empty text gives no messages
// instead of one empty one.
QStringList accessoryMessages(const ImportReport& report)
{
    return report.accessoryText().split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
}

class ImporterTest : public ImportTest { };
} // namespace

// Only whole names match: “values” is one letter longer than a known name and “tas” one shorter
// than another, and both give nothing, as does the empty name.
TEST(ImporterElement, NamesInAnyLetterCase)
{
    EXPECT_EQ(Importer::element(u"Tasks"), Importer::Element::Tasks);
    EXPECT_EQ(Importer::element(u"TASK"), Importer::Element::Task);
    EXPECT_EQ(Importer::element(u"sEsSiOnS"), Importer::Element::Sessions);
    EXPECT_EQ(Importer::element(u"Run"), Importer::Element::Run);
    EXPECT_EQ(Importer::element(u"value"), Importer::Element::Value);
    EXPECT_FALSE(Importer::element(u"values"));
    EXPECT_FALSE(Importer::element(u"tas"));
    EXPECT_FALSE(Importer::element(u""));
}

TEST_F(ImporterTest, IntoAnEmptyStoreEverythingIsAdded)
{
    FakeTaskLogView log;
    app.addLogView(&log);
    // Asked for before the import, so that the check of the manager's list further down also shows
    // that an earlier answer does not linger.
    EXPECT_TRUE(manager->tasks().empty());
    std::vector<QString> events;
    const Observation observing = manager->observeEvents([&](const TavrinManager::Event& e) {
        events.push_back(QString::fromLatin1(e.name()));
        EXPECT_FALSE(e.sessionEvent());
    });

    // The deadline is sent as “nil”, which clears it without a complaint: the report below has no
    // accessory text.
    const QByteArray values = xml::value("taskDescription", 700, "General Activity")
        + xml::value("index", 100, "3") + xml::value("complete", 800, "1")
        + xml::value("deadline", 900, "nil") + xml::value("target", 500, "0.5")
        + xml::value("sidebarViewStyle", 100, "1");
    ImportReport& report = importBytes(xml::document(
        xml::task("Writing", xml::run(T, T + 5130) + xml::run(T + 7200, T + 7800, "Edit"), values)
        + xml::task("Reading")));

    ASSERT_EQ(app.presented.size(), 1u);
    // The panel handed back is the one that was presented. Its buttons were disabled when it was
    // shown and are enabled once the import has ended, so it cannot be dismissed half way.
    EXPECT_EQ(app.presented[0].get(), &report);
    EXPECT_EQ(app.buttonsEnabledWhenShown, std::vector<bool> { false });
    EXPECT_EQ(report.style(), ImportReport::Style::Informational);
    EXPECT_EQ(report.messageText(), QStringLiteral("Import complete."));
    EXPECT_EQ(report.informativeText(), QStringLiteral("2 task(s) processed."));
    EXPECT_FALSE(report.hasAccessory());
    EXPECT_TRUE(report.buttonsEnabled());

    ASSERT_EQ(tasks().size(), 2u);
    auto writing = task(QStringLiteral("Writing"));
    ASSERT_TRUE(writing);
    EXPECT_EQ(writing->taskDescription(), QStringLiteral("General Activity"));
    EXPECT_EQ(writing->index(), 3);
    EXPECT_TRUE(writing->complete());
    EXPECT_FALSE(writing->deadline());
    EXPECT_EQ(writing->target(), 0.5);
    EXPECT_EQ(writing->sidebarViewStyle(), 1);
    const auto sorted = writing->sortedRuns();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0]->startDate(), T);
    EXPECT_EQ(sorted[0]->endDate(), T + 5130);
    EXPECT_EQ(sorted[0]->kind(), QStringLiteral("work"));
    EXPECT_EQ(sorted[0]->runDescription(), QStringLiteral("Outline"));
    EXPECT_EQ(sorted[1]->runDescription(), QStringLiteral("Edit"));
    EXPECT_TRUE(task(QStringLiteral("Reading"))->sessions().empty());

    // The task list shows them at once.
    ASSERT_EQ(manager->tasks().size(), 2u);
    EXPECT_EQ(manager->tasks()[0], writing) << "highest index first";

    // In the file before the panel says so; the observers and the open logs were told.
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(storedTaskNames(storeFile()).size(), 2);
    EXPECT_EQ(storedRuns(storeFile()).size(), 2u);
    // One event for the whole import, although two tasks and two runs were added, and it carries
    // no session.
    EXPECT_EQ(events, std::vector<QString> { QStringLiteral("sessionModified") });
    EXPECT_EQ(log.calls,
        (QStringList { QStringLiteral("updateTaskHeader"), QStringLiteral("reloadRuns") }));
}

TEST_F(ImporterTest, PanelSaysWhatIsImportedWhileItRuns)
{
    // Caught at the first change of the report, because by the time importFile returns the text
    // has been replaced by the result. Later changes are ignored through the isEmpty() test.
    QString shownMessage;
    const Observation watching = NotificationCenter::defaultCenter().addObserver(
        ImportReport::didChangeNotification(), nullptr, [&](const Notification& n) {
            const auto* report = static_cast<const ImportReport*>(n.object);
            if (shownMessage.isEmpty())
                shownMessage = report->messageText();
        });
    importFile(file(QStringLiteral("Year 2024.xml"), xml::document(xml::task("A"))));
    EXPECT_EQ(shownMessage, QStringLiteral("Importing from “Year 2024.xml”"));
}

TEST_F(ImporterTest, ReimportingOwnExportMergesTasksAndDiscardsEveryRun)
{
    auto a = makeTask(QStringLiteral("A"), 2);
    auto b = makeTask(QStringLiteral("B"), 1);
    makeRun(a, T, T + 600, QStringLiteral("work"), QStringLiteral("Outline"));
    makeRun(a, T + 1200, T + 1800);
    makeRun(b, T + 3600, T + 4000, QStringLiteral("break"));
    save();
    // The export holds the same names and times as the store. Importing it finds both tasks by
    // name, and each of the three runs then meets its own stored original, which gives three
    // messages and no new run.
    const QByteArray exported = manager->exportXML(tasks()).xmlData();

    ImportReport& report = importBytes(exported);

    EXPECT_EQ(report.style(), ImportReport::Style::Warning);
    EXPECT_EQ(report.messageText(), QStringLiteral("Import only partially complete."));
    EXPECT_EQ(report.informativeText(),
        QStringLiteral("2 task(s) processed.\n\nSome imported activities were discarded."));
    EXPECT_TRUE(report.buttonsEnabled());
    ASSERT_TRUE(report.hasAccessory());
    const QStringList messages = accessoryMessages(report);
    ASSERT_EQ(messages.size(), 3);
    for (const QString& m : messages)
        EXPECT_TRUE(m.contains(QStringLiteral("was discarded because it did overlap")))
            << m.toStdString();
    // A run is named by its description, and the task named first is the one in the imported file,
    // not the stored one.
    EXPECT_TRUE(messages.join(QString()).contains(
        QStringLiteral("Imported session “Outline” from task “A”:\n    starting at ")));
    EXPECT_EQ(tasks().size(), 2u);
    EXPECT_EQ(runs().size(), 3u);
    EXPECT_FALSE(context().hasChanges()) << "merged into themselves, nothing new";
}

TEST_F(ImporterTest, OverlapMessageListsBothRuns)
{
    auto a = makeTask(QStringLiteral("Stored"));
    makeRun(a, T, T + 5130, QStringLiteral("work"), QStringLiteral("Meeting"));
    save();
    // The expected text contains wall-clock times, so the zone is fixed: in UTC, T is 9:15:00 AM
    // and T + 1800 is 9:45:00 AM. On a machine in another zone the text would differ without this.
    ScopedTimeZone zone("UTC");
    // Both runs lie inside the stored one, which lasts 5130 seconds, shown as 1:25:30. They last
    // 90 and 42 seconds, shown as 1:30 and 0:42. “Draft” starts later than “Note” but stands first
    // in the file, and the messages keep the order of the file.
    ImportReport& report = importBytes(xml::document(xml::task(
        "New", xml::run(T + 1800, T + 1800 + 90, "Draft") + xml::run(T + 60, T + 102, "Note"))));
    // The durations to the second.
    EXPECT_EQ(report.accessoryText().toStdString(),
        std::string("Imported session “Draft” from task “New”:\n"
                    "    starting at 5/4/24, 9:45:00 AM\n"
                    "    ending at 5/4/24, 9:46:30 AM\n"
                    "    duration 1:30\n"
                    "was discarded because it did overlap a “Meeting” session from task “Stored”:\n"
                    "    starting at 5/4/24, 9:15:00 AM\n"
                    "    ending at 5/4/24, 10:40:30 AM\n"
                    "    duration 1:25:30\n\n"
                    "Imported session “Note” from task “New”:\n"
                    "    starting at 5/4/24, 9:16:00 AM\n"
                    "    ending at 5/4/24, 9:16:42 AM\n"
                    "    duration 0:42\n"
                    "was discarded because it did overlap a “Meeting” session from task “Stored”:\n"
                    "    starting at 5/4/24, 9:15:00 AM\n"
                    "    ending at 5/4/24, 10:40:30 AM\n"
                    "    duration 1:25:30"));
}

TEST_F(ImporterTest, TwoTasksOfOneNameInOneFileBecomeOne)
{
    ImportReport& report = importBytes(xml::document(
        xml::task("Same", xml::run(T, T + 60)) + xml::task("Same", xml::run(T + 120, T + 180))));
    EXPECT_EQ(report.messageText(), QStringLiteral("Import complete."));
    // The count is of task elements read, not of tasks stored: two were read, and one task holds
    // the runs of both.
    EXPECT_EQ(report.informativeText(), QStringLiteral("2 task(s) processed."));
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks()[0]->sessions().size(), 2u);
}

TEST_F(ImporterTest, NamesMatchExactlyButCanonically)
{
    // Stored with one code point for the accented letter, while the imported name spells it as “e”
    // followed by the combining accent U+0301. These two are equal after canonical normalisation
    // and merge. “writing” and “Writing” stay apart, so two stored tasks become three.
    makeTask(QStringLiteral("Caf\u00e9"));
    makeTask(QStringLiteral("writing"));
    save();
    importBytes(xml::document(xml::task("Cafe\xcc\x81") + xml::task("Writing")));
    EXPECT_EQ(tasks().size(), 3u) << "case counts; canonically equal names merge";
}

TEST_F(ImporterTest, TouchingRunsOverlapAndASecondApartDoNot)
{
    auto stored = makeTask(QStringLiteral("Stored"));
    makeRun(stored, T, T + 600);
    save();
    // Both ends of a run count as part of it. Against the stored run from T to T + 600, an end at
    // T or a start at T + 600 already overlaps, while T - 1 and T + 601 are free. Three of the
    // five are therefore discarded.
    ImportReport& report = importBytes(xml::document(xml::task("New",
        xml::run(T - 600, T, "ends at its start")
            + xml::run(T - 1200, T - 1, "ends a second before")
            + xml::run(T + 600, T + 700, "starts at its end")
            + xml::run(T + 601, T + 700, "starts a second after")
            + xml::run(T + 100, T + 200, "inside"))));
    const auto kept = task(QStringLiteral("New"))->sortedRuns();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->runDescription(), QStringLiteral("ends a second before"));
    EXPECT_EQ(kept[1]->runDescription(), QStringLiteral("starts a second after"));
    EXPECT_EQ(accessoryMessages(report).size(), 3);
}

TEST_F(ImporterTest, OverlapSearchFindsLongAndRunningStoredRuns)
{
    // Each imported run tests a different way to miss an overlap. The long stored run starts half
    // a day before the imported one inside it, so comparing nearby starts is not enough.
    auto stored = makeTask(QStringLiteral("Stored"));
    makeRun(stored, T - 86400 * 3, T - 86400 * 2); // a long one, far before
    makeRun(stored, T - 100, T - 50);
    // Its end equals its start, so by its dates alone it covers a single moment. Marked as running
    // it has no end, and an imported run four days after its start must still be discarded.
    auto running = makeRun(stored, T + 86400, T + 86400);
    running->setIsRunning(true);
    save();
    importBytes(xml::document(xml::task("New",
        xml::run(T - 86400 * 2.5, T - 86400 * 2.4, "inside the long run")
            + xml::run(T - 40, T - 30, "between")
            + xml::run(T + 86400 * 5, T + 86400 * 6, "after the running start"))));
    const auto kept = task(QStringLiteral("New"))->sortedRuns();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->runDescription(), QStringLiteral("between"));
}

// Overlap is judged only against what was stored before the import. The three runs here cover one
// another, within a task and between tasks, and all of them are kept.
TEST_F(ImporterTest, ImportedRunsAreNotTestedAgainstEachOther)
{
    importBytes(xml::document(xml::task("A", xml::run(T, T + 600) + xml::run(T + 100, T + 200))
        + xml::task("B", xml::run(T, T + 600))));
    EXPECT_EQ(runs().size(), 3u);
}

TEST_F(ImporterTest, ElementNamesInAnyCaseAndOtherElementsAround)
{
    // Elements the importer does not know, here Group, b and x, are passed through: what they
    // enclose is read as if they were absent. The description is the text inside b with the spaces
    // around it trimmed, and the type “+700” counts as 700.
    importBytes("<?xml version=\"1.0\"?><TASKS><Task><!-- a note --><Group>"
                "<VALUE name=\"name\" type=\"700\">A</VALUE></Group>"
                "<value name=\"taskDescription\" type=\"+700\"> <b>D</b> </value>"
                "<SESSIONS><x><Run>"
        + xml::value("startDate", 900, xml::date(T)) + xml::value("endDate", 900, xml::date(T + 5))
        + "</Run></x></SESSIONS></Task></TASKS>");
    auto a = task(QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->taskDescription(), QStringLiteral("D"));
    EXPECT_EQ(a->sessions().size(), 1u);
}

TEST_F(ImporterTest, ValueElementsWithoutAUsableTypeAreIgnored)
{
    // A value whose type is negative, not a number or absent, or which has no name, is dropped
    // without a message, so the import still counts as complete. A usable type that does not fit
    // the attribute is a different case, and that one is reported.
    ImportReport& report = importBytes(xml::document("<task>" + xml::name("A")
        + "<value name=\"taskDescription\" type=\"-700\">neg</value>"
        + "<value name=\"taskDescription\" type=\"text\">word</value>"
        + "<value name=\"taskDescription\">untyped</value>"
        + "<value type=\"700\">unnamed</value><sessions></sessions></task>"));
    EXPECT_EQ(report.messageText(), QStringLiteral("Import complete."));
    EXPECT_FALSE(task(QStringLiteral("A"))->taskDescription());
}

TEST_F(ImporterTest, StringsAreTrimmedAndEmptyStringsKept)
{
    importBytes(xml::document(xml::task("  A \n",
        "<run>" + xml::value("startDate", 900, xml::date(T))
            + xml::value("endDate", 900, xml::date(T)) + xml::value("runDescription", 700, "")
            + xml::value("kind", 700, "nil") + "</run>",
        xml::value("taskDescription", 700, "\n  spaced out \t"))));
    auto a = task(QStringLiteral("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->taskDescription(), QStringLiteral("spaced out"));
    ASSERT_EQ(a->sessions().size(), 1u);
    // An empty text is a value of its own and is stored as an empty string, whereas the text “nil”
    // leaves the attribute without a value, as the kind shows on the next line.
    EXPECT_EQ(a->sessions()[0]->runDescription(), QString());
    EXPECT_FALSE(a->sessions()[0]->kind());
}

// ---- files the importer refuses ----------------------------------------------------------

namespace {
// One file that must be refused. The test dereferences fixture to choose between the two sources,
// so a made file needs an empty string there, not a null pointer. When fixture is set, bytes is
// not used.
struct BadInput {
    const char* name;
    // A fixture under data/, or empty for a made file.
    const char* fixture;
    QByteArray bytes;
    // Part of the panel's message.
    const char* message;
};

class ImporterBadInput : public ImportTest, public ::testing::WithParamInterface<BadInput> { };

// Wraps a sound task in the given number of unknown elements. Such elements are otherwise passed
// through, so only the depth can make the importer refuse the result.
QByteArray deepDocument(int depth)
{
    QByteArray inner = xml::task("Deep");
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<d>";
        close += "</d>";
    }
    return xml::document(open + inner + close);
}
} // namespace

// Runs once for each entry of the table below. A stored task with one run must come through each
// refusal unchanged, with no pending change in the context and nothing added from the part of the
// file that was read before the error.
TEST_P(ImporterBadInput, IsRefusedAndTheStoreIsUnchanged)
{
    const BadInput& c = GetParam();
    auto stored = makeTask(QStringLiteral("Kept"));
    makeRun(stored, T, T + 60);
    save();

    const QString path
        = *c.fixture ? dataFile(c.fixture) : file(QStringLiteral("bad.xml"), c.bytes);
    ImportReport& report = importFile(path);

    EXPECT_EQ(report.style(), ImportReport::Style::Warning);
    EXPECT_TRUE(report.messageText().contains(QString::fromUtf8(c.message)))
        << report.messageText().toStdString();
    // A refused import has no count of tasks to give, so the informative text repeats the reason.
    EXPECT_EQ(report.informativeText(), report.messageText());
    EXPECT_TRUE(report.buttonsEnabled());
    EXPECT_FALSE(report.hasAccessory());

    EXPECT_FALSE(context().hasChanges());
    ASSERT_EQ(tasks().size(), 1u);
    EXPECT_EQ(tasks()[0]->name(), QStringLiteral("Kept"));
    EXPECT_EQ(runs().size(), 1u);
}

// The entries cover three kinds of refusal: text that is not well-formed or not UTF-8, constructs
// and depths beyond the limits, and well-formed files whose elements are in the wrong places. The
// last entry cuts three bytes off the end, so a good task is read before the error and still must
// not be stored. The name of an entry becomes part of the test's name, so it must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Files, ImporterBadInput,
    ::testing::Values(BadInput { "NotXml", "not-xml.txt", {}, "Start tag expected" },
        BadInput { "Truncated", "truncated.xml", {}, "Premature end of document" },
        BadInput { "Latin1", "latin1.xml", {}, "not encoded in UTF-8" },
        BadInput { "BrokenUtf8", "bad-utf8.xml", {}, "incorrectly encoded" },
        BadInput { "Utf16", "utf16.xml", {}, "not encoded in UTF-8" },
        BadInput {
            "ExternalEntity", "external-entity.xml", {}, "external document type or entity" },
        BadInput { "ExternalDtd", "external-dtd.xml", {}, "external document type or entity" },
        BadInput { "EntityExpansion", "entity-expansion.xml", {}, "entity expansion limit" },
        BadInput { "TooDeep", "", deepDocument(300), "nested more than 256 levels deep" },
        BadInput { "Empty", "", QByteArray(), "Premature end of document" },
        BadInput {
            "RootOnly", "", xml::document({}), "The file “bad.xml” is not valid XML document." },
        BadInput { "TasksWithoutRoot", "", xml::task("Loose"), "is not valid XML document" },
        BadInput { "TaskInsideTask", "", xml::document("<task>" + xml::task("Inner") + "</task>"),
            "is not valid XML document" },
        BadInput { "RunOutsideSessions", "",
            xml::document("<task>" + xml::name("A") + xml::run(T, T + 1) + "</task>"),
            "is not valid XML document" },
        BadInput { "ErrorAfterGoodTasks", "",
            xml::document(xml::task("Good", xml::run(T + 10000, T + 10060))).chopped(3),
            "Line 1" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImporterTest, AMissingFileIsNotValid)
{
    // The name is never created, and the message is the same as for a file with the wrong
    // structure.
    ImportReport& report = importFile(files.filePath(QStringLiteral("missing.xml")));
    EXPECT_EQ(
        report.messageText(), QStringLiteral("The file “missing.xml” is not valid XML document."));
}

TEST_F(ImporterTest, AFileOverTheSizeLimitIsRefusedUnread)
{
    // Sparse: the size is refused before a byte is read.
    const QString path = file(QStringLiteral("huge.xml"), xml::document(xml::task("Huge")));
    {
        // One byte over 512 MB. The file still begins with a sound document, so the refusal comes
        // from its size and not from its start.
        QFile f(path);
        ASSERT_TRUE(f.resize(512LL * 1024 * 1024 + 1));
    }
    ImportReport& report = importFile(path);
    EXPECT_EQ(report.messageText(), QStringLiteral("The file is larger than 512 MB."));
    EXPECT_TRUE(tasks().empty());
    QFile::remove(path);
}

TEST_F(ImporterTest, NestingUpToTheLimitIsRead)
{
    // Tasks and task take two levels, so 254 levels around them reach exactly 256.
    QByteArray open, close;
    for (int i = 0; i < 252; ++i) {
        open += "<d>";
        close += "</d>";
    }
    ImportReport& report = importBytes(xml::document(open + xml::task("Deep") + close));
    EXPECT_EQ(report.messageText(), QStringLiteral("Import complete."))
        << report.messageText().toStdString();
}

// ---- mends -------------------------------------------------------------------------------

TEST_F(ImporterTest, ASecondNameNeverDeletesAStoredTask)
{
    // The same objects are looked at after the import, not fetched anew, so a task that was
    // deleted and replaced by one of the same name would be noticed.
    auto a = makeTask(QStringLiteral("A"));
    auto b = makeTask(QStringLiteral("B"));
    makeRun(b, T - 1000, T - 900);
    save();
    // The first name settles the task as the stored A. The second belongs to another stored task
    // but neither renames A nor merges the two. What follows both names, the description and the
    // run, still goes to A.
    importBytes(xml::document("<task>" + xml::name("A") + xml::name("B")
        + xml::value("taskDescription", 700, "after both names") + "<sessions>"
        + xml::run(T, T + 60) + "</sessions></task>"));
    EXPECT_FALSE(a->isDeleted());
    EXPECT_FALSE(b->isDeleted());
    ASSERT_EQ(tasks().size(), 2u);
    EXPECT_EQ(a->name(), QStringLiteral("A")) << "later names are ignored";
    EXPECT_EQ(a->taskDescription(), QStringLiteral("after both names"));
    EXPECT_EQ(a->sessions().size(), 1u);
    EXPECT_EQ(b->sessions().size(), 1u);
}

TEST_F(ImporterTest, RunsBeforeTheNameJoinTheFoundTask)
{
    auto a = makeTask(QStringLiteral("A"));
    save();
    // The first run is read when the task has no name yet. It must be kept and handed to the
    // stored A once the name arrives. A single task and two runs in the store show that no unnamed
    // task and no second copy is left over.
    importBytes(xml::document("<task><sessions>" + xml::run(T, T + 60, "first") + "</sessions>"
        + xml::name("A") + "<sessions>" + xml::run(T + 100, T + 160, "second")
        + "</sessions></task>"));
    ASSERT_EQ(tasks().size(), 1u);
    const auto kept = a->sortedRuns();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->runDescription(), QStringLiteral("first"));
    EXPECT_EQ(kept[1]->runDescription(), QStringLiteral("second"));
    EXPECT_EQ(runs().size(), 2u);
}

TEST_F(ImporterTest, ARunOutsideAnyTaskIsSkipped)
{
    ImportReport& report = importBytes(
        xml::document("<sessions>" + xml::run(T, T + 60) + "</sessions>" + xml::task("A")));
    EXPECT_EQ(tasks().size(), 1u);
    EXPECT_TRUE(runs().empty());
    // A run could also have been stored without a task, where a look through the tasks would not
    // find it, so those are asked for separately.
    EXPECT_TRUE(TavrinRun::fetchWithoutTask(context()).empty());
    EXPECT_EQ(report.accessoryText(),
        QStringLiteral("An imported session outside any task was skipped."));
}

TEST_F(ImporterTest, ValuesAreCheckedAgainstTheirAttributes)
{
    auto stored = makeTask(QStringLiteral("Stored"));
    // Each value differs from what a new task gets, 0 for both numbers and false for complete, so
    // that a refused value can be told from one that was reset.
    stored->setTarget(2.5);
    stored->setIndex(4);
    stored->setComplete(true);
    save();
    // Eight values, each wrong in its own way or “nil”: a known name with another type, a number
    // out of range, a name no attribute has, a relation instead of an attribute, and text that is
    // not a number. The type of “index” is right for 70000, so the range is checked as well.
    const QByteArray bad = xml::value("index", 700, "12") + xml::value("index", 100, "70000")
        + xml::value("color", 700, "red") + xml::value("sessions", 700, "x")
        + xml::value("target", 500, "abc") + xml::value("complete", 800, "nil")
        + xml::value("deadline", 900, "nil") + xml::value("target", 700, "3");
    ImportReport& report = importBytes(xml::document(xml::task("Stored", {}, bad)
        + xml::task("New",
            "<run>" + xml::value("startDate", 900, xml::date(T))
                + xml::value("endDate", 900, xml::date(T + 1)) + xml::value("isRunning", 700, "yes")
                + xml::value("task", 700, "Stored") + "</run>",
            bad)));

    for (const auto& t : { stored, task(QStringLiteral("New")) }) {
        ASSERT_TRUE(t);
        EXPECT_FALSE(t->deadline());
    }
    EXPECT_EQ(stored->index(), 4);
    EXPECT_EQ(stored->target(), 2.5);
    EXPECT_TRUE(stored->complete()) << "nil keeps a scalar's value";
    auto fresh = task(QStringLiteral("New"));
    EXPECT_EQ(fresh->index(), 0);
    EXPECT_EQ(fresh->target(), 0);
    EXPECT_FALSE(fresh->complete());
    ASSERT_EQ(fresh->sessions().size(), 1u);
    EXPECT_FALSE(fresh->sessions()[0]->isRunning());

    const QStringList messages = accessoryMessages(report);
    // The two “nil” values are accepted silently, so six of the eight are reported for each of the
    // two tasks. The run adds two more, for isRunning and task, which makes fourteen.
    ASSERT_EQ(messages.size(), 2 * 6 + 2) << report.accessoryText().toStdString();
    EXPECT_EQ(messages[0],
        QStringLiteral("Imported value “index” (type 700, text “12”) of task “Stored” was skipped "
                       "because a task has no attribute of that name and type."));
    EXPECT_TRUE(report.accessoryText().contains(QStringLiteral(
        "Imported value “isRunning” (type 700, text “yes”) of a session from task “New”")));
    EXPECT_TRUE(report.accessoryText().contains(QStringLiteral("Imported value “task” (type 700")));
    EXPECT_EQ(report.messageText(), QStringLiteral("Import only partially complete."));
}

TEST_F(ImporterTest, NumbersThatAreNotFiniteAreRefusedAndLaterSavesSucceed)
{
    auto stored = makeTask(QStringLiteral("Stored"));
    stored->setTarget(2.5);
    save();
    struct Field {
        const char* name;
        int type;
        bool ofRun;
    };
    // The last field belongs to a run and the others to a task. That decides below whether the
    // value is put inside the run or beside it.
    const Field fields[] = { { "index", 100, false }, { "sidebarViewStyle", 100, false },
        { "target", 500, false }, { "complete", 800, false }, { "isRunning", 800, true } };
    int imported = 0;
    for (const Field& f : fields) {
        for (const char* text : { "NaN", "inf", "-inf" }) {
            const QByteArray value = xml::value(f.name, f.type, text);
            // Each import gets its own ten seconds, a hundred seconds after the last, so no run
            // overlaps one from an earlier pass. With overlaps the runs would be discarded and the
            // count of fifteen at the end, five fields times three texts, would not be reached.
            const Date start = T + 100.0 * imported++;
            const QByteArray runs = xml::run(start, start + 10, "Outline", f.ofRun ? value : "");
            ImportReport& report = importBytes(
                xml::document(xml::task("Stored", runs, f.ofRun ? QByteArray() : value)));
            const QString expected = QStringLiteral("Imported value “%1” (type %2, text “%3”)")
                                         .arg(QLatin1String(f.name))
                                         .arg(f.type)
                                         .arg(QLatin1String(text));
            EXPECT_EQ(report.messageText(), QStringLiteral("Import only partially complete."))
                << f.name << " " << text;
            EXPECT_TRUE(report.accessoryText().startsWith(expected))
                << report.accessoryText().toStdString();

            // The store takes the next change.
            stored->setTaskDescription(QString::fromLatin1(text));
            // The description set just before differs from that of the pass before, so this save
            // has a row to write. A number the store cannot hold, left in the task by the import,
            // would make it fail here.
            const StoreResult saved = context().save();
            EXPECT_TRUE(saved.ok) << f.name << " " << text << ": " << saved.message.toStdString();
        }
    }
    // After four refused task fields and three texts for each, the target is still the one set at
    // the start.
    EXPECT_EQ(stored->target(), 2.5);
    EXPECT_EQ(stored->sessions().size(), std::size(fields) * 3);
    for (const auto& run : stored->sessions())
        EXPECT_FALSE(run->isRunning());
}

namespace {

// Processor time used by every thread of this process.
std::chrono::nanoseconds processorTime()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

TEST_F(ImporterTest, LongTextsAreCutInTheReportAndItIsReportedAtOnce)
{
    // A value whose name is five million characters, and a session description of a million.
    const QByteArray longName(5 * 1024 * 1024, 'n');
    const QByteArray longDescription(1024 * 1024, 'd');
    // The stored run is there so that the imported one overlaps it. That brings the long
    // description into a message as well, beside the long name of the refused value.
    auto stored = makeTask(QStringLiteral("Stored"));
    makeRun(stored, T, T + 600);
    save();
    // The processor time the import spends, not the clock's: a loaded machine stretches the
    // wall time of a quarter of a second past a second, while full texts took minutes.
    const auto started = processorTime();
    ImportReport& report = importBytes(xml::document(xml::task("Long",
        xml::run(T + 10, T + 20, longDescription), xml::value(longName.constData(), 700, "x"))));
    const auto took = processorTime() - started;
    // The limit of one second is stretched by a factor for builds with sanitizers, which run the
    // same code more slowly.
    EXPECT_LT(took, std::chrono::seconds(1) * sanitizerSlowdown());

    const QStringList messages = accessoryMessages(report);
    ASSERT_EQ(messages.size(), 2) << report.accessoryText().left(500).toStdString();
    // A text in a message is cut after 200 characters and marked with “…”. Short texts such as “x”
    // and “Long” stay as they are.
    EXPECT_EQ(messages[0],
        QStringLiteral("Imported value “") + QString(200, QLatin1Char('n'))
            + QStringLiteral("…” (type 700, text “x”) of task “Long” was skipped because a task "
                             "has no attribute of that name and type."));
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Imported session “")
        + QString(200, QLatin1Char('d')) + QStringLiteral("…” from task “Long”:")))
        << messages[1].left(300).toStdString();
    EXPECT_LT(report.accessoryText().size(), 2000);
    // The texts themselves are imported whole.
    EXPECT_TRUE(task(QStringLiteral("Long")));
}

TEST_F(ImporterTest, TheReportListsTheFirstThousandMessagesAndCountsTheRest)
{
    auto stored = makeTask(QStringLiteral("Stored"));
    // Long enough to cover all the imported runs: the last one starts at T + 12330 and ends at T +
    // 12335, well before T + 100000.
    makeRun(stored, T, T + 100000);
    save();
    QByteArray runs;
    for (int i = 0; i < 1234; ++i)
        runs += xml::run(T + i * 10, T + i * 10 + 5, "Overlapping");
    ImportReport& report = importBytes(xml::document(xml::task("Many", runs)));

    const QStringList messages = accessoryMessages(report);
    // A thousand messages and one closing line. Of the 1234 discarded runs, 234 are only counted.
    // The limit is on the report alone, as none of the discarded runs is stored.
    ASSERT_EQ(messages.size(), 1001);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(messages[i].startsWith(QStringLiteral("Imported session “Overlapping”"))) << i;
    EXPECT_EQ(messages[1000], QStringLiteral("… and 234 more"));
    EXPECT_TRUE(task(QStringLiteral("Many"))->sessions().empty());
}

TEST_F(ImporterTest, WhatIsNotARegularFileIsRefusedAtOnce)
{
    const QString fifo = files.filePath(QStringLiteral("x.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = files.filePath(QStringLiteral("folder.xml"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Should the pipe be opened, a writer comes after a while, so that the test ends.
    std::atomic<bool> done = false;
    // Waits for up to three seconds, a hundred steps of 30 milliseconds, or until done is set.
    // Opened with O_NONBLOCK, the pipe fails at once when nobody reads it, so this thread cannot
    // hang. Until the join, only EXPECT checks may be used: an ASSERT would return from the test
    // and destroy a thread not yet joined, which ends the program.
    std::thread writer([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    struct Case {
        QString path;
        QString name;
    };
    for (const Case& c :
        { Case { fifo, QStringLiteral("x.xml") }, Case { folder, QStringLiteral("folder.xml") },
            Case { QStringLiteral("/dev/null"), QStringLiteral("null") } }) {
        const auto started = std::chrono::steady_clock::now();
        ImportReport& report = importFile(c.path);
        // Opening a pipe for reading blocks until a writer comes, here after about three seconds.
        // Half a second is well below that, so an importer that opens the pipe fails this check
        // instead of blocking the test for good.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        EXPECT_EQ(report.messageText(),
            QStringLiteral("The file “%1” is not a regular file.").arg(c.name));
        EXPECT_EQ(report.style(), ImportReport::Style::Warning);
        EXPECT_TRUE(report.buttonsEnabled());
    }
    // Set before the join, so that the thread stops waiting after at most one more step.
    done = true;
    writer.join();
    EXPECT_TRUE(tasks().empty());
}

TEST_F(ImporterTest, ARunMarkedRunningIsStoredFinished)
{
    auto stored = makeTask(QStringLiteral("Stored"));
    makeRun(stored, T + 7200, T + 7800);
    save();
    // The mark is accepted as a value, unlike the one of the wrong type further up, but the run is
    // stored with the end given in the file. It comes before the dates here, so it must not keep
    // them from being read.
    importBytes(xml::document(xml::task("Imported",
        "<run>" + xml::value("isRunning", 800, "1") + xml::value("startDate", 900, xml::date(T))
            + xml::value("endDate", 900, xml::date(T + 600)) + "</run>")));
    const auto imported = task(QStringLiteral("Imported"))->sessions();
    ASSERT_EQ(imported.size(), 1u) << "not open-ended, so it does not meet the later stored run";
    EXPECT_FALSE(imported[0]->isRunning());
    EXPECT_EQ(imported[0]->end(), T + 600);
    EXPECT_EQ(imported[0]->duration(), 600);
}

TEST_F(ImporterTest, RunsWithoutDatesOrReversedAreSkipped)
{
    // A run needs both dates, and its end may not lie before its start. The first has no end, the
    // second no start and the third ends 60 seconds before it starts. The last one starts and ends
    // at T, which is allowed, so it is kept with a length of zero.
    ImportReport& report = importBytes(xml::document(xml::task("A",
        "<run>" + xml::value("startDate", 900, xml::date(T))
            + xml::value("runDescription", 700, "no end") + "</run>" + "<run>"
            + xml::value("endDate", 900, xml::date(T)) + "</run>" + xml::run(T + 60, T, "reversed")
            + xml::run(T, T, "instant"))));
    const auto kept = task(QStringLiteral("A"))->sessions();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]->runDescription(), QStringLiteral("instant"));
    const QStringList messages = accessoryMessages(report);
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0],
        QStringLiteral(
            "Imported session “no end” from task “A” was skipped because it has no start "
            "or no end, or ends before it starts."));
}

TEST_F(ImporterTest, AFailedFinalSaveIsReportedAndThePanelCanBeClosed)
{
    // The replacement is shared by all importers, so it is taken back right after the import and
    // before any check. Left in place, it would make the imports of later tests fail too.
    Importer::setSaveForTesting(
        [](ObjectContext&) { return StoreResult::failure(QStringLiteral("disk on fire")); });
    ImportReport& report = importBytes(xml::document(xml::task("A", xml::run(T, T + 60))));
    Importer::setSaveForTesting({});

    EXPECT_TRUE(report.buttonsEnabled());
    EXPECT_EQ(report.style(), ImportReport::Style::Warning);
    EXPECT_EQ(report.messageText(),
        QStringLiteral("The imported tasks could not be added to the store: disk on fire"));
    EXPECT_TRUE(tasks().empty());
    // After the failure the imported objects are gone from memory as well. If they stayed pending,
    // the next save would write them after the user was told that they were not added.
    EXPECT_FALSE(context().hasChanges());
}

namespace {
// A file of `tasks` tasks of `runs` runs each, a minute apart from `start` on, one after the
// other: big enough that its import takes many slices.
QByteArray manyRuns(int tasks, int runs, Date start = T)
{
    QByteArray children;
    int n = 0;
    for (int t = 0; t < tasks; ++t) {
        QByteArray list;
        for (int r = 0; r < runs; ++r, ++n)
            list += xml::run(start + n * 60.0, start + n * 60.0 + 30, "Imported session");
        children += xml::task("Task " + QByteArray::number(t), list);
    }
    return xml::document(children);
}

// What the file of a store holds, tasks and runs, for comparisons.
struct Stored {
    QStringList tasks;
    std::vector<StoredRun> runs;
    // Tasks are compared by name only, runs by identity, dates, running state, kind and
    // description. Both lists are compared position by position, so the same content in another
    // order counts as different.
    bool operator==(const Stored& other) const
    {
        if (tasks != other.tasks || runs.size() != other.runs.size())
            return false;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const StoredRun& a = runs[i];
            const StoredRun& b = other.runs[i];
            if (a.id != b.id || a.startDate != b.startDate || a.endDate != b.endDate
                || a.isRunning != b.isRunning || a.kind != b.kind
                || a.runDescription != b.runDescription)
                return false;
        }
        return true;
    }
};
// Reads the file at the path, not the objects in memory, so changes that are not saved yet do not
// show here.
Stored stored(const QString& path)
{
    return { storedTaskNames(path), storedRuns(path) };
}
} // namespace

TEST_F(ImporterTest, ReadsInSlicesAndTouchesTheStoreOnlyAtTheEnd)
{
    auto kept = makeTask(QStringLiteral("Kept"));
    makeRun(kept, T - 1000, T - 900);
    save();
    const Stored before = stored(storeFile());
    const QString path = file(QStringLiteral("many.xml"), manyRuns(20, 600));
    // The file must fill more than ten slices. Otherwise the check for at least eight progress
    // steps would say nothing about the slicing.
    ASSERT_GT(QFileInfo(path).size(), 10 * Importer::sliceBytes);

    std::vector<double> fractions;
    bool untouched = true;
    const Observation watching = NotificationCenter::defaultCenter().addObserver(
        ImportReport::progressDidChangeNotification(), nullptr, [&](const Notification& n) {
            const auto* report = static_cast<const ImportReport*>(n.object);
            fractions.push_back(report->progress());
            // Gathered over all notifications: one moment at which the context has changes, the
            // file differs or a second task exists makes it false for good. The checks run inside
            // the notification, so they see the state between two slices.
            untouched = untouched && report->isRunning() && !report->buttonsEnabled()
                && report->canCancel() && !context().hasChanges() && stored(storeFile()) == before
                && tasks().size() == 1;
        });
    // Called on the manager directly, so that the state before the first slice can be looked at.
    // Nothing is read until the loop is drained further down.
    manager->importFile(path);
    // Opened and shown, nothing read yet: the work waits for the main loop.
    ASSERT_TRUE(manager->isImporting());
    EXPECT_TRUE(manager->importPanel()->isRunning());
    EXPECT_EQ(manager->importPanel()->progress(), 0);
    EXPECT_EQ(app.presented.size(), 1u);
    clock.loop.drain();

    EXPECT_FALSE(manager->isImporting());
    EXPECT_TRUE(untouched);
    ASSERT_GE(fractions.size(), 8u);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    // The first notification comes after something was read, and the last one before the end. A
    // progress of 1 is therefore never announced; the end shows in the report itself.
    EXPECT_GT(fractions.front(), 0);
    EXPECT_LT(fractions.back(), 1);
    const ImportReport& report = *manager->importPanel();
    EXPECT_EQ(report.messageText(), QStringLiteral("Import complete."));
    EXPECT_FALSE(report.isRunning());
    EXPECT_FALSE(report.canCancel());
    // The one stored before plus 20 tasks of 600 runs, 12001 in all.
    EXPECT_EQ(storedRuns(storeFile()).size(), 1u + 20 * 600);
}

TEST_F(ImporterTest, CancelHalfWayLeavesTheStoreAsItWas)
{
    // Named like one of the imported tasks, so a merge begun before the cancel would show in this
    // task and not only as a new one.
    auto kept = makeTask(QStringLiteral("Task 3"));
    makeRun(kept, T - 1000, T - 900, QStringLiteral("break"), QStringLiteral("Kept"));
    save();
    // A change not yet saved stays what it is.
    kept->setTaskDescription(QStringLiteral("pending"));
    const Stored before = stored(storeFile());
    const QString path = file(QStringLiteral("many.xml"), manyRuns(20, 200));

    int afterCancel = 0;
    bool cancelled = false;
    const Observation watching = NotificationCenter::defaultCenter().addObserver(
        ImportReport::progressDidChangeNotification(), nullptr, [&](const Notification& n) {
            // The notification carries the report as const, but cancelling changes it. The cast
            // lets the test cancel from inside a progress step, as a user could between two
            // slices.
            auto* report = const_cast<ImportReport*>(static_cast<const ImportReport*>(n.object));
            if (cancelled) {
                ++afterCancel;
            } else if (report->progress() >= 0.5) {
                // Set before the call, so that a notification sent while cancel() is still at work
                // is counted as one too many.
                cancelled = true;
                report->cancel();
            }
        });
    manager->importFile(path);
    clock.loop.drain();

    ASSERT_TRUE(cancelled);
    EXPECT_EQ(afterCancel, 0) << "nothing more is read";
    EXPECT_FALSE(manager->isImporting());
    const ImportReport& report = *manager->importPanel();
    EXPECT_TRUE(report.wasCancelled());
    EXPECT_EQ(report.messageText(), QStringLiteral("Import cancelled."));
    EXPECT_TRUE(report.buttonsEnabled());
    EXPECT_FALSE(report.isRunning());

    EXPECT_EQ(stored(storeFile()), before);
    ASSERT_EQ(tasks().size(), 1u);
    // The change from before the import is neither lost nor undone, and the comparison of the file
    // above does not cover it, because descriptions of tasks are not part of it.
    EXPECT_EQ(kept->taskDescription(), QStringLiteral("pending"));
    EXPECT_EQ(kept->sessions().size(), 1u);
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_EQ(context().insertedObjects().size(), 0u);
    // Cancelling again does nothing.
    manager->importPanel()->cancel();
    EXPECT_EQ(report.messageText(), QStringLiteral("Import cancelled."));
}

TEST_F(ImporterTest, ANewImportCancelsTheRunningOne)
{
    manager->importFile(file(QStringLiteral("first.xml"), manyRuns(10, 200)));
    const auto first = manager->importPanel();
    // Draining runs the first import to its end. The second starts a million seconds later, while
    // the first covers only 2000 minutes, or 120000 seconds, so an overlap cannot be the reason
    // why its runs are missing.
    clock.loop.drain();
    // (Finished already under the virtual loop: start one and replace it before it runs.)
    manager->importFile(file(QStringLiteral("second.xml"), manyRuns(10, 200, T + 1e6)));
    const auto second = manager->importPanel();
    // The loop has not run since the second import was set up, so that one is cancelled before it
    // has read anything.
    manager->importFile(file(QStringLiteral("third.xml"), xml::document(xml::task("Third"))));
    clock.loop.drain();

    EXPECT_EQ(first->messageText(), QStringLiteral("Import complete."));
    EXPECT_TRUE(second->wasCancelled());
    EXPECT_EQ(manager->importPanel()->messageText(), QStringLiteral("Import complete."));
    EXPECT_EQ(tasks().size(), 11u) << "the ten of the first and the third";
    // The second file uses the same task names as the first, so the number of tasks would be
    // eleven either way. Only the number of runs shows that nothing of it was added: ten tasks of
    // 200 runs, and none in the third.
    EXPECT_EQ(runs().size(), 2000u);
}

TEST_F(ImporterTest, AFailedSaveRightAfterTheImportIsItsFailure)
{
    auto kept = makeTask(QStringLiteral("Kept"));
    makeRun(kept, T - 1000, T - 900);
    save();
    // A change of the user's from before the import, then a store that refuses new runs.
    kept->setTaskDescription(QStringLiteral("before the import"));
    {
        // A second connection adds a trigger that makes SQLite refuse each new run with a message
        // of the test's own. Tasks can still be written, so the save fails part of the way through
        // and not at its first step.
        SqliteDatabase db;
        ASSERT_TRUE(db.open(storeFile(), false).ok);
        ASSERT_TRUE(db.executeScript(
                          QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TavrinRun "
                                         "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"))
                        .ok);
    }
    const Stored refusedBefore = stored(storeFile());

    // One run goes to the stored task and one to a new task, so both a merge and an addition have
    // to be taken back.
    ImportReport& report = importBytes(xml::document(
        xml::task("Kept", xml::run(T, T + 60)) + xml::task("New", xml::run(T + 100, T + 160))));

    EXPECT_EQ(report.style(), ImportReport::Style::Warning);
    EXPECT_TRUE(report.messageText().startsWith(
        QStringLiteral("The imported tasks could not be added to the store: ")))
        << report.messageText().toStdString();
    EXPECT_TRUE(report.messageText().contains(QStringLiteral("refused for the test")));
    EXPECT_EQ(report.informativeText(), report.messageText());
    EXPECT_TRUE(report.buttonsEnabled());
    // Nothing of the import, in memory or in the file; the user's own change was saved first.
    EXPECT_FALSE(context().hasChanges());
    EXPECT_FALSE(task(QStringLiteral("New")));
    EXPECT_EQ(kept->sessions().size(), 1u);
    EXPECT_EQ(runs().size(), 1u);
    EXPECT_EQ(manager->tasks().size(), 1u);
    EXPECT_EQ(storedTaskNames(storeFile()), QStringList { QStringLiteral("Kept") });
    EXPECT_EQ(storedRuns(storeFile()).size(), refusedBefore.runs.size());
    {
        SqliteDatabase db;
        ASSERT_TRUE(db.open(storeFile(), false).ok);
        // Read from the file. The description arrived there although the import failed, so it was
        // saved on its own before the import's objects were added, and undoing those did not undo
        // it.
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT taskDescription FROM TavrinTask")),
            QStringLiteral("before the import"));
        ASSERT_TRUE(db.executeScript(QStringLiteral("DROP TRIGGER refuse")).ok);
    }
    // The next save has nothing of the import to write, and the import can be done again.
    EXPECT_TRUE(context().save().ok);
    // With the trigger gone, a run left over in the context would now be written without an error.
    // The count shows that there was none.
    EXPECT_EQ(storedRuns(storeFile()).size(), 1u);
    importBytes(xml::document(xml::task("New", xml::run(T + 100, T + 160))));
    EXPECT_EQ(storedRuns(storeFile()).size(), 2u);
}

// Each import presents a panel of its own, so the result of the first is not overwritten by the
// second.
TEST_F(ImporterTest, ANewImportReplacesThePanel)
{
    importBytes(xml::document(xml::task("A")));
    const auto first = manager->importPanel();
    importBytes(xml::document(xml::task("B")));
    EXPECT_NE(manager->importPanel(), first);
    EXPECT_EQ(app.presented.size(), 2u);
}

TEST_F(ImporterTest, PanelTextsInItalian)
{
    Localization::setLanguage(QStringLiteral("it"));
    ImportReport& report = importBytes(xml::document(xml::task("A")));
    // Compared only with the English text and not with a fixed Italian one, so the translation can
    // be reworded without breaking this test.
    EXPECT_NE(report.messageText(), QStringLiteral("Import complete."));
    EXPECT_FALSE(report.messageText().isEmpty());
}

TEST_F(ImporterTest, BatchMessagesMatchTheDateFormatterAcrossDaylightSaving)
{
    ScopedTimeZone zone("Europe/Rome");
    // Has to follow the change of zone, so that the shared calendar works with the time of Rome as
    // well.
    Calendar::current().refreshTimeZone();
    auto stored = makeTask(QStringLiteral("Stored"));
    // Around the spring and autumn changes of 2024 and far from both.
    const Date starts[] = { 1711846800.0 - 1800, 1711846800.0, 1711846800.0 + 1800,
        1729990800.0 - 1, 1729990800.0, 1729990800.0 + 3600, 1714814100.0, 946684800.0 };
    std::vector<ImportError> errors;
    // The spring change falls on 1711846800, when clocks in Rome go from 2:00 to 3:00, and the
    // autumn change on 1729990800, when they go from 3:00 back to 2:00. The run that starts a
    // second before the latter begins at 2:59:59 and ends 90 seconds later at 2:01:29 by the
    // clock, so each date needs the offset of its own moment.
    for (const Date start : starts) {
        auto run = makeRun(stored, start, start + 90);
        // The run is set against a copy of itself, so both halves of the message show the same
        // dates.
        errors.push_back(ImportError::overlappingRuns(ImportDummyRun(*run), run));
    }
    const QStringList batch = ImportError::localizedMessages(errors);
    ASSERT_EQ(batch.size(), qsizetype(errors.size()));
    for (std::size_t i = 0; i < errors.size(); ++i) {
        // The batch must give the same texts, in the same order, as asking each error on its own.
        // That alone would not notice a mistake made by both, so the start is also compared with
        // what the date formatter gives.
        EXPECT_EQ(batch[qsizetype(i)], errors[i].localizedMessage());
        const QString expected = DistantDateFormatter::plainStringFromDate(
            starts[i], DistantDateFormatter::Style::Short, DistantDateFormatter::Style::Medium);
        EXPECT_TRUE(batch[qsizetype(i)].contains(QStringLiteral("starting at ") + expected))
            << batch[qsizetype(i)].toStdString() << " / " << expected.toStdString();
    }
}
