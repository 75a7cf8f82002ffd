// The update check in the application: manual checks (menu, Updates pane) and their alerts,
// the silent timer checks, the weekly schedule, and the update window with its buttons.
// The feed is served by a loopback server; the timers run on the virtual loop.
#include "Artefacts.h"
#include "test_ApplicationLaunchSupport.h"

#include "RecordingUrlOpener.h"
#include "ScriptedHttpServer.h"

#include "app/BundleInfo.h"
#include "app/MainMenu.h"
#include "app/PreferencesController.h"
#include "app/VQVersionCheck.h"
#include "app/VersionCheckViewController.h"
#include "app/VersionCheckWindowController.h"
#include "app/WebPage.h"
#include "desktop/ActionRouter.h"
#include "platform/Localization.h"
#include "store/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes update checks through the running application, from the menu command, the timer or the
// pane's button to the alert or window that results. Each test sets the running version and the
// server's reply first, then triggers a check and waits in answered() until the count of
// notifications has risen. Two clocks are at work: timers follow the virtual loop and move only
// when a test advances it, while the reply comes over a real socket and needs real waiting. A
// timer test therefore advances first and waits afterwards.
QByteArray feed(const char* section, const char* version,
    const char* download = "https://velmora.app/download/", const char* title = "Velmora has grown",
    const char* info = "Weekly totals, a clearer dial and fewer clicks.")
{
    // Each section starts on a new line and ends with a line break, so two results can be joined
    // into one feed and both sections still begin a line, which the parser requires. The texts go
    // in as they are, without escaping.
    return QByteArray("<") + section + ">\n<LastVersion>" + version
        + "</LastVersion>\n<DownloadUrl>" + download + "</DownloadUrl>\n<TitleText>" + title
        + "</TitleText>\n<InfoText>" + info + "</InfoText>\n</" + section + ">\n";
}

class UpdateCheckTest : public AppTest {
protected:
    // The version, the settings and the feed's address are in place before launch(), so the
    // application starts with them and its checks go to the loopback server.
    void SetUp() override
    {
        running(QStringLiteral("1.9"));
        Settings::setSuggestBreakActivities(true); // not a first launch
        Settings::setAutoCheckForUpdates(true);
        UserDefaults::standard().setString(
            webPageSettingKey(WebPage::updateFeed), server.url().toString());
        // No sender is named, so a notification counts whichever way its check was started.
        m_observation = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("VersionCheckNotification"), nullptr,
            [this](const Notification&) { ++notifications; });
        launch();
    }
    void TearDown() override
    {
        // The info dictionary and the language belong to the whole process and would otherwise
        // carry over into later tests.
        BundleInfo::setInfoDictionary(std::nullopt);
        Localization::setLanguage(QString());
    }
    // Replaces one entry and writes the whole dictionary back, so the other entries stay. Tests
    // also call it after launch, which works because the version is read when a check is made.
    void running(const QString& version)
    {
        QVariantMap info = BundleInfo::infoDictionary();
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
        BundleInfo::setInfoDictionary(info);
    }
    // Waits for the next answer of the checker, then lets posted work run.
    bool answered(int before)
    {
        // The argument is the count from before the check was triggered, so an answer that arrives
        // before this wait begins is still seen. Returns false when ten seconds of real time pass
        // without one.
        const bool ok = QTest::qWaitFor([&] { return notifications > before; }, 10000);
        clock.loop.drain();
        return ok;
    }
    // Reads the count before triggering the command, as answered() needs it.
    bool manualCheck()
    {
        const int before = notifications;
        app->router().action(MainMenu::Command::checkVersion)->trigger();
        return answered(before);
    }
    // Asks for the window without creating it, so it stays null until a newer version has been
    // announced.
    VersionCheckWindowController* window()
    {
        return app->versionCheck().existingWindowController();
    }

    ScriptedHttpServer server;
    RecordingUrlOpener opener;
    int notifications = 0;
    Observation m_observation;
};

