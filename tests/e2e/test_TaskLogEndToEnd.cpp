// A task's activity log from the main window of the real program on a real X server (Xvfb): a
// store with a task that worked yesterday and today; the task row's log button is found on
// screen by its picture and clicked, the log opens in a window of its own titled by the task.
// - A click selects a session and Backspace deletes it, the store (saved with Ctrl+S) holds one
//   session less; Undo from the log's Edit menu brings it back and the store holds it again.
//   The log's frame is in the settings when the program has quit.
// - A double click on a session opens the session editor, whose description is written to the
//   store when it closes; a double click on a day opens that day's dial; the row's context
//   menu "Delete" and the Delete key (the Edit menu's Delete) each delete one session.
// - With the cursor in the search field, the share button's Copy Summary hands the keys back to
//   the table: Backspace then deletes the selected session.
// Screens kept as artefacts/e2e-task-log*.png.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"

#include "platform/UserDefaults.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr unsigned long backspace = 0xff08;
constexpr unsigned long deleteKey = 0xffff;

bool isWorkBlue(const QColor& c)
{
    return std::abs(c.red() - 40) < 45 && std::abs(c.green() - 130) < 45
        && std::abs(c.blue() - 200) < 45;
}

// The first row of `image` (from the top) holding a few work-blue pixels in the leftmost 40
// pixels: a work session's dot in the kind column (a selected row is blue across); -1 when
// none.
int firstWorkDotRow(const QImage& image, int fromY)
{
    for (int y = fromY; y < image.height(); ++y) {
        int blue = 0;
        for (int x = 0; x < std::min(40, image.width()); ++x)
            blue += isWorkBlue(image.pixelColor(x, y));
        if (blue >= 3 && blue <= 16)
            return y;
    }
    return -1;
}

int storedRunCount(const QString& store)
{
    return int(storedRuns(store).size());
}

// The rows of work dots from the top of `image`: one per work session shown.
std::vector<int> workDotRows(const QImage& image)
{
    std::vector<int> rows;
    for (int y = firstWorkDotRow(image, 0); y >= 0; y = firstWorkDotRow(image, y + 12))
        rows.push_back(y);
    return rows;
}

QStringList storedDescriptions(const QString& store)
{
    QStringList texts;
    for (const StoredRun& run : storedRuns(store))
        texts.append(run.runDescription);
    return texts;
}

// The program on its own X server with the log of "Report" (worked yesterday and today) open
// from the main window's task row.
class TaskLogOnScreen : public ProgramOnScreen {
protected:
    TaskLogOnScreen()
        : ProgramOnScreen(QStringLiteral("1100x900x24"))
    {
    }
    void SetUp() override
    {
        ProgramOnScreen::SetUp();
        if (!ready())
            return;
        ASSERT_NO_FATAL_FAILURE(writeReportStore(QStringLiteral("Budget figures"),
            QStringLiteral("Coffee"), QStringLiteral("Report draft"), &taskURI));
        ASSERT_EQ(storedRunCount(store()), 3);
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_NO_FATAL_FAILURE(openTaskLog(QStringLiteral("Report Sessions"), &logWindow));
        // Without a window manager the log may open under the main window: it is raised, and
        // its picture (read from the screen) shows its two work sessions.
        ASSERT_TRUE(waitUntil([&] {
            input->raise(logWindow);
            input->focus(logWindow);
            QThread::msleep(300);
            logFrame = windowFrame(display, logWindow);
            shown = windowPicture(display, logWindow, dump());
            return !shown.isNull() && workDotRows(shown).size() == 2;
        })) << "the log does not show its two work sessions";
    }

