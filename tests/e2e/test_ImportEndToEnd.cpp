// The import command of the real program on a real X server (Xvfb), driven by the keyboard: a
// large tasks file is chosen in the file panel (Ctrl+I), the import panel shows a progress bar
// that moves while the import runs (photographed half-way into artefacts/import-progress.png),
// and Cancel (Return: the panel's default button while it runs) leaves the store file with
// exactly the tasks and runs it had. Then a small file is imported, and the store file holds it
// as soon as the panel says it is complete (artefacts/import-complete.png), long before an
// autosave would have written it. The folders the file panel remembers are the user's alone.
#include "ProgramOnScreen.h"

#include "StoredRuns.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include "ModelBuilders.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

constexpr Date start = 1'700'000'000.0;

// A tasks file of `runs` runs in `tasks` tasks, a minute apart from `from` on.
void writeTasksFile(const QString& path, int tasks, int runs, Date from)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Tasks>");
    int n = 0;
    for (int t = 0; t < tasks; ++t) {
        QByteArray task = "<task><value name=\"name\" type=\"700\">Imported "
            + QByteArray::number(t) + "</value><sessions>";
        for (int r = 0; r < runs / tasks; ++r, ++n) {
            const qint64 s = qint64(from) + n * 60;
            task += "<run><value name=\"startDate\" type=\"900\">"
                + QDateTime::fromSecsSinceEpoch(s, Qt::UTC)
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
                      .toLatin1()
                + "</value><value name=\"endDate\" type=\"900\">"
                + QDateTime::fromSecsSinceEpoch(s + 30, Qt::UTC)
                      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))
                      .toLatin1()
                + "</value><value name=\"kind\" type=\"700\">work</value>"
                  "<value name=\"runDescription\" type=\"700\">Imported session</value>"
                  "<value name=\"isRunning\" type=\"800\">0</value></run>";
        }
        task += "</sessions></task>";
        file.write(task);
    }
    file.write("</Tasks>");
}

// Everything the store file holds of tasks and runs, one line per row.
QStringList storeRows(const QString& path)
{
    QStringList rows = storedTaskNames(path);
    for (const StoredRun& r : storedRuns(path))
        rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(r.id)
                    .arg(r.startDate, 0, 'f', 3)
                    .arg(r.endDate, 0, 'f', 3)
                    .arg(r.isRunning)
                    .arg(r.kind, r.runDescription);
    return rows;
}

// Types `text` (ASCII) as a person would, with Shift where the character needs it.
void typeText(XInput& input, const QString& text)
{
    static const QString shifted = QStringLiteral("_~!@#$%^&*()+{}|:\"<>?");
    for (const QChar c : text) {
        if (c.isUpper() || shifted.contains(c))
            input.key(c.unicode(), { 0xffe1 /* Shift_L */ });
        else
            input.key(c.unicode());
    }
}

// How far the progress bar of a picture of the panel is filled, from 0 to 1: the longest
// horizontal run of a block of the highlight colour (the icon's blue is too short to count, a
// button's frame too thin), against it
// and the light (empty) part of the bar after it. -1 without a bar.
double barFill(const QImage& panel)
{
    auto highlighted = [](QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 20; };
    int bestRow = -1, bestStart = 0, bestLength = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width();) {
            if (!highlighted(panel.pixel(x, y))) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < panel.width() && highlighted(panel.pixel(x, y)))
                ++x;
            // A filled bar is a block, not a line (a default button's frame is one).
            const int mid = (from + x) / 2;
            const bool block = y >= 3 && y + 3 < panel.height()
                && highlighted(panel.pixel(mid, y - 3)) && highlighted(panel.pixel(mid, y + 3));
            if (block && x - from > bestLength) {
                bestLength = x - from;
                bestStart = from;
                bestRow = y;
            }
        }
    }
    if (bestRow < 0 || bestLength < 20)
        return -1;
    int empty = 0;
    for (int x = bestStart + bestLength; x < panel.width() && qGray(panel.pixel(x, bestRow)) > 200;
         ++x)
        ++empty;
    return double(bestLength) / double(bestLength + empty);
}

// A window on screen besides `known`, painted; 0 when there is none.
unsigned long newWindow(const QByteArray& display, const std::vector<unsigned long>& known)
{
    for (const ShownWindow& w : viewableWindows(display)) {
        if (std::find(known.begin(), known.end(), w.id) == known.end())
            return w.id;
    }
    return 0;
}

class ImportEndToEnd : public ProgramOnScreen {
protected:
    // Chooses `path` in the file panel of the import command; the panel's window, or 0.
    unsigned long importThroughThePanel(const QString& path)
    {
        input->focus(mainWindow);
        input->controlKey('i');
        unsigned long chooser = 0;
        if (!waitUntil([&] { return (chooser = newWindow(display, { mainWindow })) != 0; }))
            return 0;
        QThread::msleep(500);
        input->focus(chooser);
        typeText(*input, path);
        QThread::msleep(300);
        // The first Return may only close the completion list under the name.
        for (int i = 0; i < 3 && windowShown(display, chooser); ++i) {
            input->key(XInput::returnKey);
            waitUntil([&] { return !windowShown(display, chooser); }, 1500);
        }
        unsigned long panel = 0;
        waitUntil([&] { return (panel = newWindow(display, { mainWindow, chooser })) != 0; });
        return panel;
    }
};

} // namespace

