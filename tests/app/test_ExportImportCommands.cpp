/*
 * Drives the export and import commands from menu action to file panel, and on to the written
 * file, the alert or the import panel. Each test queues the panel's answer with
 * presenter.answerFilePanel() and then calls trigger(), which drains the virtual loop, so the
 * outcome can be read right after it. Exports are read back with rootAndTaskNames(), and write
 * failures are provoked by impossible paths and by a limit on file size. Import panels are widgets
 * the tests must get rid of, by themselves or through TearDown().
 */
#include "test_ApplicationLaunchSupport.h"

#include "Slowdown.h"
#include "app/ImportPanel.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "desktop/ActionRouter.h"
#include "kit/ScrollingTextView.h"
#include "platform/Localization.h"
#include "store/TasksController.h"
#include "store/TavrinTask.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QXmlStreamReader>

#include <chrono>
#include <csignal>
#include <sys/resource.h>

namespace {

// The "name" values of the "task" children of the root, in file order; the root's name first.
QStringList rootAndTaskNames(const QString& path)
{
    QFile file(path);
    // Trouble goes into the list as an entry in angle brackets, so the comparison with the
    // expected names fails and prints the cause.
    if (!file.open(QIODevice::ReadOnly))
        return { QStringLiteral("<unreadable>") };
    QXmlStreamReader reader(&file);
    QStringList out;
    // The root's start tag raises this to 0, a task is at 1 and its values at 2.
    int depth = -1;
    bool inTask = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 0)
                out << reader.name().toString();
            else if (depth == 1) {
                inTask = reader.name() == QLatin1String("task");
                // A task gets an empty entry at once, filled when its name turns up, so a task
                // without a name still counts. Any other child of the root appears as its tag.
                out << (inTask ? QString() : QStringLiteral("<%1>").arg(reader.name()));
            } else if (depth == 2 && inTask && reader.name() == QLatin1String("value")
                && reader.attributes().value(QLatin1String("name")) == QLatin1String("name")) {
                out.last() = reader.readElementText();
                // readElementText() has already consumed the end tag, so the loop will not see it
                // and the depth is lowered here. Otherwise it would stay at 2, fall to 1 at the
                // task's end, and the next task would start at 2 and be missed.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // An error ends the loop as well, since atEnd() is then true, so a file cut short shows up as
    // an extra last entry.
    if (reader.hasError())
        out << QStringLiteral("<error: %1>").arg(reader.errorString());
    return out;
}

// Two tasks with a name and no sessions, the smallest input the import tests need. Names go in
// unescaped, so they must not contain markup characters.
QByteArray smallTasksFile()
{
    auto task = [](const QByteArray& name) -> QByteArray {
        return "<task><value name=\"name\" type=\"700\">" + name
            + "</value><sessions></sessions></task>";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks>" + task("Imported one")
        + task("Imported two") + "</Tasks>";
}

// Files of this process cannot grow beyond `bytes` while it lives: a write past it fails
// (EFBIG), as on a full disk, even for root.
class ScopedFileSizeLimit {
public:
    // The limit holds for the whole process, so any other file written during this object's life
    // is bound by it too.
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default this signal ends the process. Ignored, it lets the write return an error that
        // the export can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        // The limit is lifted before the signal gets its old handler back; in the other order a
        // large write in between could end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    // To be asserted before relying on the limit: if setting it failed, the export would simply
    // succeed.
    bool ok() const { return m_ok; }

private:
    rlimit m_saved {};
    void (*m_handler)(int) = nullptr;
    bool m_ok = false;
};

} // namespace

class ExportImportTest : public AppTest {
protected:
    void SetUp() override
    {
        launch();
        window()->activateWindow();
        QApplication::processEvents();
        // A fatal failure in SetUp() keeps the test body from running without a folder.
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override
    {
        // Runs while the application still exists, and also catches panels left behind when an
        // assertion ended a test early. The list is a separate copy, so deleting widgets does not
        // disturb the loop.
        for (ImportPanel* panel : importPanels())
            delete panel;
    }

    MainWindow* window() { return app->windowController()->window(); }
    void trigger(const QString& selector)
    {
        QAction* action = app->router().action(selector);
        // A failed assertion here leaves only this helper, not the calling test, whose later
        // checks then fail too.
        ASSERT_TRUE(app->router().validate(action)) << qPrintable(selector);
        action->trigger();
        // Runs what the command put on the virtual loop, so callers need not wait.
        clock.loop.drain();
    }
    std::shared_ptr<TavrinTask> newTask(const QString& name)
    {
        auto task = TavrinManager::shared().newTask();
        task->setName(name);
        return task;
    }
    QStringList folderEntries() const
    {
        // Hidden entries are included so that a temporary file left by an export is noticed. QDir
        // sorts by name by default, which lets two listings be compared directly.
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static std::vector<ImportPanel*> importPanels()
    {
        std::vector<ImportPanel*> panels;
        // A sheet is a window too, even with a parent, so this finds panels on the main window as
        // well as those standing alone.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<ImportPanel*>(top))
                panels.push_back(panel);
        }
        return panels;
    }

    QTemporaryDir folder;
};

TEST_F(ExportImportTest, ExportWritesTheListedTasksInListOrder)
{
    newTask(QStringLiteral("First"));
    newTask(QStringLiteral("Hidden"));
    newTask(QStringLiteral("Third"));
    // Hides the middle of three tasks: the list runs Third, Hidden, First, and the export must
    // keep that order while leaving out Hidden.
    TavrinManager::shared().tasksController().setPredicate(
        [](const TavrinTask& task) { return task.name() != QStringLiteral("Hidden"); });
    ASSERT_EQ(TavrinManager::shared().tasks().size(), 2u);

    const QString path = folder.filePath(QStringLiteral("out.xml"));
    presenter.answerFilePanel(path);
    trigger(MainMenu::Command::exportTasks);

    ASSERT_EQ(presenter.panels().size(), 1u);
    const auto& shown = presenter.panels()[0];
    EXPECT_EQ(shown.request.mode, FilePanelMode::Save);
    EXPECT_EQ(shown.request.message, localized("Choose a location for the export file"));
    EXPECT_EQ(shown.request.proposedName, QStringLiteral("Velmora export.xml"));
    EXPECT_EQ(shown.request.allowedTypes, QStringList { QStringLiteral("xml") });
    // The panel has to be a sheet that returns at once, not one that holds up the command.
    EXPECT_FALSE(shown.blocking);
    EXPECT_EQ(shown.sheetWindow, window());

    // The newest task heads the list.
    EXPECT_EQ(rootAndTaskNames(path),
        (QStringList {
            QStringLiteral("Tasks"), QStringLiteral("Third"), QStringLiteral("First") }));
    EXPECT_TRUE(presenter.alerts().empty());
    // Nothing but the export itself may remain, hidden files included.
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("out.xml") });
}

