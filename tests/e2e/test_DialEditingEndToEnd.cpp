// Editing on today's dial in the real program on a real X server (Xvfb), opened from the main
// window's control: a session added from the context menu of the empty ring, its end handle
// dragged, the drag undone, the session deleted with the Delete key and the delete undone, a
// break added and deleted from the menus, each step saved with Ctrl+S and read back from the
// store file; and the embedded session editor's "Zoom mode" item and Alt+double-click
// switching its span row, which moves no session. The screens are kept as artefacts
// (e2e-dial-*.png).
#include "ProgramOnScreen.h"
#include "TodayDialScreen.h"

#include "platform/UserDefaults.h"

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// The radius of the middle of the dial's ring, where a pointer meets the empty ring or a slice.
constexpr double ringMiddle = 150;
// Where the handles are grabbed: a little inside the outer circle they sit on.
constexpr double handleGrip = dialOuterRadius - 3;

// Pixels of `area` that differ between `a` and `b`.
int differingPixels(const QImage& a, const QImage& b, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Pixels of `area` in the white fill of a shown handle (nothing else near the ring is as white).
int handleFillPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += image.pixel(x, y) == qRgb(255, 255, 255);
    return n;
}

// Whether `c` is the yellow of a handle under the pointer.
bool isHandleYellow(const QColor& c)
{
    return c.red() > 220 && std::abs(c.green() - 204) < 40 && c.blue() < 80;
}

class DialEditingEndToEnd : public ProgramOnScreen {
protected:
    DialEditingEndToEnd()
        : ProgramOnScreen(QStringLiteral("900x1100x24"))
    {
    }
    void SetUp() override
    {
        now = Dates::fromDateTime(QDateTime::currentDateTimeUtc());
        dayStart = Calendar::current().startOfDay(now);
        past = now - dayStart;
        // The new session needs 25 minutes free on both sides of the pointed moment.
        if (past < 7200)
            GTEST_SKIP() << "today's dial has less than two hours of past to edit";
        ProgramOnScreen::SetUp();
        if (!ready())
            return;

        // Today: one work session of the active task early in the day, then nothing until now.
        {
            PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
            ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
            ObjectContext& context = container.viewContext();
            auto task = makeTask(context, QStringLiteral("Report"), 1, QStringLiteral("Drafting"));
            makeRun(context, task, dayStart + past * 0.10, dayStart + past * 0.30);
            ASSERT_TRUE(context.save().ok);
            taskURI = task->uri();
        }
        {
            UserDefaults defaults(home.settingsFile());
            defaults.setString(QStringLiteral("lastActiveTaskID"), taskURI);
            ASSERT_TRUE(defaults.flush());
        }
        first = storedRunsByStart(store()).at(0);

        ASSERT_NO_FATAL_FAILURE(startProgram());
        windowsBefore = viewableWindows(display).size();
        QImage screen;
        const auto opened = openTodaysDial(*input, screen);
        ASSERT_TRUE(opened) << "no dial opened";
        popover = *opened;
        // The popover may be on screen before its dial is drawn.
        std::optional<QPointF> found;
        waitUntil(
            [&] {
                found = dialCentre(screen, popover);
                if (!found)
                    screen = composedScreenshot(display, mainWindow, dump());
                return found.has_value();
            },
            15000);
        if (!found)
            screen.save(artefactsFolder() + QStringLiteral("/e2e-dial-not-found.png"));
        ASSERT_TRUE(found) << "no dial in the popover";
        centre = *found;
    }
    std::optional<QRect> openTodaysDial(XInput& in, QImage& screen)
    {
        return ::openTodaysDial(display, in, mainWindow, dump(), &screen);
    }
    // Ctrl+S, then the store file's sessions once `ready` holds for them (or as they are after
    // thirty seconds). Ctrl+S is pressed again every two seconds meanwhile: an edit the dial
    // finishes at the end of an animation may reach the store only after the first save.
    std::vector<StoredRun> saveAndRead(
        const std::function<bool(const std::vector<StoredRun>&)>& ready)
    {
        QElapsedTimer sinceSave;
        input->controlKey('s');
        sinceSave.start();
        std::vector<StoredRun> runs;
        waitUntil(
            [&] {
                runs = storedRunsByStart(store());
                if (ready(runs))
                    return true;
                if (sinceSave.elapsed() > 2000) {
                    input->controlKey('s');
                    sinceSave.restart();
                }
                return false;
            },
            30000);
        return runs;
    }
    // Whether the screen comes to satisfy `shows` within `ms`.
    bool screenShows(const std::function<bool(const QImage&)>& shows, int ms = 15000)
    {
        return waitUntil(
            [&] { return shows(composedScreenshot(display, mainWindow, dump())); }, ms);
    }
    // The pointer from `from` to `to` in `steps` moves, each its own event.
    void moveAlong(QPoint from, QPoint to, int steps)
    {
        for (int i = 1; i <= steps; ++i) {
            const QPoint at = from + (to - from) * i / steps;
            input->moveTo(at.x(), at.y());
            QThread::msleep(20);
        }
    }
    double degrees(double at) const { return dialDegrees(at, dayStart); }
    // The screen as a person sees it, kept as artefacts/<name>.png.
    QImage look(const QString& name)
    {
        const QImage screen = composedScreenshot(display, mainWindow, dump());
        screen.save(artefactsFolder() + QStringLiteral("/") + name + QStringLiteral(".png"));
        return screen;
    }
    // A right click at `at`, then a wait for a menu (a new window, small ones included) to
    // show; false when none did.
    bool contextMenuAt(QPoint at)
    {
        const size_t before = viewableWindows(display, 10).size();
        input->rightClick(at.x(), at.y());
        const bool shown
            = waitUntil([&] { return viewableWindows(display, 10).size() > before; }, 5000);
        // Drawn before it is looked at.
        QThread::msleep(300);
        return shown;
    }