TEST_F(ImportEndToEnd, ProgressHalfWayCancelAndASavedImport)
{
    // The store the user has: one task with two sessions.
    {
        QDir().mkpath(home.dataFolder());
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
        ObjectContext& context = container.viewContext();
        auto kept = makeTask(context, QStringLiteral("Kept"), 0);
        makeRun(context, kept, start - 7200, start - 3600, QStringLiteral("work"),
            QStringLiteral("Writing"));
        makeRun(context, kept, start - 3000, start - 2400, QStringLiteral("break"), QString());
        ASSERT_TRUE(context.save().ok);
    }
    const QStringList before = storeRows(store());
    ASSERT_EQ(before.size(), 3);

    const QString big = home.path(QStringLiteral("big.xml"));
    writeTasksFile(big, 40, 160000, start);
    const QString small = home.path(QStringLiteral("small.xml"));
    writeTasksFile(small, 2, 4, start + 1e7);

    ASSERT_NO_FATAL_FAILURE(startProgram({}, 500));

    // The large file: its panel shows the bar moving; photographed half-way.
    const unsigned long panel = importThroughThePanel(big);
    ASSERT_NE(panel, 0u) << "no import panel";
    QImage halfWay;
    double fill = -1;
    std::vector<double> fills;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && windowShown(display, panel)) {
        const QImage picture = windowPicture(display, panel, dump());
        if (!picture.isNull()) {
            fill = barFill(picture);
            fills.push_back(fill);
            if (fill >= 0.3 && fill <= 0.7) {
                halfWay = picture;
                break;
            }
        }
        QThread::msleep(100);
    }
    ASSERT_FALSE(halfWay.isNull()) << "the bar was never seen half-way; last fill " << fill
                                   << " after " << fills.size() << " looks";
    QImage screen = screenshot(display, dump());
    {
        QPainter painter(&screen);
        for (const ShownWindow& w : viewableWindows(display))
            if (w.id == panel)
                painter.drawImage(w.frame.topLeft(), halfWay);
    }
    EXPECT_TRUE(screen.save(artefactsFolder() + QStringLiteral("/import-progress.png")));
    // It moved while the windows were drawn: never fuller at an earlier look.
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));

    // Cancel, from the keyboard: the panel goes and the store is as it was.
    input->focus(panel);
    input->key(XInput::returnKey);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(display, panel); }, 10000))
        << "the panel stayed after Cancel";
    QThread::msleep(500);
    EXPECT_EQ(storeRows(store()), before);

    // The small file: complete, and in the store file at once.
    QElapsedTimer saved;
    saved.start();
    const unsigned long second = importThroughThePanel(small);
    ASSERT_NE(second, 0u) << "no import panel for the small file";
    ASSERT_TRUE(waitUntil([&] { return storedTaskNames(store()).size() == 3; }, 10000))
        << "the import did not reach the store file";
    EXPECT_LT(saved.elapsed(), 30000) << "written by the import, not by an autosave";
    EXPECT_EQ(storedRuns(store()).size(), 2u + 4u);
    QThread::msleep(300);
    QImage complete;
    ASSERT_TRUE(
        waitUntil([&] { return !(complete = windowPicture(display, second, dump())).isNull(); }));
    screen = screenshot(display, dump());
    {
        QPainter painter(&screen);
        for (const ShownWindow& w : viewableWindows(display))
            if (w.id == second)
                painter.drawImage(w.frame.topLeft(), complete);
    }
    EXPECT_TRUE(screen.save(artefactsFolder() + QStringLiteral("/import-complete.png")));
    EXPECT_LT(barFill(complete), 0) << "no bar once it is complete";

    // OK closes it; the program quits cleanly and the store keeps the import.
    input->focus(second);
    input->key(XInput::returnKey);
    EXPECT_TRUE(waitUntil([&] { return !windowShown(display, second); }, 5000));
    ::kill(pid_t(velmora.processId()), SIGTERM);
    ASSERT_TRUE(velmora.waitForFinished(15000));
    EXPECT_EQ(velmora.exitCode(), 0);
    EXPECT_EQ(storedTaskNames(store()),
        (QStringList {
            QStringLiteral("Kept"), QStringLiteral("Imported 0"), QStringLiteral("Imported 1") }));
    // The file panel's remembered folders, kept by Qt in the config folder, are the user's alone.
    const QString remembered = home.path(QStringLiteral("config/QtProject.conf"));
    ASSERT_TRUE(QFileInfo::exists(remembered));
    EXPECT_EQ(QFileInfo(remembered).permissions() & 0x0777,
        QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "the places the user visited, readable by others";
}
