// What leaves an activity log through its share button: the menu's three items, the clipboard
// of "Copy Summary", the save panels of the two exports with their proposed names, the files
// they write, and the alert on the log's window when a file cannot be written.
#include "LogTestSupport.h"

#include "ReadOnlyFile.h"
#include "ScriptedPresenter.h"
#include "log/TaskLogExport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Drives the real log window with scripted answers in place of file panels and alerts.
class TaskLogExportTest : public LogTest {
protected:
    void SetUp() override
    {
        LogTest::SetUp();
        Localization::setLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        // The base class is torn down while the language is still English.
        LogTest::TearDown();
        Localization::setLanguage(QString());
    }
    // Dereferences the log's export object, so a test has to call openLog() first.
    TaskLogExport& exporter() { return *log().sessionsExport(); }
    QToolButton* shareButton()
    {
        // Found by object name, which makes the name part of what these tests rely on; an unknown
        // name gives null.
        return log().toolbar()->findChild<QToolButton*>(QStringLiteral("shareButton"));
    }
    // The menu item, chosen; its work runs on the next turn.
    void choose(QAction* action)
    {
        action->trigger();
        settle();
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Answers must be queued before choose(), because the panel and the alert are asked for and
    // answered while it settles.
    ScriptedPresenter presenter;
    QTemporaryDir folder;
};

// The order is checked together with the titles. InstantPopup makes a press open the menu at once,
// with no default action behind the button.
TEST_F(TaskLogExportTest, TheShareButtonOffersTheThreeItemsInOrder)
{
    twoDays();
    openLog();
    QToolButton* button = shareButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    QStringList titles;
    for (QAction* action : button->menu()->actions())
        titles << action->text();
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Copy Summary"), QString::fromUtf8("Export as XML\u2026"),
            QString::fromUtf8("Export as CSV\u2026") }));
    EXPECT_FALSE(button->accessibleName().isEmpty());
}

// The search field takes the focus first, so the test can see it move. The window must be active
// for this, since hasFocus() is false for widgets of an inactive window.
TEST_F(TaskLogExportTest, OpeningTheShareMenuGivesTheKeysBackToTheSessionsTable)
{
    twoDays();
    openLog();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    log().descriptionFilterField()->setFocus();
    settle();
    ASSERT_TRUE(log().descriptionFilterField()->hasFocus());
    QMenu* menu = shareButton()->menu();
    // Emitted by hand: whatever is connected to the signal runs, but no popup opens to take the
    // keyboard itself.
    emit menu->aboutToShow();
    settle();
    EXPECT_TRUE(log().runsTable()->hasFocus())
        << "Backspace after a share would edit the search text instead of deleting a session";
}

// One copy carries three forms, so the receiving program can take the one it understands. The same
// description shows the difference: Plan, "A" stays as typed in the plain text, while the table
// quotes it and doubles its quotes.
TEST_F(TaskLogExportTest, CopySummaryPutsTheSummaryTheTableAndTheXmlOnTheClipboard)
{
    twoDays();
    first->setRunDescription(QStringLiteral("Plan, \"A\""));
    openLog();
    choose(exporter().copySummaryAction());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QString text = data->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Task Sessions\nDate: Wednesday, 3 January 2024\n"
                                               "Name: Report\nTotal time: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "Details:\nKind\tDescription\tDuration\tStart\tEnd\nTuesday, 2 January 2024  1h 10m\r"
        "work\tPlan, \"A\"\t1h\t")))
        << text.toStdString();
    const QString table
        = QString::fromUtf8(data->data(QStringLiteral("text/tab-separated-values")));
    EXPECT_TRUE(table.contains(QStringLiteral("\nwork\t\"Plan, \"\"A\"\"\"\t1h\t")))
        << table.toStdString();
    // The title and header lines end in one line feed each and the three sessions have two between
    // them, which makes four.
    EXPECT_EQ(table.count(QLatin1Char('\n')), 4);
    const QByteArray xml = data->data(QStringLiteral("application/xml"));
    EXPECT_EQ(xml.count("<run>"), 3);
    EXPECT_EQ(xml.count("<task>"), 1);
}

// The summary repeats what the footer fields show, so it follows the filters without totals of its
// own.
TEST_F(TaskLogExportTest, TheSummaryTakesTheTotalsAndTheDateRangeTheLogShows)
{
    twoDays();
    openLog();
    // Breaks only: the fourth line names the break time, the totals are the footer's.
    const int index = log().modeFilterPopUp()->findData(2);
    ASSERT_GE(index, 0);
    log().modeFilterPopUp()->setCurrentIndex(index);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice by the user, so the
    // test sends it to make the filter take effect.
    emit log().modeFilterPopUp()->activated(index);
    settle();
    ASSERT_EQ(log().filteredMode(), Mode::Break);
    const QStringList lines = exporter().summaryText().split(QLatin1Char('\n'));
    // Ten line feeds give eleven pieces. Less than that would make the indexes below run past the
    // end.
    ASSERT_GE(lines.size(), 11);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Break time: "))) << lines[3].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Break time: ") + log().totalField()->text());
    // Without this, an empty footer and an empty total in the summary would compare as equal.
    EXPECT_FALSE(log().totalField()->text().isEmpty());
    EXPECT_EQ(lines[4], QStringLiteral("Average: ") + log().averageField()->text());
    EXPECT_EQ(lines[5], QStringLiteral("Min: ") + log().minField()->text());
    EXPECT_EQ(lines[6], QStringLiteral("Max: ") + log().maxField()->text());
    // Only the break is listed, in every form.
    EXPECT_EQ(exporter().separatedValuesExporter().rows().size(), 1u);
    EXPECT_EQ(exporter().xmlExporter().xmlData().count("<run>"), 1);

    // With a date range, the "Date:" line and the XML file's name carry its text.
    log().presetRangeBinder()->set(PresetRange::lastWeek());
    settle();
    ASSERT_TRUE(log().dateRange());
    const QString range = log().dateRangeField()->text();
    ASSERT_FALSE(range.isEmpty());
    EXPECT_EQ(
        exporter().summaryText().split(QLatin1Char('\n'))[1], QStringLiteral("Date: ") + range);
    EXPECT_EQ(exporter().xmlExporter().name(), QStringLiteral("Report ") + range);
}