TEST_F(ExportImportTest, ACancelledExportWritesNothing)
{
    newTask(QStringLiteral("Kept in the store"));
    // An empty optional plays the person who cancels the panel. A task exists, so an empty folder
    // afterwards is not due to having nothing to export.
    presenter.answerFilePanel(std::nullopt);
    trigger(MainMenu::Command::exportTasks);
    EXPECT_EQ(presenter.panels().size(), 1u);
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_TRUE(presenter.alerts().empty());
}

TEST_F(ExportImportTest, AnUnwritableTargetIsShownAndLeavesNoFile)
{
    newTask(QStringLiteral("Anything"));
    QFile plain(folder.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("not a folder");
    plain.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("taken.xml")));
    const QStringList before = folderEntries();

    // Unwritable even for root: below a plain file, and a name a folder already has.
    for (const QString& name : { QStringLiteral("plain/out.xml"), QStringLiteral("taken.xml") }) {
        const QString path = folder.filePath(name);
        presenter.answerFilePanel(path);
        // The presenter keeps the alerts of both rounds, so each round checks for exactly one
        // more.
        const size_t alertsBefore = presenter.alerts().size();
        trigger(MainMenu::Command::exportTasks);
        ASSERT_EQ(presenter.alerts().size(), alertsBefore + 1) << qPrintable(name);
        const auto& alert = presenter.alerts().back();
        EXPECT_FALSE(alert.blocking);
        EXPECT_EQ(alert.sheetWindow, window());
        EXPECT_EQ(alert.request.messageText, localized("The export file could not be written."));
        EXPECT_TRUE(alert.request.informativeText.contains(path))
            << qPrintable(alert.request.informativeText);
        // The reason follows the path.
        EXPECT_GT(alert.request.informativeText.size(), path.size() + 2);
        // Answers this round's alert before the next export starts.
        presenter.finishAlert(QStringLiteral("ok"));

        EXPECT_EQ(folderEntries(), before) << qPrintable(name);
        // One condition for both rounds: taken.xml must still be a folder, and plain/out.xml must
        // not exist.
        EXPECT_TRUE(QFileInfo(path).isDir() || !QFileInfo::exists(path)) << qPrintable(name);
        EXPECT_TRUE(QDir(folder.filePath(QStringLiteral("taken.xml"))).isEmpty());
    }
}

