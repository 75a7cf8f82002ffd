// Today's dial from the main window of the real program on a real X server (Xvfb): a store
// with a task that worked and rested today and another task's session, the task remembered as
// the active one; the header's dial control is found on screen by its picture and clicked,
// the dial opens in a popover beside it showing the day's sessions, Return closes it, and the
// program quits with the store and the settings as they were. The screen with the dial is kept
// as artefacts/e2e-today-dial.png.
#include "ProgramOnScreen.h"
#include "TodayDialScreen.h"

#include "platform/UserDefaults.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class TodayDialEndToEnd : public ProgramOnScreen {
protected:
    // Tall enough for the dial under the control.
    TodayDialEndToEnd()
        : ProgramOnScreen(QStringLiteral("900x1100x24"))
    {
    }
};

TEST_F(TodayDialEndToEnd, TheHeadersControlOpensTodaysDialAndReturnClosesIt)
{
    // Today so far: two hours of work with a break between, and an hour of another task.
    const Date now = Dates::fromDateTime(QDateTime::currentDateTimeUtc());
    const Date dayStart = Calendar::current().startOfDay(now);
    const double past = now - dayStart;
    QString taskURI;
    {
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
        ObjectContext& context = container.viewContext();
        auto task = makeTask(context, QStringLiteral("Report"), 1);
        auto other = makeTask(context, QStringLiteral("Email"));
        auto add = [&](const std::shared_ptr<TavrinTask>& on, double from, double to,
                       const QString& kind) {
            makeRun(context, on, dayStart + past * from, dayStart + past * to, kind);
        };
        add(task, 0.10, 0.40, QStringLiteral("work"));
        add(task, 0.41, 0.45, QStringLiteral("break"));
        add(task, 0.46, 0.70, QStringLiteral("work"));
        add(other, 0.75, 0.90, QStringLiteral("work"));
        ASSERT_TRUE(context.save().ok);
        taskURI = task->uri();
    }
    {
        UserDefaults defaults(home.settingsFile());
        defaults.setString(QStringLiteral("lastActiveTaskID"), taskURI);
        ASSERT_TRUE(defaults.flush());
    }

    ASSERT_NO_FATAL_FAILURE(startProgram());
    const size_t windowsBefore = viewableWindows(display).size();
    QImage screen;
    QPoint target;
    const auto opened = openTodaysDial(display, *input, mainWindow, dump(), &screen, &target);
    // The popover may be on screen before its dial is drawn.
    if (opened)
        waitUntil(
            [&] {
                if (workPixels(screen, *opened) > 200)
                    return true;
                screen = composedScreenshot(display, mainWindow, dump());
                return false;
            },
            15000);
    if (!screen.isNull())
        screen.save(artefactsFolder() + QStringLiteral("/e2e-today-dial.png"));
    if (!opened)
        FAIL() << "no dial opened after a click at " << target.x() << "," << target.y();
    const QRect popover = *opened;
    EXPECT_GT(workPixels(screen, popover), 200) << "the day's work sessions on the dial";
    EXPECT_GT(popover.top(), target.y()) << "under the control";

    // Return closes it.
    input->key(XInput::returnKey);
    const bool closed
        = waitUntil([&] { return viewableWindows(display).size() <= windowsBefore; }, 10000);
    EXPECT_TRUE(closed) << "Return did not close the dial";

    finish();
    EXPECT_EQ(storedCount(store(), "SELECT count(*) FROM TavrinTask"), 2);
    const auto runs = storedRunsByStart(store());
    EXPECT_EQ(runs.size(), 4u) << "looking at the day changes no session";
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                  [](const StoredRun& run) { return run.kind == QStringLiteral("break"); }),
        1);
    UserDefaults left(home.settingsFile());
    EXPECT_EQ(left.stringForKey(QStringLiteral("lastActiveTaskID")), taskURI);
}

} // namespace