    // A window on screen other than the main window and the log, with its picture.
    std::optional<ShownWindow> waitForOtherWindow(QImage* picture)
    {
        return ProgramOnScreen::waitForOtherWindow(picture, { logWindow });
    }
    bool waitForNoOtherWindow() { return ProgramOnScreen::waitForNoOtherWindow({ logWindow }); }
    // The log with `over` drawn where it stands on screen.
    QImage logWith(const ShownWindow& over, const QImage& picture)
    {
        QImage screen = windowPicture(display, logWindow, dump());
        QPainter painter(&screen);
        painter.drawImage(over.frame.topLeft() - logFrame.topLeft(), picture);
        painter.end();
        return screen;
    }
    void save()
    {
        input->focus(logWindow);
        QThread::msleep(200);
        input->controlKey('s');
    }

    QString taskURI;
    unsigned long logWindow = 0;
    QRect logFrame;
    QImage shown;
};

TEST_F(TaskLogOnScreen, TheLogOpensFromTheTaskRowDeletesWithBackspaceAndUndoesFromTheEditMenu)
{
    shown.save(artefactsFolder() + QStringLiteral("/e2e-task-log.png"));

    // The first work session's row (yesterday's): a click on its text selects it.
    const int dotRow = firstWorkDotRow(shown, 0);
    ASSERT_GE(dotRow, 0);
    input->click(logFrame.left() + 400, logFrame.top() + dotRow + 3);
    QThread::msleep(300);
    input->key(backspace);
    QThread::msleep(300);
    input->controlKey('s');
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store()) == 2; }, 10000))
        << "Backspace deleted no session";
    const QImage afterDelete = windowPicture(display, logWindow, dump());
    afterDelete.save(artefactsFolder() + QStringLiteral("/e2e-task-log-deleted.png"));

    // Edit ▸ Undo, from the log window's own menu bar.
    input->altKey('e');
    QImage menuPicture;
    const auto menu = waitForOtherWindow(&menuPicture);
    EXPECT_TRUE(menu) << "Alt+E opened no menu";
    if (menu)
        logWith(*menu, menuPicture)
            .save(artefactsFolder() + QStringLiteral("/e2e-task-log-edit-menu.png"));
    input->key(XInput::returnKey);
    QThread::msleep(300);
    input->controlKey('s');
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store()) == 3; }, 10000))
        << "Undo did not bring the session back";

    finish();
    const auto runs = storedRuns(store());
    ASSERT_EQ(runs.size(), 3u);
    UserDefaults settings(home.settingsFile());
    EXPECT_EQ(settings.stringForKey(taskURI).split(QLatin1Char(' ')).size(), 4)
        << "the log's frame under the task's URI";
}