    Date now = 0;
    Date dayStart = 0;
    double past = 0;
    QString taskURI;
    StoredRun first;
    size_t windowsBefore = 0;
    QRect popover;
    QPointF centre;
};

TEST_F(DialEditingEndToEnd, AddDragDeleteAndTheirUndoReachTheStore)
{
    // "Add Work Session" from the context menu of the empty ring, well before now.
    const Date pointed = dayStart + past * 0.65;
    const QPoint at = ringPoint(centre, ringMiddle, degrees(pointed));
    ASSERT_TRUE(contextMenuAt(at)) << "no context menu at " << at.x() << "," << at.y();
    look(QStringLiteral("e2e-dial-menu"));
    input->key(XInput::down);
    input->key(XInput::returnKey);
    // The slice pops up and grows to its length before the session is made.
    EXPECT_TRUE(screenShows([&](const QImage& screen) {
        return isWorkColour(screen.pixelColor(at));
    })) << "no new slice on the ring";

    auto added = saveAndRead([](const auto& runs) { return runs.size() == 2; });
    ASSERT_EQ(added.size(), 2u) << "the new session is not in the store";
    EXPECT_DOUBLE_EQ(added[0].startDate, first.startDate);
    const StoredRun made = added[1];
    EXPECT_EQ(made.kind, QStringLiteral("work"));
    EXPECT_EQ(made.runDescription, QStringLiteral("Drafting")) << "the task's description";
    EXPECT_NEAR(made.endDate - made.startDate, 3000, 0.01) << "the default work length, centred";
    // One pixel of the ring is about a minute and a half.
    EXPECT_NEAR((made.startDate + made.endDate) / 2, pointed, 200);
    const QImage withSession = look(QStringLiteral("e2e-dial-added"));
    EXPECT_TRUE(isWorkColour(withSession.pixelColor(
        ringPoint(centre, ringMiddle, degrees((made.startDate + made.endDate) / 2)))))
        << "the new session on the ring";

    // The new session is selected: its end handle is dragged four degrees (16 minutes) back.
    // Its handles show while the pointer is over its body, and only a shown handle is taken: the
    // pointer comes onto the body (it already rests where the menu opened, which sends no move)
    // and the end handle turns yellow under it before the button goes down.
    const double middleDegrees = degrees((made.startDate + made.endDate) / 2);
    const double endDegrees = degrees(made.endDate);
    const QPoint body = ringPoint(centre, ringMiddle, middleDegrees);
    const QPoint grip = ringPoint(centre, handleGrip, endDegrees);
    // Either handle will do (a tooltip may cover one).
    const auto handleShown = [&](const QImage& screen) {
        for (const double handleDegrees : { degrees(made.startDate), endDegrees }) {
            const QPoint handle = ringPoint(centre, dialOuterRadius, handleDegrees);
            if (handleFillPixels(screen, QRect(handle - QPoint(6, 6), QSize(13, 13))) > 15)
                return true;
        }
        return false;
    };
    bool handlesShown = false;
    bool handleTaken = false;
    for (int attempt = 0; attempt < 3 && !handleTaken; ++attempt) {
        moveAlong(ringPoint(centre, ringMiddle - 12, middleDegrees), body, 4);
        handlesShown = screenShows(handleShown);
        if (!handlesShown)
            continue;
        moveAlong(body, grip, 6);
        handleTaken = screenShows(
            [&](const QImage& screen) { return isHandleYellow(screen.pixelColor(grip)); });
    }
    look(QStringLiteral("e2e-dial-handle"));
    ASSERT_TRUE(handlesShown) << "the slice shows no handles under the pointer";
    ASSERT_TRUE(handleTaken) << "the end handle did not turn yellow under the pointer";
    input->drag(grip, ringPoint(centre, handleGrip, endDegrees - 4), 16);
    auto dragged = saveAndRead(
        [&](const auto& runs) { return runs.size() == 2 && runs[1].endDate < made.endDate - 60; });
    ASSERT_EQ(dragged.size(), 2u);
    look(QStringLiteral("e2e-dial-dragged"));
    EXPECT_DOUBLE_EQ(dragged[1].startDate, made.startDate) << "the start handle stayed";
    EXPECT_LT(dragged[1].endDate, made.endDate - 600);
    EXPECT_GT(dragged[1].endDate, made.endDate - 1500);

    // Ctrl+Z puts it back exactly.
    input->controlKey('z');
    auto undone = saveAndRead(
        [&](const auto& runs) { return runs.size() == 2 && runs[1].endDate == made.endDate; });
    ASSERT_EQ(undone.size(), 2u);
    EXPECT_DOUBLE_EQ(undone[1].startDate, made.startDate);
    EXPECT_DOUBLE_EQ(undone[1].endDate, made.endDate) << "the drag's undo";

    // The Delete key deletes the selected session; Ctrl+Z brings it back.
    input->key(XInput::deleteKey);
    // The slice shrinks away before the session goes.
    screenShows([&](const QImage& screen) { return !isWorkColour(screen.pixelColor(body)); });
    auto deleted = saveAndRead([](const auto& runs) { return runs.size() == 1; });
    const QImage withoutSession = look(QStringLiteral("e2e-dial-deleted"));
    ASSERT_EQ(deleted.size(), 1u) << "the Delete key did not delete the session";
    EXPECT_FALSE(isWorkColour(withoutSession.pixelColor(body))) << "its slice is gone";
    EXPECT_DOUBLE_EQ(deleted[0].startDate, first.startDate) << "the other session stays";
    input->controlKey('z');
    auto restored = saveAndRead([](const auto& runs) { return runs.size() == 2; });
    ASSERT_EQ(restored.size(), 2u) << "the delete's undo";
    EXPECT_DOUBLE_EQ(restored[1].startDate, made.startDate);
    EXPECT_DOUBLE_EQ(restored[1].endDate, made.endDate);

    // "Add Break Session" (the menu's second item) near now, then "Delete Session" from the
    // menu of its slice.
    const Date resting = dayStart + past * 0.92;
    const QPoint restAt = ringPoint(centre, ringMiddle, degrees(resting));
    ASSERT_TRUE(contextMenuAt(restAt)) << "no context menu near now";
    input->key(XInput::down);
    input->key(XInput::down);
    input->key(XInput::returnKey);
    auto rested = saveAndRead([](const auto& runs) { return runs.size() == 3; });
    look(QStringLiteral("e2e-dial-break-added"));
    ASSERT_EQ(rested.size(), 3u) << "the break is not in the store";
    EXPECT_EQ(rested[2].kind, QStringLiteral("break"));
    EXPECT_NEAR(rested[2].endDate - rested[2].startDate, 600, 0.01) << "the default break length";
    EXPECT_NEAR((rested[2].startDate + rested[2].endDate) / 2, resting, 200);
    ASSERT_TRUE(contextMenuAt(restAt)) << "no context menu on the break";
    look(QStringLiteral("e2e-dial-delete-menu"));
    input->key(XInput::down);
    input->key(XInput::returnKey);
    auto unrested = saveAndRead([](const auto& runs) { return runs.size() == 2; });
    ASSERT_EQ(unrested.size(), 2u) << "\"Delete Session\" did not delete the break";
    EXPECT_EQ(unrested[1].kind, QStringLiteral("work"));

    // Return closes the dial; the program ends with the store as it was left.
    input->key(XInput::returnKey);
    EXPECT_TRUE(waitUntil([&] { return viewableWindows(display).size() <= windowsBefore; }, 10000))
        << "Return did not close the dial";
    finish();
    const auto left = storedRunsByStart(store());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_DOUBLE_EQ(left[1].startDate, made.startDate);
    EXPECT_DOUBLE_EQ(left[1].endDate, made.endDate);
    UserDefaults settings(home.settingsFile());
    EXPECT_EQ(settings.stringForKey(QStringLiteral("lastActiveTaskID")), taskURI);
}

