// Today's dial from the main window of the real program on a real X server (Xvfb): a store
// with a task that worked and rested today and another task's session, the task remembered as
// the active one; the header's dial control is found on screen by its picture and clicked,
// the dial opens in a popover beside it showing the day's sessions, Return closes it, and the
// program quits with the store and the settings as they were. The screen with the dial is kept
// as artefacts/e2e-today-dial.png.
#include "XDisplay.h"

#include "platform/PersistentContainer.h"
#include "platform/UserDefaults.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The sessions of the store file: how many, and how many of each kind.
struct StoredDay {
    int runs = 0;
    int breaks = 0;
    int tasks = 0;
};

StoredDay readStore(const QString& path)
{
    StoredDay day;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        auto count = [db](const char* sql) {
            sqlite3_stmt* s = nullptr;
            int n = -1;
            if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK
                && sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int(s, 0);
            sqlite3_finalize(s);
            return n;
        };
        day.runs = count("SELECT count(*) FROM TavrinRun");
        day.breaks = count("SELECT count(*) FROM TavrinRun WHERE kind = 'break'");
        day.tasks = count("SELECT count(*) FROM TavrinTask");
    }
    sqlite3_close(db);
    return day;
}

// The top left of the place in `area` of `image` that looks most like `icon` drawn in a dark
// colour on a light background.
QPoint bestMatch(const QImage& image, const QRect& area, const QImage& icon)
{
    double best = -1e18;
    QPoint at;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y + icon.height() <= inside.bottom(); ++y) {
        for (int x = inside.left(); x + icon.width() <= inside.right(); ++x) {
            double score = 0;
            for (int j = 0; j < icon.height(); j += 2)
                for (int i = 0; i < icon.width(); i += 2) {
                    const double ink = (255 - qGray(image.pixel(x + i, y + j))) / 255.0;
                    const double alpha = qAlpha(icon.pixel(i, j)) / 255.0;
                    score += alpha > 0.5 ? ink : -ink;
                }
            if (score > best) {
                best = score;
                at = QPoint(x, y);
            }
        }
    }
    return at;
}

// Pixels close to the work colour of the dial's slices.
int workPixels(const QImage& image, const QRect& area)
{
    int found = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            found += std::abs(c.red() - 35) < 40 && std::abs(c.green() - 120) < 40
                && std::abs(c.blue() - 190) < 40;
        }
    return found;
}

TEST(TodayDialEndToEnd, TheHeadersControlOpensTodaysDialAndReturnClosesIt)
{
    if (!VirtualScreen::available())
        GTEST_SKIP() << "needs Xvfb, xwd and xwininfo";
    // Tall enough for the dial under the control.
    VirtualScreen server(QStringLiteral("900x1100x24"));
    const QByteArray display = server.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    XInput input(display);
    if (!input.isValid())
        GTEST_SKIP() << "no XTEST on " << display.constData();

    // Today so far: two hours of work with a break between, and an hour of another task.
    VelmoraHome home;
    const Date now = Dates::fromDateTime(QDateTime::currentDateTimeUtc());
    const Date dayStart = Calendar::current().startOfDay(now);
    const double past = now - dayStart;
    QString taskURI;
    {
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
        ObjectContext& context = container.viewContext();
        auto task = TavrinTask::create(context);
        task->setName(QStringLiteral("Report"));
        task->setIndex(1);
        auto other = TavrinTask::create(context);
        other->setName(QStringLiteral("Email"));
        auto add = [&](const std::shared_ptr<TavrinTask>& on, double from, double to, Mode kind) {
            auto run = TavrinRun::create(context, kind);
            run->setStartDate(dayStart + past * from);
            run->setEnd(dayStart + past * to);
            run->setTask(on);
        };
        add(task, 0.10, 0.40, Mode::Work);
        add(task, 0.41, 0.45, Mode::Break);
        add(task, 0.46, 0.70, Mode::Work);
        add(other, 0.75, 0.90, Mode::Work);
        ASSERT_TRUE(context.save().ok);
        taskURI = task->uri();
    }
    {
        UserDefaults defaults(home.settingsFile());
        defaults.setString(QStringLiteral("lastActiveTaskID"), taskURI);
        ASSERT_TRUE(defaults.flush());
    }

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
    QRect frame;
    for (const ShownWindow& w : viewableWindows(display))
        if (w.id == mainWindow)
            frame = w.frame;
    const QImage before = windowPicture(display, mainWindow, dump);
    ASSERT_FALSE(before.isNull());
    const QImage icon(qEnvironmentVariable("VELMORA_SOURCE_DIR")
        + QStringLiteral("/resources/images/TodayDial.png"));
    ASSERT_FALSE(icon.isNull());
    // The control sits in the header with the active task; its picture is found anywhere in
    // the window.
    const QPoint found = bestMatch(before, before.rect(), icon);
    const QPoint target = frame.topLeft() + found + QPoint(icon.width() / 2, icon.height() / 2);

    const size_t windowsBefore = viewableWindows(display).size();
    input.click(target.x(), target.y());
    QImage screen;
    const bool opened = waitUntil(
        [&] {
            return viewableWindows(display).size() > windowsBefore
                && panelShown(display, mainWindow, dump, &screen);
        },
        10000);
    if (!screen.isNull())
        screen.save(artefactsFolder() + QStringLiteral("/e2e-today-dial.png"));
    if (!opened) {
        before.save(artefactsFolder() + QStringLiteral("/e2e-today-dial-before.png"));
        finish();
        FAIL() << "no dial opened after a click at " << target.x() << "," << target.y();
    }
    QRect popover;
    for (const ShownWindow& w : viewableWindows(display))
        if (w.id != mainWindow)
            popover = w.frame;
    EXPECT_GT(workPixels(screen, popover), 200) << "the day's work sessions on the dial";
    EXPECT_GT(popover.top(), target.y()) << "under the control";

    // Return closes it.
    input.key(XInput::returnKey);
    const bool closed
        = waitUntil([&] { return viewableWindows(display).size() <= windowsBefore; }, 10000);
    EXPECT_TRUE(closed) << "Return did not close the dial";

    finish();
    const StoredDay day = readStore(home.dataFolder() + QStringLiteral("/Velmora.sqlite"));
    EXPECT_EQ(day.tasks, 2);
    EXPECT_EQ(day.runs, 4) << "looking at the day changes no session";
    EXPECT_EQ(day.breaks, 1);
    UserDefaults left(home.settingsFile());
    EXPECT_EQ(left.stringForKey(QStringLiteral("lastActiveTaskID")), taskURI);
}

} // namespace
