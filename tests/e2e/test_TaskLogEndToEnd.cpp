// A task's activity log from the main window of the real program on a real X server (Xvfb): a
// store with a task that worked yesterday and today; the task row's log button is found on
// screen by its picture and clicked, the log opens in a window of its own titled by the task,
// a click selects a session and Backspace deletes it, the store (saved with Ctrl+S) holds one
// session less; Undo from the log's Edit menu brings it back and the store holds it again. The
// log's frame is in the settings when the program has quit. Screens kept as
// artefacts/e2e-task-log.png (the log) and artefacts/e2e-task-log-edit-menu.png (its Edit menu).
#include "PictureMatch.h"
#include "XDisplay.h"

#include "StoredRuns.h"

#include "platform/PersistentContainer.h"
#include "platform/UserDefaults.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr unsigned long backspace = 0xff08;

bool isWorkBlue(const QColor& c)
{
    return std::abs(c.red() - 40) < 45 && std::abs(c.green() - 130) < 45
        && std::abs(c.blue() - 200) < 45;
}

// The first row of `image` (from the top) holding work-blue pixels in the leftmost 40 pixels:
// a work session's dot in the kind column; -1 when none.
int firstWorkDotRow(const QImage& image, int fromY)
{
    for (int y = fromY; y < image.height(); ++y) {
        int blue = 0;
        for (int x = 0; x < std::min(40, image.width()); ++x)
            blue += isWorkBlue(image.pixelColor(x, y));
        if (blue >= 3)
            return y;
    }
    return -1;
}

int storedRunCount(const QString& store)
{
    return int(storedRuns(store).size());
}

