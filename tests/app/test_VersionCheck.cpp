// The update check on its own: the feed's sections and fields, the version order, the strict
// UTF-8 reading, and the replies of a loopback server (200 in English and Italian, 404, a
// closed port, a server that never answers, a body that is not UTF-8, one that is too large,
// overlapping checks).
#include "ScriptedHttpServer.h"
#include "TestSupport.h"

#include "app/BundleInfo.h"
#include "app/VersionCheck.h"
#include "app/VersionCheckError.h"
#include "platform/Localization.h"
#include "store/Settings.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests the checker from the inside out: first the parsing, the version order and the UTF-8
// reading on fixed texts, then the error texts, and last whole checks against a loopback server.
// In the network tests checkAndWait() starts a check and waits for its notification, and the
// result is then read from the checker's dictionary. That dictionary holds either the fields of
// the feed or a single error entry, so its size is often tested along with its content. The stored
// date of the last check shows whether a check counted as completed.
QString stringIn(const VersionDictionary& d, const QString& key)
{
    const auto it = d.find(key);
    // Given a pointer, any_cast returns null for another type instead of throwing, so a missing
    // key and a value of the wrong type both end as "(none)".
    const QString* s = it == d.end() ? nullptr : std::any_cast<QString>(&it->second);
    return s ? *s : QStringLiteral("(none)");
}

// Gives null when there is no error entry, when it holds another type and when the stored pointer
// is itself null. The cast needs exactly this pointer type; a shared_ptr to a non-const AppError
// would not match.
std::shared_ptr<const AppError> errorIn(const VersionDictionary& d)
{
    const auto it = d.find(VersionCheck::errorKey());
    if (it == d.end())
        return nullptr;
    const auto* e = std::any_cast<std::shared_ptr<const AppError>>(&it->second);
    return e ? *e : nullptr;
}

// The info text goes in byte for byte, which lets a test put bytes into it that are not UTF-8.
QByteArray feed(const char* section, const char* version, const char* info = "Faster and kinder.")
{
    return QByteArray("<") + section + ">\n<LastVersion>" + version
        + "</LastVersion>\n<DownloadUrl>https://velmora.app/download/</DownloadUrl>\n"
          "<TitleText>A new Velmora</TitleText>\n<InfoText>"
        + info + "</InfoText>\n</" + section + ">\n";
}

// ---- The feed ----

struct ParseCase {
    const char* label;
    const char* text;
    const char* language;
    std::vector<std::pair<const char*, const char*>> fields; // empty: an error
    const char* reason; // the error's failure reason
};

// Has no state of its own; it gives the table below a suite to run in.
class FeedParsing : public ::testing::TestWithParam<ParseCase> { };

TEST_P(FeedParsing, SectionsAndFields)
{
    const ParseCase& c = GetParam();
    const VersionCheck::Parsed parsed
        = VersionCheck::parseVersionData(QString::fromUtf8(c.text), QString::fromUtf8(c.language));
    // An empty field list marks a case that must fail, and the comparison of fields is then
    // skipped.
    if (c.fields.empty()) {
        ASSERT_TRUE(parsed.error) << c.label;
        EXPECT_EQ(parsed.error->domain(), QStringLiteral("VersionCheckErrorDomain")) << c.label;
        // A missing section and a section without fields share this code, so the reason is what
        // tells them apart.
        EXPECT_EQ(parsed.error->code(), -2) << c.label;
        EXPECT_EQ(parsed.error->localizedDescription(), QStringLiteral("Version check failed."));
        EXPECT_EQ(parsed.error->localizedFailureReason(), QString::fromUtf8(c.reason)) << c.label;
        return;
    }
    // The error is dereferenced only when the assertion fails, and in that case there is one.
    ASSERT_FALSE(parsed.error) << c.label << ": "
                               << qPrintable(*parsed.error->localizedFailureReason());
    // The loop below looks up only the expected keys, so the size is what reveals an extra field.
    EXPECT_EQ(parsed.fields.size(), c.fields.size()) << c.label;
    for (const auto& [key, value] : c.fields)
        EXPECT_EQ(stringIn(parsed.fields, QString::fromUtf8(key)), QString::fromUtf8(value))
            << c.label << " " << key;
}

