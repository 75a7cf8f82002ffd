// What the real program tells at start-up about its store, on a real X server (Xvfb): a store
// emptied by accident is restored from its copy and the alert says so; a store of a newer
// version, or one that cannot be written, is left as it is, and the user opens it read-only or
// quits; a store that cannot be opened at all is told before the program ends, without a
// crash. Each alert is kept as artefacts/startup-*.png in the build folder.
#include "ProgramOnScreen.h"
#include "ReadOnlyFile.h"
#include "StoredRuns.h"

#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/StoreBackup.h"
#include "store/TavrinModel.h"
#include "store/TavrinTask.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>

namespace {

// A store of `tasks` tasks in the home's data folder.
void makeStore(const VelmoraHome& home, int tasks)
{
    PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
    ASSERT_TRUE(container.loadPersistentStore(home.dataFolder()).ok);
    for (int i = 0; i < tasks; ++i)
        TavrinTask::create(container.viewContext())->setName(QStringLiteral("kept %1").arg(i));
    ASSERT_TRUE(container.viewContext().save().ok);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest mapped window of the program: its alerts carry the program's name too.
unsigned long largestProgramWindow(const QByteArray& display)
{
    static const QRegularExpression size(QStringLiteral("\\s(\\d+)x(\\d+)\\+"));
    unsigned long best = 0;
    int area = 0;
    for (const QString& line : topLevelWindows(display).filter(QStringLiteral("(\"velmora\""))) {
        const QRegularExpressionMatch m = size.match(line);
        const int a = m.hasMatch() ? m.captured(1).toInt() * m.captured(2).toInt() : 0;
        if (a > area) {
            area = a;
            best = line.section(QLatin1Char(' '), 0, 0).toULong(nullptr, 16);
        }
    }
    return best;
}

// The program under Xvfb with its main window up.
class StartupAlertTest : public ProgramOnScreen {
protected:
    // A store of `tasks` tasks, marked as made by a newer version of the program.
    void makeNewerStore(int tasks)
    {
        makeStore(home, tasks);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(store()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(db, "PRAGMA user_version=999", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }

    void start()
    {
        ASSERT_TRUE(startOnDisplay(home, velmora, display));
        ASSERT_TRUE(waitUntil([&] {
            mainWindow = largestProgramWindow(display);
            return mainWindow != 0;
        })) << "the main window did not show";
    }

    // Waits for the alert over the main window, keeps the screen with it as `artefact` and
    // gives it the keyboard. Its picture is returned.
    QImage waitForAlert(const QString& artefact)
    {
        QImage shown;
        unsigned long alert = 0;
        const bool found = waitUntil([&] {
            for (const ShownWindow& w : viewableWindows(display)) {
                if (w.id == mainWindow)
                    continue;
                const QImage picture = windowPicture(display, w.id, dump());
                if (picture.isNull() || alertIconPixels(picture) < 50)
                    continue;
                QImage whole = screenshot(display, dump());
                QPainter(&whole).drawImage(w.frame.topLeft(), picture);
                whole.save(artefactsFolder() + QLatin1Char('/') + artefact);
                shown = picture;
                alert = w.id;
                return true;
            }
            return false;
        });
        EXPECT_TRUE(found) << "no alert on screen";
        if (alert)
            input->focus(alert);
        QThread::msleep(300);
        return shown;
    }

    bool alertGone()
    {
        return waitUntil([&] {
            for (const ShownWindow& w : viewableWindows(display))
                if (w.id != mainWindow)
                    return false;
            return true;
        });
    }

    void terminate()
    {
        ::kill(pid_t(velmora.processId()), SIGTERM);
        ASSERT_TRUE(velmora.waitForFinished(15000));
        EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(velmora.exitCode(), 0);
    }

    QStringList alertsInReport() const
    {
        QStringList out;
        for (const QJsonValue& v :
            home.readJson(home.stateReport())[QStringLiteral("alerts")].toArray())
            out << v.toString();
        return out;
    }
};

} // namespace

TEST_F(StartupAlertTest, AnEmptiedStoreIsRestoredFromItsCopyAndTheAlertSaysWhich)
{
    makeStore(home, 2);
    const QString backups = home.dataFolder() + QStringLiteral("/VelmoraBackups");
    const Date copied = 1'700'000'000.0;
    ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(store(), backups, copied).ok);
    const QString copy = StoreBackup::timeStampedName(copied);
    {
        QFile emptied(store());
        ASSERT_TRUE(emptied.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

    start();
    const QImage alert = waitForAlert(QStringLiteral("startup-restored.png"));
    EXPECT_GT(distinctColours(alert), 8) << "the alert has not drawn its contents";
    input->key(XInput::returnKey);
    EXPECT_TRUE(alertGone()) << "the alert did not close";
    terminate();

    EXPECT_EQ(storedTaskCount(store()), 2);
    const QStringList kept
        = QDir(home.dataFolder()).entryList({ QStringLiteral("Velmora.sqlite.damaged-*") });
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(readAll(home.dataFolder() + QLatin1Char('/') + kept.front()).isEmpty());
    const QStringList alerts = alertsInReport();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(
        QStringLiteral("Your tasks and sessions were restored from a backup copy.")));
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("is empty.")));
    EXPECT_TRUE(alerts[0].contains(kept.front()));
    EXPECT_TRUE(alerts[0].contains(copy));
    EXPECT_TRUE(home.readJson(home.settingsFile()).contains(QStringLiteral("tavrinSet")));
}

TEST_F(StartupAlertTest, ANewerStoreIsLeftAsItIsAndQuitEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(makeNewerStore(1));
    const QByteArray before = readAll(store());

    start();
    const QImage alert = waitForAlert(QStringLiteral("startup-newer-schema.png"));
    EXPECT_GT(distinctColours(alert), 8) << "the alert has not drawn its contents";
    // From the default "Open Read-Only" to "Quit", and press it.
    input->key(XInput::tab);
    QThread::msleep(200);
    input->key(0x20);
    ASSERT_TRUE(velmora.waitForFinished(15000)) << "Quit did not end the program";
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0);