// The row of the longest run of the slider's blue in `area`; -1 when there is none of 20
// pixels or more.
int sliderBarRow(const QImage& image, const QRect& area)
{
    int bestRow = -1;
    int bestRun = 19;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int run = 0;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            run = c.blue() > 150 && c.blue() - c.red() > 80 ? run + 1 : 0;
            if (run > bestRun) {
                bestRun = run;
                bestRow = y;
            }
        }
    }
    return bestRow;
}

TEST_F(DialEditingEndToEnd, TheSessionEditorsZoomModeItemAndAltDoubleClickSwitchItsSpanRow)
{
    // A click on the session selects it and shows the session editor under the dial.
    const QPoint body
        = ringPoint(centre, ringMiddle, degrees((first.startDate + first.endDate) / 2));
    input->click(body.x(), body.y());
    std::optional<QRect> grown;
    QRect below;
    const auto editorShown = [&](const QImage& screen) {
        grown = popoverFrame(display, mainWindow);
        if (!grown)
            return false;
        below = QRect(grown->left(), int(centre.y()) + 180, grown->width(),
            grown->bottom() - int(centre.y()) - 180);
        return sliderBarRow(screen, below) >= 0;
    };
    screenShows(editorShown);
    QImage plain = look(QStringLiteral("e2e-dial-session-editor"));
    ASSERT_TRUE(editorShown(plain)) << "no session editor under the dial";
    const int bar = sliderBarRow(plain, below);
    // The span row lies under the slider.
    const QRect row(grown->left() + 10, bar + 12, grown->width() - 20, 22);
    const QPoint rowMiddle(grown->center().x(), bar + 23);

    ASSERT_TRUE(contextMenuAt(rowMiddle)) << "no context menu on the span row";
    look(QStringLiteral("e2e-dial-zoom-menu"));
    input->key(XInput::down);
    input->key(XInput::returnKey);
    screenShows([&](const QImage& screen) { return differingPixels(plain, screen, row) > 100; });
    const QImage zoomed = look(QStringLiteral("e2e-dial-zoom-mode"));
    EXPECT_GT(differingPixels(plain, zoomed, row), 100) << "\"Zoom mode\" changed nothing";
    EXPECT_GE(sliderBarRow(zoomed, row), 0) << "the zoom slider's blue";

    // Alt+double-click on the row's label switches back.
    input->doubleClick(grown->left() + 30, rowMiddle.y(), { XInput::altL });
    screenShows([&](const QImage& screen) { return differingPixels(plain, screen, row) < 20; });
    const QImage back = look(QStringLiteral("e2e-dial-zoom-off"));
    EXPECT_LT(differingPixels(plain, back, row), 20) << "Alt+double-click did not switch back";

    input->key(XInput::returnKey);
    waitUntil([&] { return viewableWindows(display).size() <= windowsBefore; }, 10000);
    finish();
    const auto left = storedRunsByStart(store());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_DOUBLE_EQ(left[0].startDate, first.startDate) << "zooming moves no session";
    EXPECT_DOUBLE_EQ(left[0].endDate, first.endDate);
}

} // namespace
