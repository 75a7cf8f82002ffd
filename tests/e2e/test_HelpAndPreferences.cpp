// The Help menu and the preferences window of the real program on a real X server (Xvfb),
// driven by the keyboard only: each web page of the Help menu reaches the browser (a
// stand-in `xdg-open` first on PATH that writes down what it was given; nothing reaches the
// network), both documents open in windows of their own, and the boxes of both preference
// panes change the settings, the tray icon, the list's total and the update timer; Check for
// Updates… and the Updates pane's Check Now ask a loopback server in the test for the feed,
// and the update window's Download opens the feed's address. The windows are kept as
// artefacts/e2e-document.png, e2e-preferences.png and e2e-update-window.png.
#include "ProgramOnScreen.h"
#include "ScriptedHttpServer.h"

#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// What the stand-in browser was asked to open, one address a line.
QStringList openedAddresses(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool boolSetting(const VelmoraHome& home, const char* key, bool expected)
{
    UserDefaults left(home.settingsFile());
    const QString k = QString::fromLatin1(key);
    return left.contains(k) && left.boolForKey(k) == expected;
}

// Dark pixels (text) in a picture of a light window.
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 90;
    return dark;
}

// As waitUntil, with the test's own event loop running meanwhile (its server answers there).
bool waitServing(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class HelpAndPreferences : public ProgramOnScreen {
protected:
    void SetUp() override
    {
        ProgramOnScreen::SetUp();
        if (!ready())
            return;

        // The stand-in browser.
        const QString bin = home.path(QStringLiteral("bin"));
        QDir().mkpath(bin);
        opened = home.path(QStringLiteral("opened.txt"));
        QFile script(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$VELMORA_OPENED\"\n");
        script.close();
        script.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // One page points at the loopback host: the address comes from its setting.
        {
            UserDefaults defaults(home.settingsFile());
            defaults.setString(
                QStringLiteral("homePageURL"), QStringLiteral("http://127.0.0.1:9/home"));
            // The feed is the test's own server, checked yesterday: the weekly timer stays
            // quiet while the tests run.
            defaults.setString(QStringLiteral("versionCheckURL"), feed.url().toString());
            defaults.setDate(QStringLiteral("lastUpdatesCheck"),
                QDateTime::currentMSecsSinceEpoch() / 1000.0 - 86400);
            ASSERT_TRUE(defaults.flush());
        }
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        extra.insert(QStringLiteral("VELMORA_OPENED"), opened);
        ASSERT_NO_FATAL_FAILURE(startProgram(extra, 500));
    }

    // The Help menu's item `index` (0 is the first), chosen from the keyboard once the menu
    // is on screen.
    void chooseHelpItem(int index)
    {
        input->focus(mainWindow);
        QThread::msleep(200);
        const size_t before = viewableWindows(display).size();
        input->altKey('h');
        ASSERT_TRUE(waitUntil([&] { return viewableWindows(display).size() > before; }, 5000))
            << "the Help menu did not open";
        for (int i = 0; i < index; ++i) {
            input->key(XInput::down);
            QThread::msleep(60);
        }
        input->key(XInput::returnKey);
        waitUntil([&] { return viewableWindows(display).size() <= before; }, 5000);
    }
    unsigned long waitForWindow(const QString& title)
    {
        unsigned long id = 0;
        waitUntil([&] {
            id = programWindow(display, title);
            return id != 0;
        });
        return id;
    }
    QImage pictureOf(unsigned long window)
    {
        QImage picture;
        waitUntil([&] {
            picture = windowPicture(display, window, home.path(QStringLiteral("window.xwd")));
            return !picture.isNull();
        });
        return picture;
    }

    // The update feed.
    ScriptedHttpServer feed;
    QString opened;
};

TEST_F(HelpAndPreferences, TheHelpMenuOpensThePagesAndTheDocuments)
{
    const QStringList expected { QStringLiteral("https://velmora.app/help/"),
        QStringLiteral("https://velmora.app/support/"), QStringLiteral("http://127.0.0.1:9/home"),
        QStringLiteral("https://velmora.app/terms/"),
        QStringLiteral("https://velmora.app/privacy/") };
    for (int i = 0; i < expected.size(); ++i) {
        chooseHelpItem(i);
        ASSERT_TRUE(waitUntil([&] { return openedAddresses(opened).size() == i + 1; }, 10000))
            << "item " << i << " opened nothing; so far: "
            << openedAddresses(opened).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(openedAddresses(opened).at(i), expected.at(i));
    }

    chooseHelpItem(5);
    const unsigned long acknowledgments = waitForWindow(QStringLiteral("Acknowledgments"));
    ASSERT_NE(acknowledgments, 0u)
        << "no Acknowledgments window among "
        << topLevelWindows(display).join(QLatin1Char('\n')).toStdString();
    const QImage document = pictureOf(acknowledgments);
    ASSERT_FALSE(document.isNull());
    EXPECT_TRUE(document.save(artefactsFolder() + QStringLiteral("/e2e-document.png")));
    EXPECT_GT(darkPixels(document), 1000) << "the document's text is on screen";

    chooseHelpItem(6);
    const unsigned long licence = waitForWindow(QStringLiteral("License Agreement"));
    ASSERT_NE(licence, 0u) << "no License Agreement window";
    // Escape closes a document window; the other stays.
    input->focus(licence);
    QThread::msleep(300);
    input->key(XInput::escape);
    EXPECT_TRUE(waitUntil(
        [&] { return programWindow(display, QStringLiteral("License Agreement")) == 0; }, 5000));
    EXPECT_NE(programWindow(display, QStringLiteral("Acknowledgments")), 0u);
    // No other address was opened meanwhile.
    EXPECT_EQ(openedAddresses(opened).size(), expected.size());
}

TEST_F(HelpAndPreferences, ThePreferencesBoxesChangeTheSettingsAtOnce)
{
    input->focus(mainWindow);
    QThread::msleep(200);
    input->key(',', { XInput::controlL });
    const unsigned long preferences = waitForWindow(QStringLiteral("Preferences"));
    ASSERT_NE(preferences, 0u) << "no Preferences window";
    input->focus(preferences);
    QThread::msleep(400);

    struct Box {
        unsigned long mnemonic;
        const char* key;
    };
    for (const Box& box : { Box { 't', "showStatusItem" }, Box { 'b', "suggestBreakActivities" },
             Box { 'w', "showTotalWorkedTime" } }) {
        input->altKey(box.mnemonic);
        EXPECT_TRUE(waitUntil([&] { return boolSetting(home, box.key, false); }, 5000)) << box.key;
    }
    // The Updates pane, then its box.
    input->key(XInput::tab, { XInput::controlL });
    QThread::msleep(300);
    input->altKey('c');
    EXPECT_TRUE(waitUntil([&] { return boolSetting(home, "autoCheckForUpdates", false); }, 5000));
    const QImage picture = pictureOf(preferences);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(artefactsFolder() + QStringLiteral("/e2e-preferences.png")));
    EXPECT_GT(darkPixels(picture), 200);

    // Close Window closes it, and the pane shown is remembered.
    input->controlKey('w');
    EXPECT_TRUE(waitUntil(
        [&] {
            UserDefaults left(home.settingsFile());
            return left.stringForKey(QStringLiteral("selectedPreferencesPane"))
                == QLatin1String("UpdatesPane");
        },
        5000));
    EXPECT_TRUE(waitUntil(
        [&] { return programWindow(display, QStringLiteral("Preferences")) == 0; }, 5000));

    ::kill(pid_t(velmora.processId()), SIGTERM);
    ASSERT_TRUE(velmora.waitForFinished(15000));
    EXPECT_EQ(velmora.exitCode(), 0);
    const QJsonObject report = home.readJson(home.stateReport());
    ASSERT_FALSE(report.isEmpty()) << "no state report";
    EXPECT_FALSE(
        report[QStringLiteral("statusItem")].toObject()[QStringLiteral("exists")].toBool());
    EXPECT_FALSE(report[QStringLiteral("updateTimer")].toBool());
    EXPECT_TRUE(
        report[QStringLiteral("mainWindow")].toObject()[QStringLiteral("totalHidden")].toBool());
    UserDefaults left(home.settingsFile());
    for (const char* key : { "showStatusItem", "suggestBreakActivities", "showTotalWorkedTime",
             "autoCheckForUpdates" })
        EXPECT_FALSE(left.boolForKey(QString::fromLatin1(key))) << key;
    // This launch was counted for the rating prompt.
    EXPECT_EQ(left.integerForKey(QStringLiteral("ratemeCounter")), 1);
}

