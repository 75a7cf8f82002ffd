// The real program, started offscreen with temporary XDG folders.
#include "VelmoraProcess.h"

#include "platform/UserDefaults.h"

#include <QFileInfo>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// Reads the settings the program left (a private copy: never the test's own standard store).
struct LeftSettings {
    explicit LeftSettings(const QString& file)
        : defaults(file)
    {
    }
    UserDefaults defaults;
};

// Tests for the file alone, which may appear while the launch is still under way;
// launchAndTerminate therefore waits for the settings as well.
bool storeExists(const VelmoraHome& home)
{
    return QFileInfo::exists(home.dataFolder() + QStringLiteral("/Velmora.sqlite"));
}

// Started, launched (the store is open and the settings written), then ended by SIGTERM.
void launchAndTerminate(const VelmoraHome& home, int* exitCode, QProcess::ExitStatus* status)
{
    // If an assertion below returns early, QProcess's destructor kills a program that is still
    // running, so no process outlives the call.
    QProcess process;
    // A failed ASSERT returns from this helper only, and the calling test carries on; the
    // out-parameters are then left as the caller set them.
    ASSERT_TRUE(home.start(process));
    ASSERT_TRUE(waitUntil([&] {
        // Each look builds a new LeftSettings instead of asking an old one again, and the && order
        // puts that off until the file exists. The file alone is not enough: a test may have
        // written it beforehand with 300, and only the change to 60 shows that this launch got as
        // far as its settings.
        return storeExists(home) && QFileInfo::exists(home.settingsFile())
            && LeftSettings(home.settingsFile())
                   .defaults.doubleForKey(QStringLiteral("minimumRunTime"))
            == 60;
    })) << "the program did not finish launching";
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(15000));
    *exitCode = process.exitCode();
    *status = process.exitStatus();
}

} // namespace

TEST(Launch, FirstLaunchWritesTheDefaultsAndEndsCleanlyOnSigterm)
{
    VelmoraHome home;
    // Starting values that fail the checks below: if the helper gives up before the program ends,
    // -1 and CrashExit remain and cannot pass for a clean exit.
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    launchAndTerminate(home, &exitCode, &status);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exitCode, 0);

    LeftSettings left(home.settingsFile());
    const UserDefaults& d = left.defaults;
    for (const char* key : { "autoCheckForUpdates", "suggestBreakActivities", "showStatusItem",
             "showTotalWorkedTime" }) {
        // Presence is checked apart from the value, so the key must have been written and not
        // merely read as true; the key is printed because the four share these lines.
        EXPECT_TRUE(d.contains(QString::fromLatin1(key))) << key;
        EXPECT_TRUE(d.boolForKey(QString::fromLatin1(key))) << key;
    }
    EXPECT_EQ(d.doubleForKey(QStringLiteral("minimumRunTime")), 60);
    EXPECT_TRUE(d.boolForKey(QStringLiteral("roundToMinimum")));
    // The timer settings are written when the program ends.
    EXPECT_TRUE(d.contains(QStringLiteral("tavrinSet")));

    const QJsonObject report = home.readJson(home.stateReport());
    // Qt reads a missing JSON key as 0, false or an empty string, so without this stop an absent
    // report would show up as several misleading mismatches.
    ASSERT_FALSE(report.isEmpty()) << "no state report";
    const QJsonObject tray = report[QStringLiteral("statusItem")].toObject();
    EXPECT_EQ(tray[QStringLiteral("models")].toInt(), 1);
    EXPECT_EQ(tray[QStringLiteral("icons")].toInt(), 1);
    EXPECT_EQ(
        tray[QStringLiteral("imageName")].toString(), QStringLiteral("StatusBarButtonImageIdle"));
    EXPECT_EQ(tray[QStringLiteral("title")].toString(), QString());
    const QJsonObject window = report[QStringLiteral("mainWindow")].toObject();
    EXPECT_EQ(window[QStringLiteral("title")].toString(), QStringLiteral("Velmora"));
    EXPECT_TRUE(report[QStringLiteral("updateTimer")].toBool());
}