TEST_F(UpdateCheckTest, AManualCheckWhenUpToDateShowsOneAlertWithOnlyOK)
{
    running(QStringLiteral("1.10"));
    // The presenter keeps finished alerts in its list, so the expected size grows by one with each
    // version: 1, then 2.
    size_t shown = 0;
    for (const char* version : { "1.9", "1.10" }) {
        server.queueReply(ScriptedHttpServer::ok(feed("English", version)));
        ASSERT_TRUE(manualCheck()) << version;
        ASSERT_EQ(presenter.alerts().size(), ++shown) << version;
        const auto& alert = presenter.alerts().back().request;
        EXPECT_EQ(alert.messageText, QStringLiteral("You're up-to-date."));
        EXPECT_EQ(alert.informativeText,
            QStringLiteral("Velmora 1.10 is currently the newest version available."));
        ASSERT_EQ(alert.effectiveButtons().size(), 1u);
        EXPECT_EQ(alert.effectiveButtons()[0].title, QStringLiteral("OK"));
        presenter.finishAlert(QStringLiteral("ok"));
        // The delegate serves one manual check; once the alert is answered the checker no longer
        // holds it.
        EXPECT_EQ(app->versionCheck().delegate(), nullptr);
    }
    EXPECT_EQ(window(), nullptr);
}

TEST_F(UpdateCheckTest, ATimerCheckShowsNothingWhenUpToDate)
{
    running(QStringLiteral("1.10"));
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.9")));
    const int before = notifications;
    clock.loop.advance(60);
    ASSERT_TRUE(answered(before));
    // Shows that a request did go out, so the missing alert means silence and not a check that
    // never ran.
    EXPECT_EQ(server.getCount(), 1);
    EXPECT_TRUE(presenter.alerts().empty());
}

TEST_F(UpdateCheckTest, ItalianUsersReadTheItalianSectionOrTheEnglishOne)
{
    Localization::setLanguage(QStringLiteral("it"));
    running(QStringLiteral("1.0"));
    // The Italian section comes second and has the lower version. Reading 2.0 below proves that
    // the language decides, not the position or the higher number.
    server.queueReply(ScriptedHttpServer::ok(feed("English", "3.0") + feed("Italian", "2.0")));
    ASSERT_TRUE(manualCheck());
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->detailsLabel()->text(),
        QStringLiteral("La nuova versione è la 2.0, tu hai la 1.0."));
    window()->laterAction();

    // Without an Italian section the English one is used, while the window's own sentence stays
    // Italian.
    server.queueReply(ScriptedHttpServer::ok(feed("English", "3.0")));
    ASSERT_TRUE(manualCheck());
    EXPECT_EQ(window()->detailsLabel()->text(),
        QStringLiteral("La nuova versione è la 3.0, tu hai la 1.0."));
    window()->laterAction();

    // Neither: the reason names the language by its English name.
    server.queueReply(ScriptedHttpServer::ok(feed("French", "3.0")));
    ASSERT_TRUE(manualCheck());
    ASSERT_EQ(presenter.alerts().size(), 1u);
    const auto& alert = presenter.alerts()[0].request;
    EXPECT_EQ(alert.messageText, localized("Version check failed."));
    // The line above looks the text up on both sides of its comparison and could pass with a
    // missing translation, so the Italian words are also spelled out.
    EXPECT_EQ(alert.messageText, QStringLiteral("Controllo della versione non riuscito."));
    EXPECT_EQ(alert.informativeText,
        formatted(localized("Localized data for %@ not found."), { QStringLiteral("Italian") }));
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(
        formatted(localized("Localized data for %@ not found."), { QStringLiteral("Italian") }),
        QStringLiteral("Localized data for Italian not found."));
    presenter.finishAlert(QStringLiteral("ok"));
}