TEST_F(HelpAndPreferences, CheckForUpdatesShowsTheUpdateWindowAndDownloadOpensTheFeedsPage)
{
    feed.setDefaultReply(ScriptedHttpServer::ok(
        "<English>\n<LastVersion>99.0</LastVersion>\n"
        "<DownloadUrl>https://velmora.app/download/</DownloadUrl>\n"
        "<TitleText>Velmora 99 is here</TitleText>\n"
        "<InfoText>Everything you asked for, and a little more.</InfoText>\n</English>\n"));
    const double asked = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    chooseHelpItem(7);
    unsigned long update = 0;
    ASSERT_TRUE(waitServing([&] {
        update = programWindow(display, QStringLiteral("New version 99.0 available."));
        return update != 0;
    })) << "no update window among "
        << topLevelWindows(display).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(feed.getCount(), 1);
    // The window can be on screen a moment before all its text is drawn.
    QImage picture;
    waitServing([&] {
        picture = pictureOf(update);
        return !picture.isNull() && darkPixels(picture) > 300;
    });
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(artefactsFolder() + QStringLiteral("/e2e-update-window.png")));
    EXPECT_GT(darkPixels(picture), 300);
    // The date of the check is stored.
    EXPECT_TRUE(waitServing(
        [&] {
            const std::optional<Date> date
                = UserDefaults(home.settingsFile()).dateForKey(QStringLiteral("lastUpdatesCheck"));
            return date && std::abs(*date - asked) < 2.5;
        },
        5000));

    // Return is Download: the feed's page opens and the window closes.
    input->focus(update);
    QThread::msleep(300);
    input->key(XInput::returnKey);
    EXPECT_TRUE(waitServing([&] { return openedAddresses(opened).size() == 1; }, 5000));
    EXPECT_EQ(openedAddresses(opened).value(0), QStringLiteral("https://velmora.app/download/"));
    EXPECT_TRUE(waitServing(
        [&] { return programWindow(display, QStringLiteral("New version 99.0 available.")) == 0; },
        5000));

    // The Updates pane's Check Now asks again; this time the program is up to date, and an alert
    // says so.
    feed.setDefaultReply(
        ScriptedHttpServer::ok("<English>\n<LastVersion>0.1</LastVersion>\n</English>\n"));
    input->focus(mainWindow);
    QThread::msleep(200);
    input->key(',', { XInput::controlL });
    const unsigned long preferences = waitForWindow(QStringLiteral("Preferences"));
    ASSERT_NE(preferences, 0u);
    input->focus(preferences);
    QThread::msleep(400);
    input->key(XInput::tab, { XInput::controlL });
    QThread::msleep(300);
    const size_t before = viewableWindows(display).size();
    input->altKey('n');
    EXPECT_TRUE(waitServing([&] { return feed.getCount() == 2; }, 10000));
    EXPECT_TRUE(waitServing([&] { return viewableWindows(display).size() > before; }, 10000))
        << "no alert after Check Now";

    ::kill(pid_t(velmora.processId()), SIGTERM);
    ASSERT_TRUE(velmora.waitForFinished(15000));
    EXPECT_EQ(velmora.exitCode(), 0);
    EXPECT_EQ(openedAddresses(opened).size(), 1);
}

} // namespace