// The panel is attached to the log's window. Its types and their titles are two lists matched by
// position: csv is Comma and tsv is Tab.
TEST_F(TaskLogExportTest, ExportAsCsvProposesTheTasksNameAndWritesTheListedSessions)
{
    twoDays();
    openLog();
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    presenter.answerFilePanel(path);
    choose(exporter().exportCSVAction());
    ASSERT_EQ(presenter.panels().size(), 1u);
    const FilePanelRequest& panel = presenter.panels()[0].request;
    EXPECT_EQ(panel.mode, FilePanelMode::Save);
    EXPECT_EQ(panel.proposedName, QStringLiteral("Report.csv"));
    EXPECT_EQ(panel.message, QStringLiteral("Choose a location for the export file"));
    EXPECT_EQ(panel.allowedTypes, (QStringList { QStringLiteral("csv"), QStringLiteral("tsv") }));
    EXPECT_EQ(panel.typeTitles, (QStringList { QStringLiteral("Comma"), QStringLiteral("Tab") }));
    EXPECT_EQ(panel.typeLabel, QStringLiteral("Separated with:"));
    EXPECT_EQ(presenter.panels()[0].sheetWindow, window.data());
    const QByteArray csv = read(path);
    // The title date is quoted because it holds the separator; in a tsv file it would stand bare.
    EXPECT_TRUE(csv.startsWith("Task Sessions,\"Wednesday, 3 January 2024, 18:00:00\"\n"
                               "Kind,Description,Duration,Start,End\n"))
        << csv.constData();
    // Four line feeds again: two for the title and header lines and two between the three
    // sessions.
    EXPECT_EQ(csv.count('\n'), 4);
    EXPECT_TRUE(presenter.alerts().empty());
}

// The XML name carries the date as well, which the CSV name doesn't. Without a date range it is
// today's date, the one the summary shows.
TEST_F(TaskLogExportTest, ExportAsXmlProposesTheNameWithTheDateAndWritesOneTask)
{
    twoDays();
    openLog();
    const QString path = folder.filePath(QStringLiteral("out.xml"));
    presenter.answerFilePanel(path);
    choose(exporter().exportXMLAction());
    ASSERT_EQ(presenter.panels().size(), 1u);
    EXPECT_EQ(presenter.panels()[0].request.proposedName,
        QStringLiteral("Report Wednesday, 3 January 2024.xml"));
    EXPECT_EQ(presenter.panels()[0].request.allowedTypes, QStringList { QStringLiteral("xml") });
    const QByteArray xml = read(path);
    EXPECT_EQ(xml.count("<task>"), 1);
    EXPECT_EQ(xml.count("<run>"), 3);
}

// The name is cleaned before the panel sees it; "a/b" would otherwise propose a file b in a folder
// a.
TEST_F(TaskLogExportTest, ATaskNamedWithASlashProposesAFileInTheChosenFolder)
{
    task->setName(QStringLiteral("a/b"));
    twoDays();
    openLog();
    // An empty answer cancels the panel. The proposed name is recorded all the same.
    presenter.answerFilePanel(std::nullopt);
    choose(exporter().exportCSVAction());
    ASSERT_EQ(presenter.panels().size(), 1u);
    EXPECT_EQ(presenter.panels()[0].request.proposedName, QStringLiteral("a_b.csv"));
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "a cancelled panel writes nothing";
}

// The failure reaches the user as one alert on the log's window, with the path in its smaller
// text. The alert needs an answer queued beforehand, like the panel.
TEST_F(TaskLogExportTest, AWriteIntoAReadOnlyFolderShowsTheAlertAndLeavesNoFile)
{
    twoDays();
    openLog();
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    // Stays in force to the end of the test, so the checks below see the folder just as the failed
    // write left it.
    ScopedReadOnlyFile readOnly(folder.path());
    if (!readOnly.ok())
        GTEST_SKIP() << "the folder cannot be made read-only here";
    presenter.answerFilePanel(path);
    presenter.answerAlert(QStringLiteral("ok"));
    choose(exporter().exportCSVAction());
    ASSERT_EQ(presenter.alerts().size(), 1u);
    const AlertRequest& alert = presenter.alerts()[0].request;
    EXPECT_EQ(alert.messageText, QStringLiteral("The export file could not be written."));
    EXPECT_TRUE(alert.informativeText.contains(path)) << alert.informativeText.toStdString();
    EXPECT_EQ(presenter.alerts()[0].sheetWindow, window.data());
    EXPECT_FALSE(QFile::exists(path));
    // Looks at hidden files as well, since the path alone wouldn't reveal a temporary file left
    // beside it.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
