// The filters of a task's activity log in the real program on a real X server (Xvfb): the log
// opens from the task row's button; Ctrl+F puts the cursor in its search field, and what is
// typed there narrows the list as it is typed: "coffee" leaves the break alone, without a work
// session. The one listed session is then clicked and deleted with Backspace: the store (saved
// with Ctrl+S) has lost the break and kept both work sessions, so what the filter showed was
// what the keys acted on. Screens kept as artefacts/e2e-task-log-filtered.png.
#include "PictureMatch.h"
#include "XDisplay.h"

#include "StoredRuns.h"

#include "platform/PersistentContainer.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr unsigned long backspace = 0xff08;

bool near(const QColor& c, int r, int g, int b)
{
    return std::abs(c.red() - r) < 45 && std::abs(c.green() - g) < 45
        && std::abs(c.blue() - b) < 45;
}
bool isWorkBlue(const QColor& c) { return near(c, 40, 130, 200); }
bool isBreakPurple(const QColor& c) { return near(c, 173, 87, 214); }

// The first row of `image` (from `fromY` down) holding at least three pixels of the dot's
// colour in the leftmost 40 pixels: a session's dot in the kind column; -1 when none.
template <typename Colour> int firstDotRow(const QImage& image, int fromY, Colour isDot)
{
    for (int y = std::max(0, fromY); y < image.height(); ++y) {
        int dot = 0;
        for (int x = 0; x < std::min(40, image.width()); ++x)
            dot += isDot(image.pixelColor(x, y));
        if (dot >= 3)
            return y;
    }
    return -1;
}

TEST(TaskLogFiltersEndToEnd, TheSearchFieldNarrowsTheListTheKeysActOn)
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
        add(yesterday + 11 * 3600, 15, Mode::Break, "Coffee break");
        add(std::min(today + 60, now - 3600), 30, Mode::Work, "Report draft");
        ASSERT_TRUE(context.save().ok);
    }
    ASSERT_EQ(storedRuns(store).size(), 3u);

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
    const QImage icon = picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect list(before.width() / 3, 0, before.width() - before.width() / 3, before.height());
    const QPoint button = mainFrame.topLeft() + bestIconMatch(before, list, icon)
        + QPoint(icon.width() / 2, icon.height() / 2);
    input.click(button.x(), button.y());

    unsigned long logWindow = 0;
    if (!waitUntil([&] {
            logWindow = programWindow(display, QStringLiteral("Report Sessions"));
            return logWindow != 0;
        })) {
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
        return !shown.isNull() && firstDotRow(shown, 0, isWorkBlue) >= 0;
    })) << "the log shows no work session";
    ASSERT_GE(firstDotRow(shown, 0, isBreakPurple), 0) << "the break is listed at first";
    input.focus(logWindow);
    QThread::msleep(300);

    // Find, then the text: the list narrows to the break as it is typed.
    input.controlKey('f');
    QThread::msleep(300);
    input.type(QStringLiteral("coffee"));
    int breakRow = -1;
    const bool narrowed = waitUntil([&] {
        shown = windowPicture(display, logWindow, dump);
        breakRow = firstDotRow(shown, 0, isBreakPurple);
        return !shown.isNull() && firstDotRow(shown, 0, isWorkBlue) < 0 && breakRow >= 0;
    });
    shown.save(artefactsFolder() + QStringLiteral("/e2e-task-log-filtered.png"));
    if (!narrowed) {
        finish();
        FAIL() << "typing in the search field did not leave the break alone";
    }

    // The listed session, clicked and deleted: the store loses the break only.
    input.click(logFrame.left() + 400, logFrame.top() + breakRow + 3);
    QThread::msleep(300);
    input.key(backspace);
    QThread::msleep(300);
    input.controlKey('s');
    EXPECT_TRUE(waitUntil([&] { return storedRuns(store).size() == 2; }, 10000))
        << "Backspace deleted no session";

    finish();
    const auto runs = storedRuns(store);
    ASSERT_EQ(runs.size(), 2u);
    for (const StoredRun& run : runs) {
        EXPECT_EQ(run.kind, QStringLiteral("work"));
        EXPECT_NE(run.runDescription, QStringLiteral("Coffee break"));
    }
}

} // namespace