// The two sections carry different versions, so the result shows which one was read. English comes
// second, so a German user who gets 2.0 was given it by name and not because it was first.
const char* const kBoth
    = "<Italian>\n<LastVersion>2.1</LastVersion>\n<TitleText>Nuovo</TitleText>\n"
      "</Italian>\n<English>\n<LastVersion>2.0</LastVersion>\n"
      "<TitleText>New</TitleText>\n</English>\n";

// Field texts are taken unchanged: " Title &amp; more " keeps its spaces and its entity. A field
// runs from its first opening tag to its last closing tag, so <InfoText>a</InfoText> b
// <InfoText>c</InfoText> yields everything between, inner tags included. Tags match in any case,
// but a section has to begin its line, and two leading spaces are enough to hide it. Line breaks
// inside a field are kept.
INSTANTIATE_TEST_SUITE_P(Table, FeedParsing,
    ::testing::Values(
        ParseCase { "all four, unchanged",
            "<English>\n<LastVersion>1.10</LastVersion>\n<DownloadUrl>https://x.org/d</"
            "DownloadUrl>\n"
            "<TitleText> Title &amp; more </TitleText>\n<InfoText>line one\nline "
            "two</InfoText>\n</English>\n",
            "English",
            { { "LastVersion", "1.10" }, { "DownloadUrl", "https://x.org/d" },
                { "TitleText", " Title &amp; more " }, { "InfoText", "line one\nline two" } },
            "" },
        ParseCase { "the language's own section", kBoth, "Italian",
            { { "LastVersion", "2.1" }, { "TitleText", "Nuovo" } }, "" },
        ParseCase { "English for another language", kBoth, "German",
            { { "LastVersion", "2.0" }, { "TitleText", "New" } }, "" },
        ParseCase { "neither", "<French>\n<LastVersion>3</LastVersion>\n</French>\n", "Italian", {},
            "Localized data for Italian not found." },
        ParseCase { "tags in any case", "<english>\n<lastversion>4.0</LASTVERSION>\n</ENGLISH>\n",
            "English", { { "LastVersion", "4.0" } }, "" },
        ParseCase { "a section only at the start of a line",
            "  <English>\n<LastVersion>4.0</LastVersion>\n</English>\n", "English", {},
            "Localized data for English not found." },
        ParseCase { "two fields only",
            "<English>\n<DownloadUrl>https://a/</DownloadUrl><TitleText>T</TitleText>\n</"
            "English>\n",
            "English", { { "DownloadUrl", "https://a/" }, { "TitleText", "T" } }, "" },
        ParseCase { "beyond the basic plane",
            "<English>\n<TitleText>\xF0\x9F\x8E\x89 "
            "party</TitleText>\n<InfoText>\xF0\x9F\x9A\x80</InfoText>\n"
            "<LastVersion>5</LastVersion>\n</English>\n",
            "English",
            { { "TitleText", "\xF0\x9F\x8E\x89 party" }, { "InfoText", "\xF0\x9F\x9A\x80" },
                { "LastVersion", "5" } },
            "" },
        ParseCase { "greedy to the last closing tag",
            "<English>\n<InfoText>a</InfoText> b <InfoText>c</InfoText>\n</English>\n", "English",
            { { "InfoText", "a</InfoText> b <InfoText>c" } }, "" },
        ParseCase { "a section with no field", "<English>\nnothing here\n</English>\n", "English",
            {}, "No data found." },
        ParseCase { "no text", "", "English", {}, "Localized data for English not found." }));

// The name is the one used for the feed's section tags, so it has to be English whatever language
// the program runs in: "Italian", not "Italiano".
TEST(FeedLanguage, TheProgramsLanguageByItsEnglishName)
{
    Localization::setLanguage(QStringLiteral("it"));
    EXPECT_EQ(VersionCheck::feedLanguageName(), QStringLiteral("Italian"));
    Localization::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(VersionCheck::feedLanguageName(), QStringLiteral("English"));
    Localization::setLanguage(QString());
    EXPECT_EQ(VersionCheck::englishName(), QStringLiteral("English"));
}