TEST_F(TaskLogOnScreen, DoubleClicksEditASessionOrOpenADayAndTheRowMenuAndDeleteKeyDelete)
{
    const std::vector<int> dots = workDotRows(shown);
    if (dots.size() != 2u)
        shown.save(artefactsFolder() + QStringLiteral("/e2e-task-log-dots.png"));
    ASSERT_EQ(dots.size(), 2u) << "yesterday's and today's work sessions";

    // The session editor over yesterday's work session: its description field is at its
    // bottom; what is typed there reaches the store when the popover closes.
    input->doubleClick(logFrame.left() + 400, logFrame.top() + dots[0] + 3);
    QImage editorPicture;
    const auto editor = waitForOtherWindow(&editorPicture);
    ASSERT_TRUE(editor) << "no session editor opened";
    input->click(editor->frame.left() + editor->frame.width() / 3, editor->frame.bottom() - 20);
    QThread::msleep(300);
    input->controlKey('a');
    input->type(QStringLiteral("final figures"));
    QThread::msleep(300);
    editorPicture = windowPicture(display, editor->id, dump());
    logWith(*editor, editorPicture)
        .save(artefactsFolder() + QStringLiteral("/e2e-task-log-session-editor.png"));
    input->key(XInput::escape);
    EXPECT_TRUE(waitForNoOtherWindow()) << "Escape left the session editor open";
    save();
    EXPECT_TRUE(waitUntil(
        [&] { return storedDescriptions(store()).contains(QStringLiteral("final figures")); },
        10000))
        << "the edited description is not in the store: "
        << storedDescriptions(store()).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedRunCount(store()), 3);

    // A double click on today's day row (a group row above its work session) opens the dial.
    input->doubleClick(logFrame.left() + 60, logFrame.top() + dots[1] - 22);
    QImage dialPicture;
    const auto dial = waitForOtherWindow(&dialPicture);
    ASSERT_TRUE(dial) << "no day dial opened";
    // Taller than the log: kept alone.
    dialPicture.save(artefactsFolder() + QStringLiteral("/e2e-task-log-dial.png"));
    input->key(XInput::escape);
    EXPECT_TRUE(waitForNoOtherWindow()) << "Escape left the dial open";

    // The context menu of today's session: "Delete", its only item.
    input->rightClick(logFrame.left() + 400, logFrame.top() + dots[1] + 3);
    std::optional<ShownWindow> menu;
    EXPECT_TRUE(waitUntil([&] {
        for (const ShownWindow& w : viewableWindows(display, 10))
            if (w.id != mainWindow && w.id != logWindow)
                menu = w;
        return menu.has_value();
    })) << "no context menu";
    if (menu) {
        QThread::msleep(300);
        logWith(*menu, windowPicture(display, menu->id, dump()))
            .save(artefactsFolder() + QStringLiteral("/e2e-task-log-row-menu.png"));
    }
    input->key(XInput::down);
    input->key(XInput::returnKey);
    QThread::msleep(300);
    save();
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store()) == 2; }, 10000))
        << "the row's Delete deleted nothing";
    EXPECT_FALSE(storedDescriptions(store()).contains(QStringLiteral("Report draft")));

    // The Delete key is the Edit menu's Delete: yesterday's work session goes.
    input->click(logFrame.left() + 400, logFrame.top() + dots[0] + 3);
    QThread::msleep(300);
    input->key(deleteKey);
    QThread::msleep(300);
    save();
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store()) == 1; }, 10000))
        << "the Delete key deleted nothing";
    EXPECT_EQ(storedDescriptions(store()), QStringList { QStringLiteral("Coffee") });
}

TEST_F(TaskLogOnScreen, AfterTheShareMenuBackspaceDeletesTheSelectedSessionAgain)
{
    // A session selected, then Find puts the cursor in the search field.
    const int dotRow = firstWorkDotRow(shown, 0);
    ASSERT_GE(dotRow, 0);
    input->click(logFrame.left() + 400, logFrame.top() + dotRow + 3);
    QThread::msleep(300);
    input->controlKey('f');
    QThread::msleep(300);

    // The share button, found by its picture in the toolbar: Copy Summary, its first item.
    const QImage shareIcon = QImage(
        qEnvironmentVariable("VELMORA_SOURCE_DIR") + QStringLiteral("/resources/images/Share.png"))
                                 .scaled(20, 20, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_FALSE(shareIcon.isNull());
    const QImage log = windowPicture(display, logWindow, dump());
    ASSERT_FALSE(log.isNull());
    double score = 0;
    const QPoint share = logFrame.topLeft()
        + bestIconMatch(log, QRect(0, 0, log.width(), 80), shareIcon, { .score = &score })
        + QPoint(10, 10);
    ASSERT_GT(score, 0.3) << "no share button in the log's toolbar";
    input->click(share.x(), share.y());
    QImage menuPicture;
    const auto menu = waitForOtherWindow(&menuPicture);
    ASSERT_TRUE(menu) << "the share button opened no menu";
    input->key(XInput::down);
    input->key(XInput::returnKey);
    EXPECT_TRUE(waitForNoOtherWindow()) << "the share menu stayed open";
    QThread::msleep(300);

    // The keys are the table's again: Backspace deletes the session, not a character.
    input->key(backspace);
    QThread::msleep(300);
    save();
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store()) == 2; }, 10000))
        << "Backspace after the share menu deleted no session";
}

} // namespace
