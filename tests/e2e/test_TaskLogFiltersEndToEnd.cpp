// The filters of a task's activity log in the real program on a real X server (Xvfb): the log
// opens from the task row's button; Ctrl+F puts the cursor in its search field, and what is
// typed there narrows the list as it is typed: "coffee" leaves the break alone, without a work
// session. The one listed session is then clicked and deleted with Backspace: the store (saved
// with Ctrl+S) has lost the break and kept both work sessions, so what the filter showed was
// what the keys acted on. Screens kept as artefacts/e2e-task-log-filtered.png.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"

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

class TaskLogFiltersEndToEnd : public ProgramOnScreen {
protected:
    TaskLogFiltersEndToEnd()
        : ProgramOnScreen(QStringLiteral("1100x900x24"))
    {
    }
};

TEST_F(TaskLogFiltersEndToEnd, TheSearchFieldNarrowsTheListTheKeysActOn)
{
    ASSERT_NO_FATAL_FAILURE(writeReportStore(QStringLiteral("Budget figures"),
        QStringLiteral("Coffee break"), QStringLiteral("Report draft")));
    ASSERT_EQ(storedRuns(store()).size(), 3u);

    ASSERT_NO_FATAL_FAILURE(startProgram());
    unsigned long logWindow = 0;
    ASSERT_NO_FATAL_FAILURE(openTaskLog(QStringLiteral("Report Sessions"), &logWindow));
    QRect logFrame;
    QImage shown;
    // Both kinds: a picture taken while the list is still drawing may hold the one only.
    waitUntil([&] {
        logFrame = windowFrame(display, logWindow);
        shown = windowPicture(display, logWindow, dump());
        return !shown.isNull() && firstDotRow(shown, 0, isWorkBlue) >= 0
            && firstDotRow(shown, 0, isBreakPurple) >= 0;
    });
    ASSERT_GE(firstDotRow(shown, 0, isWorkBlue), 0) << "the log shows no work session";
    ASSERT_GE(firstDotRow(shown, 0, isBreakPurple), 0) << "the break is listed at first";
    input->focus(logWindow);
    QThread::msleep(300);

    // Find, then the text: the list narrows to the break as it is typed.
    input->controlKey('f');
    QThread::msleep(300);
    input->type(QStringLiteral("coffee"));
    int breakRow = -1;
    const bool narrowed = waitUntil([&] {
        shown = windowPicture(display, logWindow, dump());
        breakRow = firstDotRow(shown, 0, isBreakPurple);
        return !shown.isNull() && firstDotRow(shown, 0, isWorkBlue) < 0 && breakRow >= 0;
    });
    shown.save(artefactsFolder() + QStringLiteral("/e2e-task-log-filtered.png"));
    if (!narrowed)
        FAIL() << "typing in the search field did not leave the break alone";

    // The listed session, clicked and deleted: the store loses the break only.
    input->click(logFrame.left() + 400, logFrame.top() + breakRow + 3);
    QThread::msleep(300);
    input->key(backspace);
    QThread::msleep(300);
    input->controlKey('s');
    EXPECT_TRUE(waitUntil([&] { return storedRuns(store()).size() == 2; }, 10000))
        << "Backspace deleted no session";

    finish();
    const auto runs = storedRuns(store());
    ASSERT_EQ(runs.size(), 2u);
    for (const StoredRun& run : runs) {
        EXPECT_EQ(run.kind, QStringLiteral("work"));
        EXPECT_NE(run.runDescription, QStringLiteral("Coffee break"));
    }
}

} // namespace