// Digits are read as whole numbers: in 1.10 against 1.9 the first parts are equal and 10 is above
// 9, and 1.02 equals 1.2 because 02 is 2. When one version is the beginning of the other, the
// longer is newer, so 1.0 comes before 1.0.0 and an empty text before 1. Letters compare by their
// order. The result has to be exactly -1, 0 or 1, since the table compares for equality.
TEST(VersionOrder, RunsOfDigitsCompareByValue)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    for (const Case& c : { Case { "1.10", "1.9", 1 }, Case { "1.9", "1.10", -1 },
             Case { "1.10", "1.10", 0 }, Case { "2.1", "2.0", 1 }, Case { "1.0", "1.0.0", -1 },
             Case { "1.02", "1.2", 0 }, Case { "10", "9", 1 }, Case { "1.0b", "1.0a", 1 },
             Case { "", "1", -1 }, Case { "1.0.0", "1.0.0", 0 } }) {
        EXPECT_EQ(
            VersionCheck::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order)
            << c.a << " vs " << c.b;
    }
}

TEST(StrictUtf8, BadBytesAreNoText)
{
    EXPECT_EQ(VersionCheck::strictUtf8("plain"), QStringLiteral("plain"));
    // Empty input is valid and gives an empty text, which is not the same as the missing result
    // for bad bytes.
    EXPECT_EQ(VersionCheck::strictUtf8(""), QString());
    EXPECT_EQ(VersionCheck::strictUtf8("caf\xC3\xA9"), QStringLiteral("café"));
    // None of these is valid UTF-8; one of them, for instance, stops in the middle of a sequence.
    // The reading must give no result at all rather than a text with replacement characters.
    for (const QByteArray& bad : { QByteArray("caf\xE9"), QByteArray("\xFF\xFE"),
             QByteArray("\xC0\xAF"), QByteArray("abc\xE2\x82"), QByteArray("\xED\xA0\x80") })
        EXPECT_FALSE(VersionCheck::strictUtf8(bad)) << bad.toHex().constData();
}

TEST(VersionCheckErrorTexts, TheFourTexts)
{
    Localization::setLanguage(QStringLiteral("en"));
    const auto feedError = VersionCheckError::feedError(QStringLiteral("No data found."));
    EXPECT_EQ(feedError->localizedDescription(), QStringLiteral("Version check failed."));
    EXPECT_EQ(feedError->localizedFailureReason(), QStringLiteral("No data found."));
    EXPECT_EQ(feedError->localizedRecoverySuggestion(),
        QStringLiteral(
            "Please check if there is an update for Velmora in the download page of our website."));
    EXPECT_EQ(feedError->localizedRecoveryOptions(),
        QStringList({ QStringLiteral("Go to Download Page"), QStringLiteral("Cancel") }));

    // A request's error: its own description; the underlying error's reason; then the default.
    const auto underlying = std::make_shared<const AppError>(QStringLiteral("Socket"), 7,
        AppError::UserInfo {
            { AppError::failureReasonKey(), QStringLiteral("Refused by peer.") } });
    const VersionCheckError request(VersionCheckError::requestErrorDomain(), 1,
        { { AppError::descriptionKey(), QStringLiteral("Connection refused") },
            { AppError::underlyingErrorKey(), underlying } });
    EXPECT_EQ(request.localizedDescription(), QStringLiteral("Connection refused"));
    EXPECT_EQ(request.localizedFailureReason(), QStringLiteral("Refused by peer."));
    // With no user info at all the reason falls back to the default, and the description is built
    // from the domain and the code.
    const VersionCheckError bare(VersionCheckError::requestErrorDomain(), 3);
    EXPECT_EQ(bare.localizedFailureReason(), QStringLiteral("Try again later."));
    EXPECT_EQ(bare.localizedDescription(),
        QStringLiteral("The operation couldn’t be completed. (QNetworkReplyErrorDomain error 3.)"));
    // Code 0 is the up-to-date result, which leaves nothing to recover from and so offers no
    // buttons.
    const VersionCheckError zero(VersionCheckError::errorDomain(), 0);
    EXPECT_TRUE(zero.localizedRecoveryOptions().isEmpty());
    Localization::setLanguage(QString());
}

// ---- Against a loopback server ----