TEST(Launch, EveryLaunchWritesTheMinimumRunTimeAndRounding)
{
    VelmoraHome home;
    {
        QDir().mkpath(QFileInfo(home.settingsFile()).path());
        // The block ends this object before the program starts, so the test holds no settings
        // object of its own on the file while the program writes it.
        UserDefaults d(home.settingsFile());
        d.setBool(QStringLiteral("suggestBreakActivities"), false);
        // 300 here and false for the rounding are the opposite of what a launch writes, so finding
        // 60 and true afterwards proves that they were overwritten.
        d.setDouble(QStringLiteral("minimumRunTime"), 300);
        d.setBool(QStringLiteral("roundToMinimum"), false);
        d.setBool(QStringLiteral("showStatusItem"), false);
        d.setBool(QStringLiteral("autoCheckForUpdates"), false);
        // The values must be on disk before the launch; otherwise the program would find no
        // settings and take this for a first launch.
        ASSERT_TRUE(d.flush());
    }
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    launchAndTerminate(home, &exitCode, &status);
    EXPECT_EQ(status, QProcess::NormalExit);
    EXPECT_EQ(exitCode, 0);

    LeftSettings left(home.settingsFile());
    EXPECT_EQ(left.defaults.doubleForKey(QStringLiteral("minimumRunTime")), 60);
    EXPECT_TRUE(left.defaults.boolForKey(QStringLiteral("roundToMinimum")));
    // Not a first launch: what the user chose stays.
    EXPECT_FALSE(left.defaults.boolForKey(QStringLiteral("suggestBreakActivities")));
    EXPECT_FALSE(left.defaults.boolForKey(QStringLiteral("showStatusItem")));

    const QJsonObject report = home.readJson(home.stateReport());
    const QJsonObject tray = report[QStringLiteral("statusItem")].toObject();
    // Follows from showStatusItem being false above, as the missing update timer follows from
    // autoCheckForUpdates.
    EXPECT_FALSE(tray[QStringLiteral("exists")].toBool());
    EXPECT_EQ(tray[QStringLiteral("icons")].toInt(), 0);
    EXPECT_FALSE(report[QStringLiteral("updateTimer")].toBool());
}

TEST(Launch, ASecondLaunchHandsOverToTheFirstAndExits)
{
    VelmoraHome home;
    QProcess first;
    ASSERT_TRUE(home.start(first));
    // The first program must be up before the second starts, or it would be open which of the two
    // hands over.
    ASSERT_TRUE(waitUntil([&] { return storeExists(home); }));

    QProcess second;
    // The same home as the first: the shared folders make this a second launch and not an
    // independent one.
    ASSERT_TRUE(home.start(second));
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 0);
}

// SIGINT (Ctrl+C) and SIGHUP (a closed terminal) take the same way out as SIGTERM.
TEST(Launch, InterruptAndHangupEndCleanly)
{
    for (int sig : { SIGINT, SIGHUP }) {
        // A new home for each signal, so the tavrinSet found at the end cannot be left over from
        // the round before.
        VelmoraHome home;
        QProcess process;
        ASSERT_TRUE(home.start(process));
        ASSERT_TRUE(waitUntil([&] { return storeExists(home); }));
        ::kill(static_cast<pid_t>(process.processId()), sig);
        ASSERT_TRUE(process.waitForFinished(15000)) << sig;
        // Left to their default action, both signals would kill the process and QProcess would
        // report CrashExit; NormalExit shows that the program ended by itself.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(process.exitCode(), 0) << sig;
        EXPECT_TRUE(
            LeftSettings(home.settingsFile()).defaults.contains(QStringLiteral("tavrinSet")))
            << sig;
    }
}