    EXPECT_EQ(readAll(store()), before);
    const QStringList alerts = alertsInReport();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(
        alerts[0].startsWith(QStringLiteral("This store was made by a newer version of Velmora.")));
}

TEST_F(StartupAlertTest, ANewerStoreOpenedReadOnlyIsMarkedAndNeverWritten)
{
    ASSERT_NO_FATAL_FAILURE(makeNewerStore(3));
    const QByteArray before = readAll(store());

    start();
    waitForAlert(QStringLiteral("startup-read-only.png"));
    input->key(XInput::returnKey);
    EXPECT_TRUE(alertGone()) << "the alert did not close";
    // A task added while read-only stays in memory; the store takes nothing.
    input->focus(mainWindow);
    input->controlKey('n');
    QThread::msleep(1000);
    terminate();

    EXPECT_EQ(readAll(store()), before);
    EXPECT_EQ(storedTaskCount(store()), 3);
    const QJsonObject window
        = home.readJson(home.stateReport())[QStringLiteral("mainWindow")].toObject();
    // The task added is kept in memory, and the title says it is not saved.
    EXPECT_EQ(window[QStringLiteral("title")].toString(),
        QStringLiteral("Velmora (Read-Only, Not Saved)"));
    EXPECT_EQ(alertsInReport().size(), 1);
}

TEST_F(StartupAlertTest, AStoreThatCannotBeWrittenSaysSoAndIsNeverWritten)
{
    makeStore(home, 2);
    const QByteArray before = readAll(store());
    ScopedReadOnlyFile readOnly(store());
    if (!readOnly.ok())
        GTEST_SKIP() << "cannot make a file read-only here";

    start();
    const QImage alert = waitForAlert(QStringLiteral("startup-cannot-write.png"));
    EXPECT_GT(distinctColours(alert), 8) << "the alert has not drawn its contents";
    // The default answer, "Open Read-Only".
    input->key(XInput::returnKey);
    EXPECT_TRUE(alertGone()) << "the alert did not close";
    terminate();

    EXPECT_EQ(readAll(store()), before);
    const QStringList alerts = alertsInReport();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("The store cannot be written.")))
        << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains(store())) << alerts[0].toStdString();
    EXPECT_EQ(home.readJson(home.stateReport())[QStringLiteral("mainWindow")]
                  .toObject()[QStringLiteral("title")]
                  .toString(),
        QStringLiteral("Velmora (Read-Only)"));
}

TEST_F(StartupAlertTest, AStoreThatCannotBeOpenedIsToldAndTheProgramEndsWithoutACrash)
{
    // A folder where the store file belongs: nothing opens it, and no copy may take its place.
    const QString inside = store() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(store()));
    {
        QFile file(inside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }

    // The alert comes before the main window has anything in it: it is looked for among all
    // the program's windows (it is the one with an alert's icon).
    ASSERT_TRUE(startOnDisplay(home, velmora, display));
    const QImage alert = waitForAlert(QStringLiteral("startup-cannot-open.png"));
    EXPECT_GT(distinctColours(alert), 8) << "the alert has not drawn its contents";
    // Its one answer, "Quit".
    input->key(XInput::returnKey);
    ASSERT_TRUE(velmora.waitForFinished(15000)) << "Quit did not end the program";
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 1);

    EXPECT_TRUE(QFileInfo(store()).isDir());
    EXPECT_EQ(readAll(inside), QByteArray("kept"));
    const QStringList alerts = alertsInReport();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].startsWith(QStringLiteral("Velmora cannot open its store.")))
        << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains(store())) << alerts[0].toStdString();
}
