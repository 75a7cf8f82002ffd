// The commands of the main window driven on a real X server (Xvfb) with real keys and clicks,
// the way a new user meets them: a menu opened with Alt+F and closed with Escape, then
// Ctrl+N; Ctrl+F while the new task's name field has the keyboard, Ctrl+E while the search
// field has it; the row's menu and its delete confirmation, answered both ways, and Undo; the
// running task's row menu; Ctrl+Q. The store, the export file and the settings are read after
// each step; the screens are kept in the build's artefacts folder.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

constexpr unsigned long backSpace = 0xff08;
constexpr unsigned long space = 0x20;

// How long the waits for a window to come or go take before they give up.
constexpr int windowWait = 10000;

class CommandsEndToEnd : public ProgramOnScreen {
protected:
    void SetUp() override
    {
        ProgramOnScreen::SetUp();
        if (!ready())
            return;
        QProcessEnvironment extra;
        ASSERT_NO_FATAL_FAILURE(useOwnDocuments(&extra));
        ASSERT_NO_FATAL_FAILURE(startProgram(extra, 500));
        frame = windowFrame(display, mainWindow);
        ASSERT_FALSE(frame.isEmpty());
        input->focus(mainWindow);
        QThread::msleep(200);
    }

    QStringList tasks() const
    {
        return QFile::exists(store()) ? storedTaskNames(store()) : QStringList();
    }
    bool waitForTasks(int count)
    {
        return waitUntil([&] { return tasks().size() == count; }, 10000);
    }
    // The screen as a person sees it, kept as artefacts/<name>.png.
    QImage keep(const QString& name)
    {
        const QImage screen = composedScreenshot(display, mainWindow, dump());
        screen.save(artefactsFolder() + QStringLiteral("/") + name + QStringLiteral(".png"));
        return screen;
    }
    // Waits for a window other than the main window and `also` (a menu, a panel, an alert).
    std::optional<ShownWindow> waitForOtherWindow(QImage* picture, unsigned long also = 0)
    {
        return ProgramOnScreen::waitForOtherWindow(picture, { also }, windowWait);
    }
    bool waitForNoOtherWindow() { return ProgramOnScreen::waitForNoOtherWindow({}, windowWait); }
    // The "⋯" button of the one row: the dark glyph at the right end of the list's top.
    std::optional<QPoint> rowMenuButton()
    {
        const QImage screen = screenshot(display, dump());
        return darkCentre(screen, QRect(frame.right() - 45, frame.top() + 40, 42, 90));
    }
    // Opens the row's menu with a click on its "⋯" button.
    std::optional<ShownWindow> openRowMenu(QImage* picture)
    {
        const std::optional<QPoint> dots = rowMenuButton();
        if (!dots)
            return std::nullopt;
        input->click(dots->x(), dots->y());
        return waitForOtherWindow(picture);
    }
    // The row menu's "Delete Task…" (its third item), then the confirmation.
    std::optional<ShownWindow> askToDelete(QImage* alert)
    {
        QImage picture;
        const std::optional<ShownWindow> menu = openRowMenu(&picture);
        if (!menu)
            return std::nullopt;
        for (int i = 0; i < 3; ++i)
            input->key(XInput::down);
        input->key(XInput::returnKey);
        return waitForOtherWindow(alert, menu->id);
    }
    void save()
    {
        input->focus(mainWindow);
        QThread::msleep(200);
        input->controlKey('s');
        QThread::msleep(500);
    }

    QRect frame;
};

} // namespace

