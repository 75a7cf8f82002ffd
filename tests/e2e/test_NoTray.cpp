// The real program on an X server with no tray: closing its main window (Ctrl+W) leaves an
// alert that says it goes on and how its window comes back, and starting it again does bring
// the window back. The alert is kept as artefacts/no-tray-closed.png.
#include "ProgramOnScreen.h"

#include <QJsonArray>

#include <gtest/gtest.h>

class NoTray : public ProgramOnScreen { };

TEST_F(NoTray, ClosingTheWindowSaysWhereTheProgramWentAndASecondStartBringsItBack)
{
    ASSERT_NO_FATAL_FAILURE(startProgram({}, 500));
    input->focus(mainWindow);
    QThread::msleep(200);

    input->controlKey('w');
    ASSERT_TRUE(waitUntil([&] { return !windowShown(display, mainWindow); }))
        << "the main window stayed";
    QImage screen;
    ShownWindow alert;
    ASSERT_TRUE(
        waitUntil([&] { return panelShown(display, mainWindow, dump(), &screen, &alert); }, 10000))
        << "nothing said where the program went";
    EXPECT_TRUE(screen.save(artefactsFolder() + QStringLiteral("/no-tray-closed.png")));
    input->focus(alert.id);
    QThread::msleep(200);
    input->key(XInput::escape);
    ASSERT_TRUE(waitUntil([&] { return !windowShown(display, alert.id); }))
        << "Escape left the alert";
    QThread::msleep(300);
    EXPECT_EQ(velmora.state(), QProcess::Running) << "Keep Running keeps it running";

    // As the alert says: starting it again brings the window back.
    QProcess second;
    ASSERT_TRUE(startOnDisplay(home, second, display));
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    // A closed window comes back as a new window of the server: found by its name again.
    EXPECT_TRUE(waitUntil(
        [&] {
            const unsigned long back = programWindow(display, QStringLiteral("Velmora"));
            return back != 0 && windowShown(display, back);
        },
        10000))
        << "the second start did not bring the window back";

    EXPECT_EQ(terminateProgram(velmora), 0);
    const QJsonArray alerts = home.readJson(home.stateReport())[QStringLiteral("alerts")].toArray();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].toString().startsWith(QStringLiteral("Velmora is still running")));
}