class CountingCheck : public VersionCheck {
public:
    // Only counts the call and does not pass it on to the base class, so an announcement has no
    // other effect in these tests.
    void newVersionAvailable() override { ++announced; }
    int announced = 0;
};

class VersionCheckNetwork : public ::testing::Test {
protected:
    VersionCheckNetwork()
    {
        running(QStringLiteral("1.9"));
        // Names this fixture's checker as the sender and keeps a copy of what the notification
        // carried, so a test can hold it against the checker's own dictionary.
        m_observation = NotificationCenter::defaultCenter().addObserver(
            VersionCheck::notificationName(), &checker, [this](const Notification& n) {
                ++notifications;
                lastInfo = n.userInfo;
            });
    }
    ~VersionCheckNetwork() override
    {
        // Both settings belong to the process, so they are put back for the tests that follow.
        BundleInfo::setInfoDictionary(std::nullopt);
        Localization::setLanguage(QString());
    }
    void running(const QString& version)
    {
        QVariantMap info = BundleInfo::infoDictionary();
        info.insert(QStringLiteral("CFBundleShortVersionString"), version);
        BundleInfo::setInfoDictionary(info);
    }
    // Checks once and waits for the answer.
    bool checkAndWait(const QUrl& url, int ms = 10000)
    {
        // Read before the check starts, so an answer given during check() itself would also be
        // noticed.
        const int before = notifications;
        checker.check(url);
        // Waiting this way keeps the event loop running, without which the reply could not arrive.
        // The result is false when the time runs out.
        return QTest::qWaitFor([&] { return notifications > before; }, ms);
    }

    // Members are built in this order and destroyed in reverse, so the scoped defaults exist
    // before the checker and outlast it.
    ScopedDefaults defaults;
    ScriptedHttpServer server;
    CountingCheck checker;
    int notifications = 0;
    VersionDictionary lastInfo;
    Observation m_observation;
};

TEST_F(VersionCheckNetwork, ANewerVersionIsAnnouncedWithTheFourFields)
{
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    ASSERT_TRUE(checkAndWait(server.url()));
    EXPECT_EQ(checker.announced, 1);
    const VersionDictionary& d = checker.versionDictionary();
    // Four entries means the fields alone, with no error beside them.
    EXPECT_EQ(d.size(), 4u);
    EXPECT_EQ(stringIn(d, QStringLiteral("LastVersion")), QStringLiteral("1.10"));
    EXPECT_EQ(stringIn(d, QStringLiteral("DownloadUrl")),
        QStringLiteral("https://velmora.app/download/"));
    EXPECT_EQ(stringIn(d, QStringLiteral("TitleText")), QStringLiteral("A new Velmora"));
    EXPECT_EQ(stringIn(d, QStringLiteral("InfoText")), QStringLiteral("Faster and kinder."));
    EXPECT_EQ(lastInfo.size(), 4u);
    const std::optional<Date> checked = Settings::lastUpdatesCheck();
    ASSERT_TRUE(checked);
    // A completed check stores its time, here within two seconds of the main loop's clock.
    EXPECT_NEAR(*checked, RunLoop::main().now(), 2);
    // One GET, for the feed's path, never from a cache.
    ASSERT_EQ(server.getCount(), 1);
    EXPECT_TRUE(server.requests()[0].startsWith("GET /version_checking/Velmora.xml HTTP/1.1"));
    // Header names are not case-sensitive, so the request is lowered before the search.
    EXPECT_TRUE(server.requests()[0].toLower().contains("cache-control: no-cache"));
}

TEST_F(VersionCheckNetwork, TheSameOrAnOlderVersionIsUpToDate)
{
    running(QStringLiteral("1.10"));
    for (const char* version : { "1.9", "1.10" }) {
        server.queueReply(ScriptedHttpServer::ok(feed("English", version)));
        ASSERT_TRUE(checkAndWait(server.url())) << version;
        const auto error = errorIn(checker.versionDictionary());
        ASSERT_TRUE(error) << version;
        // The error takes the place of the feed's fields, even though the feed was read without
        // trouble.
        EXPECT_EQ(checker.versionDictionary().size(), 1u);
        EXPECT_EQ(error->domain(), QStringLiteral("VersionCheckErrorDomain"));
        // Being up to date is reported as an error with code 0, while unusable feeds use -2.
        // Unlike those and the failed requests, it does store the date of the check.
        EXPECT_EQ(error->code(), 0);
        EXPECT_EQ(error->localizedDescription(), QStringLiteral("You're up-to-date."));
        EXPECT_EQ(error->localizedFailureReason(),
            QStringLiteral("Velmora 1.10 is currently the newest version available."));
        EXPECT_TRUE(Settings::lastUpdatesCheck());
    }
    EXPECT_EQ(checker.announced, 0);
}