TEST_F(UpdateCheckTest, AClosedPortOnAManualCheck)
{
    UserDefaults::standard().setString(webPageSettingKey(WebPage::updateFeed),
        QStringLiteral("http://127.0.0.1:%1/version_checking/Velmora.xml")
            .arg(ScriptedHttpServer::closedPort()));
    // The checker prints the failure to standard output, which is captured to compare it with the
    // alert.
    testing::internal::CaptureStdout();
    const int before = notifications;
    ASSERT_TRUE(manualCheck());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(notifications, before + 1);
    // A search backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(out.rfind("Error retrieving versions data: ", 0), 0u) << out;
    ASSERT_EQ(presenter.alerts().size(), 1u);
    const auto& alert = presenter.alerts()[0].request;
    // Needed for the search below: an empty text would be found in any output.
    EXPECT_FALSE(alert.messageText.isEmpty());
    EXPECT_NE(out.find(alert.messageText.toStdString()), std::string::npos)
        << "the network error's own text";
    EXPECT_EQ(alert.informativeText, QStringLiteral("Try again later."));
    presenter.finishAlert(QStringLiteral("ok"));
}

TEST_F(UpdateCheckTest, OnlyHttpsOrLoopbackFeedsAreFetched)
{
    ScopedLogCapture log;
    for (const char* address : { "http://example.org/version_checking/Velmora.xml",
             "file:///etc/version_checking/Velmora.xml", "not an address" }) {
        UserDefaults::standard().setString(
            webPageSettingKey(WebPage::updateFeed), QString::fromUtf8(address));
        // A refused address starts no request and no wait is made here. The checker's state is
        // read straight after the call, since a check that had started would already show as
        // running.
        app->checkForUpdates(nullptr);
        EXPECT_FALSE(app->versionCheck().isChecking()) << address;
        EXPECT_EQ(app->versionCheck().delegate(), nullptr) << address;
    }
    EXPECT_TRUE(
        log.contains(QStringLiteral("Refused to check for updates at http://example.org/")));
    // The default is https.
    EXPECT_TRUE(webPageDefaultURL(WebPage::updateFeed).startsWith(QStringLiteral("https://")));
}

// ---- The schedule ----

TEST_F(UpdateCheckTest, WithNoDateTheFirstFiringChecksOnceAndWaitsAWeek)
{
    ASSERT_FALSE(Settings::lastUpdatesCheck());
    running(QStringLiteral("1.10"));
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    Settings::setAutoCheckForUpdates(true);
    ASSERT_TRUE(app->hasUpdateTimer());
    EXPECT_EQ(app->versionCheckTimer()->secondsUntilNextFire(), 60);
    const int before = notifications;
    clock.loop.advance(60);
    ASSERT_TRUE(answered(before));
    EXPECT_EQ(server.getCount(), 1);
    // One week is 7 * 86400 = 604800 seconds.
    EXPECT_NEAR(app->versionCheckTimer()->secondsUntilNextFire(), 604800, 1);
    // Nothing more for a day.
    clock.loop.advanceInSteps(86400, 3600);
    // Gives a request sent by mistake real time to reach the server before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(server.getCount(), 1);
}

TEST_F(UpdateCheckTest, WithADateThreeDaysOldNoCheckUntilTheWeekIsOver)
{
    // Three days old when the timer fires, a minute from now.
    UserDefaults::standard().setDate(
        Settings::Key::lastUpdatesCheck, clock.loop.now() + 60 - 3 * 86400);
    ASSERT_TRUE(app->hasUpdateTimer());
    clock.loop.advance(60);
    QTest::qWait(100);
    EXPECT_EQ(server.getCount(), 0);
    // The last check is 3 * 86400 = 259200 seconds old when the timer fires, which leaves 604800 -
    // 259200 = 345600 seconds, four days, of the week.
    EXPECT_NEAR(app->versionCheckTimer()->secondsUntilNextFire(), 345600, 5);
    // And when it comes, the check.
    running(QStringLiteral("1.10"));
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    const int before = notifications;
    clock.loop.advance(345600);
    ASSERT_TRUE(answered(before));
    EXPECT_EQ(server.getCount(), 1);
}

