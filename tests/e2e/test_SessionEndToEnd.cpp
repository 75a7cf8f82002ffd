// The whole main road on a real X server (Xvfb) with real input: the program starts with the
// work length at one minute, a task is added with Ctrl+N, the work circle is double-clicked,
// and a minute later the session has ended: the store holds one closed work run of 60 s and
// the session-ended panel is on screen; Ctrl+Q then quits with the panel up. The screen is
// kept as artefacts/session-ended.png in the build folder.
//
// Input goes through the XTEST extension of the server, loaded at run time (no headers
// needed); the work circle is found on a screenshot by its blue ring.
#include "XDisplay.h"

#include "platform/UserDefaults.h"
#include "store/Settings.h"
#include "timer/TavrinSet.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

struct StoredRun {
    double start = 0;
    double end = 0;
    bool running = false;
    QString kind;
};

std::vector<StoredRun> storedRuns(const QString& path, int* tasks)
{
    std::vector<StoredRun> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT startDate, endDate, isRunning, kind FROM TavrinRun", -1, &s, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            out.push_back({ sqlite3_column_double(s, 0), sqlite3_column_double(s, 1),
                sqlite3_column_int(s, 2) != 0, QString::fromUtf8(kind ? kind : "") });
        }
    }
    sqlite3_finalize(s);
    if (tasks
        && sqlite3_prepare_v2(db, "SELECT count(*) FROM TavrinTask", -1, &s, nullptr)
            == SQLITE_OK) {
        if (sqlite3_step(s) == SQLITE_ROW)
            *tasks = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

TEST(SessionEndToEnd, AOneMinuteWorkSessionStartedByDoubleClickEndsWithThePanel)
{
    if (!VirtualScreen::available())
        GTEST_SKIP() << "needs Xvfb, xwd and xwininfo";
    VirtualScreen server;
    const QByteArray display = server.display();
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
    XInput input(display);
    if (!input.isValid())
        GTEST_SKIP() << "no XTEST on " << display.constData();

    VelmoraHome home;
    {
        UserDefaults defaults(home.settingsFile());
        TavrinSet set;
        set.session->workDuration = 60;
        Settings::setTavrinSet(set, defaults);
        ASSERT_TRUE(defaults.flush());
    }

    QProcess velmora;
    ASSERT_TRUE(startOnDisplay(home, velmora, display));
    auto finish = [&] {
        endProgram(velmora);
        input.close();
        server.stop();
    };

    // The main window: named Velmora, of the program's class (not its 1x1 helper windows).
    unsigned long mainWindow = 0;
    const bool shown = waitUntil([&] {
        mainWindow = programWindow(display, QStringLiteral("Velmora"));
        return mainWindow != 0;
    });
    if (!shown) {
        finish();
        FAIL() << "the main window did not show";
    }
    QThread::msleep(500);
    // Shown is not yet drawn: a loaded machine or an instrumented build draws later.
    const QString dumps = home.path(QStringLiteral("screen.xwd"));
    QImage first;
    std::optional<QPoint> circle;
    waitUntil(
        [&] {
            first = screenshot(display, dumps);
            circle = first.isNull() ? std::nullopt : workCircleCentre(first);
            return circle.has_value();
        },
        15000);
    ASSERT_FALSE(first.isNull());
    const QString artefacts = artefactsFolder();
    first.save(artefacts + QStringLiteral("/session-launch.png"));

    // Add a task: the window takes the keyboard, then Ctrl+N.
    if (!circle) {
        first.save(home.path(QStringLiteral("launch.png")));
        finish();
        FAIL() << "no work circle on screen";
    }
    input.focus(mainWindow);
    input.moveTo(circle->x(), circle->y());
    QThread::msleep(300);
    input.controlKey('n');
    const QString store = home.dataFolder() + QStringLiteral("/Velmora.sqlite");
    int tasks = 0;
    const bool added = waitUntil(
        [&] {
            storedRuns(store, &tasks);
            return tasks == 1;
        },
        10000);
    if (!added) {
        finish();
        FAIL() << "no task was added";
    }
    // The name field opens after half a second; the double click must not land in it.
    QThread::msleep(800);

    // Start: a double click on the work circle, found again (the list changed).
    const QImage beforeStart = screenshot(display, dumps);
    beforeStart.save(artefacts + QStringLiteral("/session-task-added.png"));
    const std::optional<QPoint> again = workCircleCentre(beforeStart);
    ASSERT_TRUE(again);
    input.doubleClick(again->x(), again->y());
    const bool started = waitUntil([&] { return !storedRuns(store, nullptr).empty(); }, 10000);
    if (!started) {
        finish();
        FAIL() << "no run was recorded after the double click at " << again->x() << ","
               << again->y();
    }

    // The end: one closed work run of about a minute, and the panel.
    bool ended = waitUntil(
        [&] {
            const auto runs = storedRuns(store, nullptr);
            return runs.size() == 1 && !runs.front().running
                && runs.front().end - runs.front().start > 50;
        },
        75000);
    QImage last;
    const bool panel
        = ended && waitUntil([&] { return panelShown(display, mainWindow, dumps, &last); }, 10000);
    EXPECT_TRUE(last.save(artefacts + QStringLiteral("/session-ended.png")));

    // Quit while the panel is up: the panel blocks nothing, the program ends as usual.
    bool quitByKey = false;
    if (panel) {
        input.focus(mainWindow);
        QThread::msleep(300);
        input.controlKey('q');
        quitByKey = velmora.waitForFinished(10000);
    }
    const int exitCode = velmora.exitCode();
    finish();

    ASSERT_TRUE(ended) << "the session did not end within 75 s";
    const auto runs = storedRuns(store, nullptr);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().kind, QStringLiteral("work"));
    EXPECT_FALSE(runs.front().running);
    // The tick that reaches zero ends it, not the one after (that one ends at 61 s); a loaded
    // machine may deliver the last tick a little late, never early.
    const double length = runs.front().end - runs.front().start;
    EXPECT_GE(length, 59.5);
    EXPECT_LT(length, 60.95);
    // The session-ended panel: a painted window of its own beside the main window.
    EXPECT_TRUE(panel) << "no session-ended panel on screen";
    EXPECT_TRUE(quitByKey) << "Ctrl+Q did not quit while the panel was up";
    EXPECT_EQ(exitCode, 0);
    UserDefaults settings(home.settingsFile());
    EXPECT_EQ(Settings::tavrinSet(settings)->sessionsCompleted, 1) << "written at the quit";
}