TEST_F(VersionCheckNetwork, AFeedWithoutAVersionStoresNoDateAndAnnouncesNothing)
{
    // The feed can be read but has no LastVersion, so there is nothing to compare. The two fields
    // are handed on without an error, yet the check does not count as completed.
    server.setDefaultReply(ScriptedHttpServer::ok(
        "<English>\n<DownloadUrl>https://a/</DownloadUrl><TitleText>T</TitleText>\n</English>\n"));
    ASSERT_TRUE(checkAndWait(server.url()));
    EXPECT_EQ(checker.versionDictionary().size(), 2u);
    EXPECT_FALSE(errorIn(checker.versionDictionary()));
    EXPECT_FALSE(Settings::lastUpdatesCheck());
    EXPECT_EQ(checker.announced, 0);
}

TEST_F(VersionCheckNetwork, TheItalianSectionForAnItalianUser)
{
    Localization::setLanguage(QStringLiteral("it"));
    // The running version is 1.9, so either section would be news. The Italian one is taken
    // although it comes second and has the lower number.
    server.setDefaultReply(
        ScriptedHttpServer::ok(feed("English", "9.0") + feed("Italian", "8.0", "Più veloce.")));
    ASSERT_TRUE(checkAndWait(server.url()));
    EXPECT_EQ(stringIn(checker.versionDictionary(), QStringLiteral("LastVersion")),
        QStringLiteral("8.0"));
    EXPECT_EQ(stringIn(checker.versionDictionary(), QStringLiteral("InfoText")),
        QStringLiteral("Più veloce."));
}

TEST_F(VersionCheckNetwork, FailedRequestsAreReportedWithTheirOwnError)
{
    struct Case {
        const char* label;
        // A function rather than a value, so the address is worked out when its case runs.
        std::function<QUrl()> url;
        QNetworkReply::NetworkError code;
    };
    const quint16 closed = ScriptedHttpServer::closedPort();
    // Applies to the first case only; the request to the closed port never gets to this server.
    server.setDefaultReply({ 404, "not here" });
    for (const Case& c :
        { Case { "404", [&] { return server.url(); }, QNetworkReply::ContentNotFoundError },
            Case { "closed port",
                [&] {
                    return QUrl(QStringLiteral("http://127.0.0.1:%1/version_checking/Velmora.xml")
                                    .arg(closed));
                },
                QNetworkReply::ConnectionRefusedError } }) {
        const int before = notifications;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(checkAndWait(c.url())) << c.label;
        const std::string out = testing::internal::GetCapturedStdout();
        // One failed check gives exactly one notification.
        EXPECT_EQ(notifications, before + 1) << c.label;
        const auto error = errorIn(checker.versionDictionary());
        ASSERT_TRUE(error) << c.label;
        EXPECT_EQ(checker.versionDictionary().size(), 1u);
        EXPECT_EQ(error->domain(), QStringLiteral("QNetworkReplyErrorDomain")) << c.label;
        EXPECT_EQ(error->code(), int(c.code)) << c.label;
        EXPECT_FALSE(error->localizedDescription().isEmpty());
        EXPECT_EQ(error->localizedFailureReason(), QStringLiteral("Try again later.")) << c.label;
        // The output has to start with this whole line, including its line break, and the text in
        // it is the same one the error carries.
        EXPECT_EQ(out.rfind("Error retrieving versions data: "
                          + error->localizedDescription().toStdString() + "\n",
                      0),
            0u)
            << c.label << ": " << out;
    }
    // Neither failure stored a date, so a failed request does not pass for a completed check.
    EXPECT_FALSE(Settings::lastUpdatesCheck());
}