TEST_F(UpdateCheckTest, SwitchingTheAutomaticCheckOffAndOnLeavesOneTimer)
{
    ASSERT_TRUE(app->hasUpdateTimer());
    // The application has other timers too. Their number, without the update timer, is the base
    // for the comparisons below.
    const int others = clock.loop.activeTimerCount() - 1;
    for (int i = 0; i < 2; ++i) {
        Settings::setAutoCheckForUpdates(false);
        EXPECT_FALSE(app->hasUpdateTimer());
        EXPECT_EQ(clock.loop.activeTimerCount(), others);
        Settings::setAutoCheckForUpdates(true);
        // Setting the same value again must not add a second timer, and the second round of the
        // loop shows that none are left over from the first.
        Settings::setAutoCheckForUpdates(true);
        EXPECT_EQ(clock.loop.activeTimerCount(), others + 1);
    }
    EXPECT_EQ(app->versionCheckTimer()->interval(), 60);
    EXPECT_EQ(app->versionCheckTimer()->tolerance(), 6);
}

// ---- The update window ----

TEST_F(UpdateCheckTest, ANewerVersionOpensTheWindowWithItsTexts)
{
    // 1.10 is newer than the running 1.9 because the parts compare as numbers, 10 against 9.
    // Compared as plain text it would come out older.
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    ASSERT_TRUE(manualCheck());
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_TRUE(presenter.alerts().empty());
    EXPECT_EQ(window()->objectName(), QStringLiteral("VersionCheckWindow"));
    EXPECT_EQ(window()->titleLabel()->text(), QStringLiteral("Velmora has grown"));
    EXPECT_EQ(
        window()->detailsLabel()->text(), QStringLiteral("New version is 1.10, you have 1.9."));
    EXPECT_EQ(window()->messageTextField()->text(),
        QStringLiteral("Weekly totals, a clearer dial and fewer clicks."));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("New version 1.10 available."));
    // The button names what a click will do, and SetUp switched the automatic check on.
    EXPECT_EQ(window()->checkButton()->text(), QStringLiteral("Disable Checking"));
    EXPECT_EQ(
        window()->checkButton()->toolTip(), QStringLiteral("Disable automatic check for updates"));
    // The feed's texts are never markup.
    EXPECT_EQ(window()->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window()->messageTextField()->textFormat(), Qt::PlainText);
}

TEST_F(UpdateCheckTest, ALaterAnnouncementShowsItsOwnTexts)
{
    server.queueReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    ASSERT_TRUE(manualCheck());
    window()->laterAction();
    // Closing only hides the window. Its controller remains, so window() is not null here and the
    // next announcement can be checked through it.
    EXPECT_FALSE(window()->isVisible());
    server.queueReply(ScriptedHttpServer::ok(feed("English", "1.11")));
    const int before = notifications;
    // The timer's check, a week later.
    UserDefaults::standard().setDate(Settings::Key::lastUpdatesCheck, clock.loop.now() - 7 * 86400);
    // The stored date is seven days and one minute old when the timer fires, so the week is over
    // and the check goes out.
    clock.loop.advance(60);
    ASSERT_TRUE(answered(before));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(
        window()->detailsLabel()->text(), QStringLiteral("New version is 1.11, you have 1.9."));
}

TEST_F(UpdateCheckTest, DisableCheckingStopsTheTimerAndRetitlesTheButton)
{
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    ASSERT_TRUE(manualCheck());
    ASSERT_TRUE(app->hasUpdateTimer());
    window()->checkButton()->click();
    EXPECT_FALSE(Settings::autoCheckForUpdates());
    // The choice is stored as a value of its own, so off is not merely the result of a missing
    // entry.
    EXPECT_TRUE(UserDefaults::standard().contains(Settings::Key::autoCheckForUpdates));
    EXPECT_FALSE(app->hasUpdateTimer());
    EXPECT_EQ(window()->checkButton()->text(), QStringLiteral("Enable Checking"));
    EXPECT_EQ(
        window()->checkButton()->toolTip(), QStringLiteral("Enable automatic check for updates"));
    window()->checkButton()->click();
    EXPECT_TRUE(app->hasUpdateTimer());
    EXPECT_EQ(window()->checkButton()->text(), QStringLiteral("Disable Checking"));
}