TEST_F(CommandsEndToEnd, KeysMenusTheDeleteConfirmationAndQuit)
{
    keep(QStringLiteral("commands-launch"));

    // A menu opened and closed with the keyboard leaves the focus on the menu bar; New Task
    // still answers.
    input->altKey('f');
    QImage menu;
    ASSERT_TRUE(waitForOtherWindow(&menu)) << "Alt+F opened no menu";
    keep(QStringLiteral("commands-file-menu"));
    input->key(XInput::escape);
    ASSERT_TRUE(waitForNoOtherWindow());
    input->controlKey('n');
    ASSERT_TRUE(waitForTasks(1)) << "Ctrl+N after Escape added no task";
    EXPECT_EQ(tasks(), QStringList { QStringLiteral("Task 1") });

    // Half a second later the new task's name field has the keyboard: Ctrl+F still goes to
    // the search field, and what is typed there filters the list.
    QThread::msleep(900);
    keep(QStringLiteral("commands-name-field"));
    input->controlKey('f');
    QThread::msleep(300);
    for (unsigned long letter : { 't', 'a', 's', 'k' })
        input->key(letter);
    QThread::msleep(500);
    keep(QStringLiteral("commands-search-typed"));

    // Ctrl+E with the search field focused (a line edit takes it as the end of the line on
    // X11): the export panel opens, and Return writes the file into the documents folder.
    input->controlKey('e');
    QImage panel;
    ASSERT_TRUE(waitForOtherWindow(&panel)) << "Ctrl+E in the search field opened no panel";
    QThread::msleep(500);
    keep(QStringLiteral("commands-export-panel"));
    input->key(XInput::returnKey);
    const QString exported = documents() + QStringLiteral("/Velmora export.xml");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(exported); }, 10000))
        << "the export was not written";
    ASSERT_TRUE(waitForNoOtherWindow());
    {
        QFile file(exported);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray xml = file.readAll();
        EXPECT_TRUE(xml.contains("<Tasks")) << xml.constData();
        EXPECT_TRUE(xml.contains("Task 1")) << "the listed task";
    }

    // The search is emptied again (the field answers Ctrl+A itself).
    input->focus(mainWindow);
    input->controlKey('f');
    QThread::msleep(200);
    input->controlKey('a');
    input->key(backSpace);
    QThread::msleep(500);

    // The row's menu, then its delete confirmation: English texts, Cancel keeps the task.
    QImage alert;
    std::optional<ShownWindow> confirmation = askToDelete(&alert);
    ASSERT_TRUE(confirmation) << "no delete confirmation";
    QThread::msleep(300);
    alert = windowPicture(display, confirmation->id, dump());
    alert.save(artefactsFolder() + QStringLiteral("/commands-delete-alert.png"));
    keep(QStringLiteral("commands-delete-confirmation"));
    input->key(XInput::escape);
    ASSERT_TRUE(waitForNoOtherWindow());
    save();
    EXPECT_EQ(tasks().size(), 1) << "Cancel keeps the task";

    // Again, and the Delete button: the task goes; Undo brings it back.
    confirmation = askToDelete(&alert);
    ASSERT_TRUE(confirmation);
    input->key(XInput::tab);
    input->key(space);
    ASSERT_TRUE(waitForNoOtherWindow());
    save();
    EXPECT_TRUE(waitForTasks(0)) << "Delete removed nothing";
    input->controlKey('z');
    QThread::msleep(500);
    save();
    EXPECT_TRUE(waitForTasks(1)) << "Undo did not bring the task back";
    keep(QStringLiteral("commands-after-undo"));

    // The running task's row menu: every item titled (disabled), none empty. The row's Start
    // button starts it (the undone task is not the active one, so the circle would not).
    const std::optional<QPoint> dots = rowMenuButton();
    ASSERT_TRUE(dots);
    // The button's title, left of the "⋯" on the same line.
    const std::optional<QPoint> start = darkCentre(
        screenshot(display, dump()), QRect(frame.right() - 125, dots->y() - 9, 75, 18));
    ASSERT_TRUE(start);
    input->click(start->x(), start->y());
    ASSERT_TRUE(waitUntil([&] { return !storedRuns(store()).empty(); }, 10000))
        << "the session did not start";
    QImage rowMenu;
    ASSERT_TRUE(openRowMenu(&rowMenu)) << "no row menu while the task runs";
    QThread::msleep(300);
    keep(QStringLiteral("commands-running-row-menu"));
    const auto lines = textLines(rowMenu);
    EXPECT_EQ(lines.size(), 3u) << "Mark as Completed, Reset Sessions, Delete Task…";
    if (lines.size() >= 2) {
        EXPECT_LT(lines[0].first, lines[1].first - lines[0].first) << "an empty item on top";
    }
    input->key(XInput::escape);
    ASSERT_TRUE(waitForNoOtherWindow());

    // Ctrl+Q ends the program, recording the run; the settings keep the emptied search.
    input->focus(mainWindow);
    input->controlKey('q');
    ASSERT_TRUE(velmora.waitForFinished(15000)) << "Ctrl+Q did not quit";
    EXPECT_EQ(velmora.exitCode(), 0);
    UserDefaults settings(home.settingsFile());
    EXPECT_EQ(settings.stringForKey(QStringLiteral("filterString")), QString());
    EXPECT_EQ(tasks(), QStringList { QStringLiteral("Task 1") });
    for (const StoredRun& run : storedRuns(store()))
        EXPECT_FALSE(run.isRunning);
}