TEST(TaskLogEndToEnd, TheLogOpensFromTheTaskRowDeletesWithBackspaceAndUndoesFromTheEditMenu)
{
    if (!VirtualScreen::available())
        GTEST_SKIP() << "needs Xvfb, xwd and xwininfo";
    VirtualScreen server(QStringLiteral("1100x900x24"));
    const QByteArray display = server.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    XInput input(display);
    if (!input.isValid())
        GTEST_SKIP() << "no XTEST on " << display.constData();

    VelmoraHome home;
    const QString store = home.dataFolder() + QStringLiteral("/Velmora.sqlite");
    const Date now = Dates::fromDateTime(QDateTime::currentDateTimeUtc());
    const Date today = Calendar::current().startOfDay(now);
    const Date yesterday = Calendar::current().startOfDay(today - 3600);
    QString taskURI;
    {
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
        ObjectContext& context = container.viewContext();
        auto task = TavrinTask::create(context);
        task->setName(QStringLiteral("Report"));
        task->setIndex(1);
        auto add = [&](Date start, double minutes, Mode kind, const char* text) {
            auto run = TavrinRun::create(context, kind);
            run->setStartDate(start);
            run->setEnd(start + minutes * 60);
            run->setRunDescription(QString::fromLatin1(text));
            run->setTask(task);
        };
        add(yesterday + 9 * 3600, 90, Mode::Work, "Budget figures");
        add(yesterday + 11 * 3600, 15, Mode::Break, "Coffee");
        add(std::min(today + 60, now - 3600), 30, Mode::Work, "Report draft");
        ASSERT_TRUE(context.save().ok);
        taskURI = task->uri();
    }
    ASSERT_EQ(storedRunCount(store), 3);

    QProcess velmora;
    ASSERT_TRUE(startOnDisplay(home, velmora, display));
    auto finish = [&] {
        endProgram(velmora);
        input.close();
        server.stop();
    };
    unsigned long mainWindow = 0;
    if (!waitUntil([&] {
            mainWindow = programWindow(display, QStringLiteral("Velmora"));
            return mainWindow != 0;
        })) {
        finish();
        FAIL() << "the main window did not show";
    }
    QThread::msleep(800);
    const QString dump = home.path(QStringLiteral("screen.xwd"));
    QRect mainFrame;
    for (const ShownWindow& w : viewableWindows(display))
        if (w.id == mainWindow)
            mainFrame = w.frame;
    const QImage before = windowPicture(display, mainWindow, dump);
    ASSERT_FALSE(before.isNull());
    const QImage picture(qEnvironmentVariable("VELMORA_SOURCE_DIR")
        + QStringLiteral("/resources/images/TaskLog.png"));
    ASSERT_FALSE(picture.isNull());
    // Drawn at 16 pixels in the row, which sits in the list, right of the circles.
    const QImage icon = picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect list(before.width() / 3, 0, before.width() - before.width() / 3, before.height());
    const QPoint found = bestMatch(before, list, icon);
    const QPoint button = mainFrame.topLeft() + found + QPoint(icon.width() / 2, icon.height() / 2);
    input.click(button.x(), button.y());

    const QString title = QStringLiteral("Report Sessions");
    unsigned long logWindow = 0;
    if (!waitUntil([&] {
            logWindow = programWindow(display, title);
            return logWindow != 0;
        })) {
        before.save(artefactsFolder() + QStringLiteral("/e2e-task-log-before.png"));
        finish();
        FAIL() << "no log opened after a click at " << button.x() << "," << button.y();
    }
    QRect logFrame;
    QImage shown;
    ASSERT_TRUE(waitUntil([&] {
        for (const ShownWindow& w : viewableWindows(display))
            if (w.id == logWindow)
                logFrame = w.frame;
        shown = windowPicture(display, logWindow, dump);
        return !shown.isNull() && firstWorkDotRow(shown, 0) >= 0;
    })) << "the log shows no work session";
    input.focus(logWindow);
    QThread::msleep(300);
    shown = windowPicture(display, logWindow, dump);
    shown.save(artefactsFolder() + QStringLiteral("/e2e-task-log.png"));

    // The first work session's row (yesterday's): a click on its text selects it.
    const int dotRow = firstWorkDotRow(shown, 0);
    ASSERT_GE(dotRow, 0);
    input.click(logFrame.left() + 400, logFrame.top() + dotRow + 3);
    QThread::msleep(300);
    input.key(backspace);
    QThread::msleep(300);
    input.controlKey('s');
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store) == 2; }, 10000))
        << "Backspace deleted no session";
    const QImage afterDelete = windowPicture(display, logWindow, dump);
    afterDelete.save(artefactsFolder() + QStringLiteral("/e2e-task-log-deleted.png"));

    // Edit ▸ Undo, from the log window's own menu bar.
    input.altKey('e');
    ShownWindow menu;
    QImage menuPicture;
    const bool menuShown = waitUntil([&] {
        for (const ShownWindow& w : viewableWindows(display)) {
            if (w.id == mainWindow || w.id == logWindow)
                continue;
            menu = w;
            menuPicture = windowPicture(display, w.id, dump);
            return !menuPicture.isNull();
        }
        return false;
    });
    EXPECT_TRUE(menuShown) << "Alt+E opened no menu";
    {
        // The log, then its menu over it (a dump of the log leaves the menu's place black).
        QImage screen = windowPicture(display, logWindow, dump);
        QPainter painter(&screen);
        painter.drawImage(menu.frame.topLeft() - logFrame.topLeft(), menuPicture);
        painter.end();
        screen.save(artefactsFolder() + QStringLiteral("/e2e-task-log-edit-menu.png"));
    }
    input.key(XInput::returnKey);
    QThread::msleep(300);
    input.controlKey('s');
    EXPECT_TRUE(waitUntil([&] { return storedRunCount(store) == 3; }, 10000))
        << "Undo did not bring the session back";

    finish();
    const auto runs = storedRuns(store);
    ASSERT_EQ(runs.size(), 3u);
    UserDefaults settings(home.settingsFile());
    EXPECT_EQ(settings.stringForKey(taskURI).split(QLatin1Char(' ')).size(), 4)
        << "the log's frame under the task's URI";
}

} // namespace