TEST_F(VersionCheckNetwork, AServerThatNeverAnswersTimesOutAfterFiveSeconds)
{
    // The server takes the request and sends nothing back, which leaves only the checker's own
    // time limit to end it.
    server.setDefaultReply({ 200, {}, ScriptedHttpServer::Behaviour::Stall });
    // Measures real time, because the limit applies to a real connection. The wait of 15 seconds
    // is well above the expected five, so a late timeout is caught by the bounds below and a
    // missing one by the assertion.
    QElapsedTimer clock;
    clock.start();
    // Keeps the printed failure out of the test's output; the text is not examined here.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(checkAndWait(server.url(), 15000));
    testing::internal::GetCapturedStdout();
    const double seconds = clock.elapsed() / 1000.0;
    // The bounds leave half a second below the five and a second and a half above, for timer
    // accuracy and a busy machine.
    EXPECT_GE(seconds, 4.5);
    EXPECT_LE(seconds, 6.5);
    const auto error = errorIn(checker.versionDictionary());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), int(QNetworkReply::TimeoutError));
    EXPECT_EQ(error->localizedDescription(), QStringLiteral("The request timed out."));
    EXPECT_EQ(error->localizedFailureReason(), QStringLiteral("Try again later."));
}

TEST_F(VersionCheckNetwork, UnusableBodiesAreThisChecksFailure)
{
    struct Case {
        const char* label;
        ScriptedHttpServer::Reply reply;
        const char* reason;
    };
    QByteArray large = feed("English", "9.9");
    // A complete feed for version 9.9 followed by as many spaces as the limit allows in total, so
    // the body exceeds the limit by the length of the feed. Apart from its size it would be a good
    // answer, so only the size can be the reason for refusing it.
    large += QByteArray(VersionCheck::maximumReplySize, ' ');
    // Bytes that are not UTF-8 are reported like a feed without data. The last case sends the
    // large body without announcing its length, so the limit has to hold for the bytes received
    // and not just for a header.
    for (const Case& c :
        { Case { "not UTF-8", ScriptedHttpServer::ok(feed("English", "9.9", "caf\xE9")),
              "No data found." },
            Case { "too large", ScriptedHttpServer::ok(large),
                "The update information is too large." },
            Case { "too large without a length",
                { 200, large, ScriptedHttpServer::Behaviour::Answer, false },
                "The update information is too large." } }) {
        // The last result must not be handed out again as this check's.
        checker.setVersionDictionary({ { QStringLiteral("LastVersion"), QStringLiteral("0.1") } });
        server.queueReply(c.reply);
        ASSERT_TRUE(checkAndWait(server.url())) << c.label;
        const auto error = errorIn(checker.versionDictionary());
        ASSERT_TRUE(error) << c.label;
        // A single entry means that the version put in beforehand is gone and only this check's
        // error remains.
        EXPECT_EQ(checker.versionDictionary().size(), 1u) << c.label;
        EXPECT_EQ(error->code(), -2) << c.label;
        EXPECT_EQ(error->localizedFailureReason(), QString::fromUtf8(c.reason)) << c.label;
        // Version 9.9 is above the running 1.9, so an announcement here would mean that the
        // refused body had been used.
        EXPECT_EQ(checker.announced, 0) << c.label;
    }
}

TEST_F(VersionCheckNetwork, AChecksAskedWhileOneIsInFlightIsAnsweredByIt)
{
    server.setDefaultReply(ScriptedHttpServer::ok(feed("English", "1.10")));
    checker.check(server.url());
    // The checker counts as busy as soon as check() returns, and this is what makes the next two
    // calls join the first.
    EXPECT_TRUE(checker.isChecking());
    checker.check(server.url());
    checker.check(server.url());
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications > 0; }, 10000));
    // Leaves time for a second notification or request to turn up, as the wait above ends with the
    // first one.
    QTest::qWait(200);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(server.getCount(), 1);
    EXPECT_FALSE(checker.isChecking());
    // Once answered, the next one goes out.
    ASSERT_TRUE(checkAndWait(server.url()));
    EXPECT_EQ(server.getCount(), 2);
}

} // namespace
