#pragma once

// The fixture of the end-to-end tests that drive the real program on an X server of their
// own: the server and its input, the program's home, and the steps many of them share (the
// program started and its main window found, a documents folder of the test's own, the log of
// a task opened from its row).
#include "ModelBuilders.h"
#include "PictureMatch.h"
#include "XDisplay.h"

#include "platform/PersistentContainer.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

class ProgramOnScreen : public ::testing::Test {
protected:
    explicit ProgramOnScreen(QString screenSize = QStringLiteral("800x700x24"))
        : m_screenSize(std::move(screenSize))
    {
    }

    // The server and its input; the test is skipped without Xvfb or XTEST. A fixture's own
    // SetUp calls this first and goes on only while ready().
    void SetUp() override
    {
        if (!VirtualScreen::available())
            GTEST_SKIP() << "needs Xvfb, xwd and xwininfo";
        server = std::make_unique<VirtualScreen>(m_screenSize);
        display = server->display();
        ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";
        input = std::make_unique<XInput>(display);
        if (!input->isValid())
            GTEST_SKIP() << "no XTEST on " << display.constData();
    }
    void TearDown() override { finish(); }
    static bool ready() { return !IsSkipped() && !HasFatalFailure(); }

    // Ends the program, then lets go of the server (input first: Xlib ends the process when
    // its server goes).
    void finish()
    {
        endProgram(velmora);
        if (input)
            input->close();
        if (server)
            server->stop();
    }

    // Starts the program with `extra` in its environment, waits for its main window, then
    // gives it `settleMs` to draw.
    void startProgram(const QProcessEnvironment& extra = {}, int settleMs = 800)
    {
        ASSERT_TRUE(startOnDisplay(home, velmora, display, extra));
        ASSERT_TRUE(waitUntil([&] {
            mainWindow = programWindow(display, QStringLiteral("Velmora"));
            return mainWindow != 0;
        })) << "the main window did not show";
        QThread::msleep(settleMs);
    }

    QString store() const { return home.dataFolder() + QStringLiteral("/Velmora.sqlite"); }
    QString dump() const { return home.path(QStringLiteral("screen.xwd")); }
    QString documents() const { return home.path(QStringLiteral("documents")); }

    // The file panels open in documents(), and nothing reaches the real home folder: `extra`
    // receives the home folder the program is to be started with.
    void useOwnDocuments(QProcessEnvironment* extra = nullptr)
    {
        QDir().mkpath(documents());
        QDir().mkpath(home.path(QStringLiteral("home")));
        QFile dirs(home.path(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents().toUtf8() + "\"\n");
        dirs.close();
        if (extra)
            extra->insert(QStringLiteral("HOME"), home.path(QStringLiteral("home")));
    }

    // The store as the log tests find it: the task "Report", first in the list, that worked
    // from 9:00 yesterday for an hour and a half, rested from 11:00 for a quarter of an hour
    // and worked half an hour today (an hour ago at the latest), the three sessions described
    // as given. `taskURI`, when given, receives the task's URI.
    void writeReportStore(const QString& yesterdaysWork, const QString& yesterdaysBreak,
        const QString& todaysWork, QString* taskURI = nullptr)
    {
        const Date now = Dates::fromDateTime(QDateTime::currentDateTimeUtc());
        const Date today = Calendar::current().startOfDay(now);
        const Date yesterday = Calendar::current().startOfDay(today - 3600);
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
        ObjectContext& context = container.viewContext();
        auto task = makeTask(context, QStringLiteral("Report"), 1);
        auto add = [&](Date start, double minutes, const QString& kind, const QString& text) {
            makeRun(context, task, start, start + minutes * 60, kind, text);
        };
        add(yesterday + 9 * 3600, 90, QStringLiteral("work"), yesterdaysWork);
        add(yesterday + 11 * 3600, 15, QStringLiteral("break"), yesterdaysBreak);
        add(std::min(today + 60, now - 3600), 30, QStringLiteral("work"), todaysWork);
        ASSERT_TRUE(context.save().ok);
        if (taskURI)
            *taskURI = task->uri();
    }

    // Clicks the log button of the main window's task row, found by its picture, and waits for
    // the log titled `title`; `log` receives its window.
    void openTaskLog(const QString& title, unsigned long* log)
    {
        const QRect mainFrame = windowFrame(display, mainWindow);
        const QImage before = windowPicture(display, mainWindow, dump());
        ASSERT_FALSE(before.isNull());
        const QImage picture(qEnvironmentVariable("VELMORA_SOURCE_DIR")
            + QStringLiteral("/resources/images/TaskLog.png"));
        ASSERT_FALSE(picture.isNull());
        // Drawn at 16 pixels in the row, which sits in the list, right of the circles.
        const QImage icon = picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect list(
            before.width() / 3, 0, before.width() - before.width() / 3, before.height());
        const QPoint button = mainFrame.topLeft() + bestIconMatch(before, list, icon)
            + QPoint(icon.width() / 2, icon.height() / 2);
        input->click(button.x(), button.y());
        if (!waitUntil([&] {
                *log = programWindow(display, title);
                return *log != 0;
            })) {
            before.save(artefactsFolder() + QStringLiteral("/e2e-task-log-before.png"));
            FAIL() << "no log opened after a click at " << button.x() << "," << button.y();
        }
    }

    // A painted window on screen other than the main window and `others`, with its picture in
    // `picture`; none when there is none after `ms`.
    std::optional<ShownWindow> waitForOtherWindow(
        QImage* picture, const std::vector<unsigned long>& others = {}, int ms = 15000)
    {
        std::optional<ShownWindow> found;
        waitUntil(
            [&] {
                found = otherWindow(display, known(others), dump(), picture);
                return found.has_value();
            },
            ms);
        return found;
    }
    // Whether every window but the main window and `others` went within `ms`.
    bool waitForNoOtherWindow(const std::vector<unsigned long>& others = {}, int ms = 15000)
    {
        return waitUntil([&] { return !otherWindow(display, known(others), dump(), nullptr); }, ms);
    }

    VelmoraHome home;
    std::unique_ptr<VirtualScreen> server;
    QByteArray display;
    std::unique_ptr<XInput> input;
    QProcess velmora;
    unsigned long mainWindow = 0;

private:
    std::vector<unsigned long> known(const std::vector<unsigned long>& others) const
    {
        std::vector<unsigned long> all { mainWindow };
        all.insert(all.end(), others.begin(), others.end());
        return all;
    }

    QString m_screenSize;
};