TEST_F(ExportImportTest, AWriteThatFailsHalfwayLeavesTheOlderExportWhole)
{
    // The name alone takes 400 bytes, twice the limit of 200 set below, so the export is sure to
    // break off.
    newTask(QString(400, QLatin1Char('x')));
    const QString path = folder.filePath(QStringLiteral("out.xml"));
    const QByteArray older = "<?xml version=\"1.0\"?><Tasks/>";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(older);
    file.close();

    // A full disk, as far as this file goes: the export does not fit. The settings written
    // at launch are out first, so that the limit meets the export alone.
    ASSERT_TRUE(UserDefaults::standard().flush());
    presenter.answerFilePanel(path);
    {
        // The inner block confines the limit to the export; it is gone before the alert is
        // answered and the file read back.
        ScopedFileSizeLimit limit(200);
        ASSERT_TRUE(limit.ok());
        trigger(MainMenu::Command::exportTasks);
    }
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_TRUE(presenter.alerts()[0].request.informativeText.contains(path));
    presenter.finishAlert(QStringLiteral("ok"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Byte for byte the older file: the failed export may neither shorten nor replace it.
    EXPECT_EQ(file.readAll(), older);
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("out.xml") });
}

TEST_F(ExportImportTest, AnImportThroughTheCommandShowsItsPanel)
{
    const QString path = folder.filePath(QStringLiteral("small.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(smallTasksFile());
    file.close();

    presenter.answerFilePanel(path);
    trigger(MainMenu::Command::importXML);

    ASSERT_EQ(presenter.panels().size(), 1u);
    const auto& shown = presenter.panels()[0];
    EXPECT_EQ(shown.request.mode, FilePanelMode::Open);
    EXPECT_EQ(shown.request.message, localized("Select an XML file to import"));
    EXPECT_EQ(shown.request.allowedTypes, QStringList { QStringLiteral("xml") });
    EXPECT_EQ(shown.sheetWindow, window());

    // A sheet on the main window.
    const QList<ImportPanel*> panels = window()->findChildren<ImportPanel*>();
    ASSERT_EQ(panels.size(), 1);
    ImportPanel* panel = panels[0];
    // The window shows the very report the manager holds, not a copy.
    EXPECT_EQ(panel->report(), TavrinManager::shared().importPanel());
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->messageLabel()->text(), localized("Import complete."));
    EXPECT_EQ(panel->informativeLabel()->text(),
        formatted(localized("%ld task(s) processed."), { QVariant::fromValue(qint64(2)) }));
    EXPECT_TRUE(panel->okButton()->isEnabled());

    QStringList names;
    for (const auto& task : TavrinManager::shared().tasks())
        names << task->name().value_or(QString());
    // Sorted because this test is about which tasks arrived, not about their order in the list.
    names.sort();
    EXPECT_EQ(
        names, (QStringList { QStringLiteral("Imported one"), QStringLiteral("Imported two") }));
    // Deleted by hand at the end; if an assertion stops the test earlier, TearDown() does it.
    delete panel;
}

TEST_F(ExportImportTest, AFiveMegabyteNameIsReportedWithinASecond)
{
    const QString path = folder.filePath(QStringLiteral("long.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One task with a proper name, followed by a value whose own name is 5 × 1024 × 1024 =
    // 5,242,880 letters long. The import has to mention that value in its report.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks><task>"
               "<value name=\"name\" type=\"700\">Long</value><value name=\""
        + QByteArray(5 * 1024 * 1024, 'n')
        + "\" type=\"700\">x</value><sessions></sessions></task></Tasks>");
    file.close();

    // Started before the command, so the time covers reading, importing, laying out and drawing.
    const auto started = std::chrono::steady_clock::now();
    presenter.answerFilePanel(path);
    trigger(MainMenu::Command::importXML);
    const QList<ImportPanel*> panels = window()->findChildren<ImportPanel*>();
    ASSERT_EQ(panels.size(), 1);
    ImportPanel* panel = panels[0];
    ASSERT_TRUE(panel->accessoryView());
    // Laid out and drawn, as the person sees it.
    QApplication::processEvents();
    // Forces the panel to be painted in full, since slow text layout would otherwise escape the
    // measurement.
    const QImage drawn = panel->grab().toImage();
    // The limit of one second is stretched by a factor for builds with sanitizers, which run
    // slower.
    EXPECT_LT(
        std::chrono::steady_clock::now() - started, std::chrono::seconds(1) * sanitizerSlowdown());
    EXPECT_FALSE(drawn.isNull());
    EXPECT_EQ(panel->messageLabel()->text(), localized("Import only partially complete."));
    // The report cuts the name: of the 5,242,880 letters it shows 200 and an ellipsis, which keeps
    // the layout quick.
    EXPECT_TRUE(panel->accessoryView()->toPlainText().startsWith(QStringLiteral("Imported value “")
        + QString(200, QLatin1Char('n')) + QStringLiteral("…”")));
    delete panel;
}

TEST_F(ExportImportTest, ACancelledImportDoesNothing)
{
    presenter.answerFilePanel(std::nullopt);
    trigger(MainMenu::Command::importXML);
    EXPECT_EQ(presenter.panels().size(), 1u);
    // Cancelling must come before any report is made, and so before any panel, whether a sheet or
    // a window of its own.
    EXPECT_FALSE(TavrinManager::shared().importPanel());
    EXPECT_TRUE(window()->findChildren<ImportPanel*>().isEmpty());
    EXPECT_TRUE(importPanels().empty());
    EXPECT_TRUE(TavrinManager::shared().tasks().empty());
}

TEST_F(ExportImportTest, WithTheMainWindowClosedThePanelsAreWindowsOfTheirOwn)
{
    // Closed, the main window can no longer carry a sheet, yet both commands must still work.
    window()->close();
    const QString exported = folder.filePath(QStringLiteral("out.xml"));
    const QString imported = folder.filePath(QStringLiteral("small.xml"));
    QFile file(imported);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(smallTasksFile());
    file.close();

    presenter.answerFilePanel(exported);
    trigger(MainMenu::Command::exportTasks);
    // Queued only now, so that each command finds its own answer.
    presenter.answerFilePanel(imported);
    trigger(MainMenu::Command::importXML);

    ASSERT_EQ(presenter.panels().size(), 2u);
    EXPECT_EQ(presenter.panels()[0].sheetWindow, nullptr);
    EXPECT_EQ(presenter.panels()[1].sheetWindow, nullptr);
    EXPECT_TRUE(QFileInfo::exists(exported));
    const std::vector<ImportPanel*> panels = importPanels();
    // With no parent to delete it, this panel is left to TearDown().
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_FALSE(panels[0]->parentWidget());
    EXPECT_EQ(panels[0]->messageLabel()->text(), localized("Import complete."));
}
