// A new user with the keyboard alone, on a real X server with real key presses: a task is
// added and named, the session settings are opened and the work length set to one minute,
// a session is started and stopped, started again from the Session menu, paused and resumed,
// and runs to its end. The store then holds the one work run of that session, the settings
// hold the new length and the task its name. What the person sees is kept in the build's
// artefacts folder: the Session menu, the settings window and the paused circle.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"

#include "platform/UserDefaults.h"
#include "store/Settings.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

bool hasRunningRun(const QString& store)
{
    for (const StoredRun& run : storedRuns(store)) {
        if (run.isRunning)
            return true;
    }
    return false;
}

// A window of the program other than the main one, painted; null frame when there is none.
ShownWindow otherWindow(
    const QByteArray& display, unsigned long mainWindow, QImage* screen, const QString& dump)
{
    ShownWindow found;
    if (!waitUntil([&] { return panelShown(display, mainWindow, dump, screen, &found); }, 10000))
        return {};
    return found;
}

class KeyboardOnly : public ProgramOnScreen { };

} // namespace

TEST_F(KeyboardOnly, ANewUserTracksAOneMinuteSessionWithoutTheMouse)
{
    const QString artefacts = artefactsFolder();
    // Each key in its own turn of the program's loop.
    auto press = [this](unsigned long keysym, std::initializer_list<unsigned long> modifiers = {}) {
        input->key(keysym, modifiers);
        QThread::msleep(150);
    };
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({}, 500));
        input->focus(mainWindow);
        QThread::msleep(200);

        // A task, named as its name field opens.
        press('n', { XInput::controlL });
        ASSERT_TRUE(waitUntil([&] { return storedTaskNames(store()).size() == 1; }, 10000))
            << "no task was added";
        QThread::msleep(900);
        input->type(QStringLiteral("report"));
        press(XInput::returnKey);

        // The session settings: the keyboard starts at the work length; Home picks one minute
        // and Return is the panel's OK.
        press('s', { XInput::controlL, XInput::shiftL });
        QImage screen;
        const ShownWindow settings = otherWindow(display, mainWindow, &screen, dump());
        ASSERT_NE(settings.id, 0u) << "no session settings window";
        EXPECT_TRUE(screen.save(artefacts + QStringLiteral("/keyboard-settings-window.png")));
        input->focus(settings.id);
        QThread::msleep(200);
        press(XInput::home);
        press(XInput::returnKey);
        ASSERT_TRUE(waitUntil([&] { return !windowShown(display, settings.id); }))
            << "the settings window stayed";
        input->focus(mainWindow);
        QThread::msleep(200);

        // Start and stop: the run opens, then it is closed (too short to keep).
        press(XInput::returnKey, { XInput::controlL });
        ASSERT_TRUE(waitUntil([&] { return hasRunningRun(store()); }, 10000)) << "no run started";
        QThread::msleep(2000);
        press('.', { XInput::controlL });
        ASSERT_TRUE(waitUntil([&] { return !hasRunningRun(store()); }, 10000))
            << "the run was not stopped";

        // Start again from the Session menu (Alt+S opens it on its first item).
        const size_t windowsBefore = viewableWindows(display).size();
        press('s', { XInput::altL });
        ASSERT_TRUE(waitUntil([&] { return viewableWindows(display).size() > windowsBefore; }))
            << "the Session menu did not open";
        QThread::msleep(300);
        EXPECT_TRUE(composedScreenshot(display, mainWindow, dump())
                        .save(artefacts + QStringLiteral("/keyboard-session-menu.png")));
        press(XInput::returnKey);
        ASSERT_TRUE(waitUntil([&] { return hasRunningRun(store()); }, 10000))
            << "the Session menu's first item did not start a session";
        QElapsedTimer wall;
        wall.start();

        // Pause and resume with the same key.
        QThread::msleep(3000);
        press(XInput::returnKey, { XInput::controlL });
        QThread::msleep(2500);
        EXPECT_TRUE(composedScreenshot(display, mainWindow, dump())
                        .save(artefacts + QStringLiteral("/keyboard-paused.png")));
        QThread::msleep(1500);
        press(XInput::returnKey, { XInput::controlL });

        // The session runs to its end: one minute of work, the pause not counted.
        const bool ended = waitUntil(
            [&] {
                const auto runs = storedRuns(store());
                return !runs.empty() && !hasRunningRun(store())
                    && runs.back().endDate - runs.back().startDate > 45;
            },
            90000);
        ASSERT_TRUE(ended) << "the session did not end";
        EXPECT_GE(wall.elapsed(), 62000) << "the pause did not hold the countdown";
        EXPECT_EQ(terminateProgram(velmora), 0);
    }

    const auto runs = storedRuns(store());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().kind, QStringLiteral("work"));
    EXPECT_FALSE(runs.front().isRunning);
    EXPECT_GT(runs.front().endDate - runs.front().startDate, 45);
    EXPECT_LE(runs.front().endDate - runs.front().startDate, 62);
    EXPECT_EQ(storedTaskNames(store()), QStringList { QStringLiteral("report") });
    UserDefaults left(home.settingsFile());
    EXPECT_EQ(Settings::tavrinSet(left)->session->workDuration, 60);
}