// The address comes from the feed, so it is opened only when it is https. In the refused cases the
// click closes the window just the same and nothing reaches the opener.
TEST_F(UpdateCheckTest, DownloadOpensTheFeedsHttpsAddressAndCloses)
{
    struct Case {
        const char* address;
        bool opened;
    };
    for (const Case& c :
        { Case { "https://velmora.app/download/", true }, Case { "file:///etc/passwd", false },
            Case { "http://example.org/evil", false }, Case { "not an address", false } }) {
        // Empties the record, so each case counts only the address it opened itself.
        opener.clear();
        server.queueReply(ScriptedHttpServer::ok(feed("English", "2.0", c.address)));
        ASSERT_TRUE(manualCheck()) << c.address;
        ASSERT_TRUE(window()->isVisible()) << c.address;
        window()->downloadButton()->click();
        EXPECT_FALSE(window()->isVisible()) << c.address;
        ASSERT_EQ(opener.opened().size(), c.opened ? 1u : 0u) << c.address;
        if (c.opened) {
            EXPECT_EQ(opener.opened()[0], QUrl(QString::fromUtf8(c.address)));
        }
    }
}

TEST_F(UpdateCheckTest, TheUpdatesPaneChecksNow)
{
    running(QStringLiteral("1.10"));
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    // The window has to be shown first, since the pane and its label are taken from it.
    app->showPreferencesPane(1);
    auto* preferences = qobject_cast<PreferencesController*>(app->preferencesWindow());
    ASSERT_NE(preferences, nullptr);
    // The same label is read before and after the check, so its text has to change while the pane
    // stays open.
    QLabel* last = preferences->updatesPane()->lastCheckedLabel();
    EXPECT_EQ(last->text(), QStringLiteral("Never"));
    const int before = notifications;
    preferences->updatesPane()->checkNowButton()->click();
    ASSERT_TRUE(answered(before));
    EXPECT_EQ(server.getCount(), 1);
    ASSERT_EQ(presenter.alerts().size(), 1u);
    EXPECT_EQ(presenter.alerts()[0].request.messageText, QStringLiteral("You're up-to-date."));
    presenter.finishAlert(QStringLiteral("ok"));
    // The new text depends on the time of the check, so only the change away from the first text
    // is tested.
    EXPECT_NE(last->text(), QStringLiteral("Never"));
}

// The update window photographed offscreen in English and Italian: artefacts/update-window-en.png
// and update-window-it.png in the build folder.
TEST_F(UpdateCheckTest, Screenshot)
{
    for (const char* language : { "en", "it" }) {
        const bool italian = language[0] == 'i';
        Localization::setLanguage(QString::fromLatin1(language));
        server.queueReply(ScriptedHttpServer::ok(italian
                ? feed("Italian", "2.0", "https://velmora.app/download/", "Velmora è cresciuto",
                    "Totali settimanali, un quadrante più chiaro e meno clic.")
                : feed("English", "2.0")));
        ASSERT_TRUE(manualCheck()) << language;
        ASSERT_NE(window(), nullptr);
        // Closes the application's own window; the picture is taken of the one made below.
        window()->laterAction();
        // A window made in this language, as a run in it makes it.
        VersionCheckWindowController shown;
        // The checker still holds the result of the check just made, and the new window gets it as
        // its delegate.
        shown.setDelegate(&app->versionCheck());
        shown.showWindow();
        // Lets the pending layout and paint events run before the window is grabbed.
        QApplication::processEvents();
        const QImage image = shown.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(artefactPath(QStringLiteral("update-window-")
            + QString::fromLatin1(language) + QStringLiteral(".png"))));
        // Takes the background from the left margin, two pixels in and halfway down, where no text
        // is expected.
        const int background = qGray(image.pixel(2, image.height() / 2));
        // Counts the pixels more than 100 grey levels darker than the background: against 240, a
        // pixel of 139 counts and one of 140 does not. The comparison binds tighter than +=, so
        // each such pixel adds 1. The limit below catches a picture that came out blank.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += background - qGray(image.pixel(x, y)) > 100;
        EXPECT_GT(ink, 400) << language;
        // The ampersand marks the keyboard shortcut and is part of what text() returns.
        EXPECT_EQ(shown.laterButton()->text(),
            italian ? QStringLiteral("&Più tardi") : QStringLiteral("&Later"));
    }
}

} // namespace
