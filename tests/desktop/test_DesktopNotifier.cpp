// DesktopNotifierDBus against python3-dbusmock's notification notificationDaemon on a private bus.
#include "BusSuite.h"

#include "DesktopNotifierFake.h"
#include "desktop/DesktopNotifierDBus.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {
// The dbusmock template that startDaemon() loads. methodCalls(), serviceOf() and pathOf() take the
// same name, so calls are read from the daemon that was started.
const QString notificationDaemon = QStringLiteral("notification_daemon");
const QString timerId = QStringLiteral("tavrinTimerNotification");

// One recorded Notify call by name instead of argument position. The actions, args[5], and the
// timeout, args[7], are not kept.
struct Notify {
    QString app;
    uint replaces = 0;
    QString summary;
    QString body;
    QString icon;
    QVariantMap hints;
};

// The a{sv} of a recorded call, its variants unwrapped.
QVariantMap hintsOf(const QVariant& recorded)
{
    // qdbus_cast also demarshals a map still held as a QDBusArgument, which a plain toMap() would
    // leave empty.
    QVariantMap hints = qdbus_cast<QVariantMap>(recorded);
    for (auto it = hints.begin(); it != hints.end(); ++it) {
        if (it->canConvert<QDBusVariant>())
            *it = it->value<QDBusVariant>().variant();
    }
    return hints;
}

// startBus() runs once for the suite, so the tests share s_bus. A test that needs the daemon
// starts it itself and gives its notifier a new connection.
class DesktopNotifierTest : public BusSuite<> {
protected:
    static void SetUpTestSuite() { startBus(); }

    // Reports a failed start as a non-fatal failure, so the caller has to stop the test with
    // ASSERT_TRUE. An ASSERT here would not compile, since it needs a function returning void.
    static bool startDaemon(const QString& parameters = {})
    {
        const bool ok = s_bus->startTemplate(notificationDaemon, parameters);
        if (!ok)
            ADD_FAILURE() << s_bus->error().toStdString();
        return ok;
    }

    // A snapshot of the daemon's log, oldest call first. Take it after settle(), or calls still on
    // their way may be absent.
    static std::vector<Notify> notifies()
    {
        std::vector<Notify> out;
        for (const QVariantList& args :
            s_bus->methodCalls(notificationDaemon, QStringLiteral("Notify"))) {
            // The notification specification gives Notify eight arguments. The check also guards
            // the indexing up to args[6]; a call of another size is reported and left out of the
            // result.
            if (args.size() != 8) {
                ADD_FAILURE() << "Notify with " << args.size() << " arguments";
                continue;
            }
            // Aggregate initialisation follows the members of Notify, not the wire order: the icon
            // is args[2] but comes after the body, args[4].
            out.push_back({ args[0].toString(), args[1].toUInt(), args[3].toString(),
                args[4].toString(), args[2].toString(), hintsOf(args[6]) });
        }
        return out;
    }

    // notify() returns before the server has answered, so serverId() and notifies() can be relied
    // on only once this has returned true.
    static bool settle(const DesktopNotifierDBus& notifier)
    {
        return DBusTestBus::waitUntil([&] { return notifier.isIdle(); });
    }
};
} // namespace

TEST_F(DesktopNotifierTest, EachCallIsOneNotifyAndTheNextReplacesTheLastByItsServerId)
{
    ASSERT_TRUE(startDaemon());
    DesktopNotifierDBus notifier(s_bus->newConnection());

    notifier.notify(timerId, QStringLiteral("Work session ended"), QStringLiteral("Take a break!"));
    ASSERT_TRUE(settle(notifier));
    // The daemon chooses the number, so the test remembers it instead of expecting a fixed one.
    const std::optional<uint> first = notifier.serverId(timerId);
    ASSERT_TRUE(first.has_value());

    notifier.notify(timerId, QStringLiteral("The break is over"), QStringLiteral("Time to work"));
    ASSERT_TRUE(settle(notifier));

    const std::vector<Notify> sent = notifies();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].app, QStringLiteral("Velmora"));
    // Zero means "replaces nothing" in the specification; the first post has no server id to name
    // yet.
    EXPECT_EQ(sent[0].replaces, 0u);
    EXPECT_EQ(sent[0].summary, QStringLiteral("Work session ended"));
    EXPECT_EQ(sent[0].body, QStringLiteral("Take a break!"));
    EXPECT_EQ(sent[1].app, QStringLiteral("Velmora"));
    EXPECT_EQ(sent[1].replaces, *first);
    EXPECT_EQ(sent[1].summary, QStringLiteral("The break is over"));
    EXPECT_EQ(sent[1].body, QStringLiteral("Time to work"));
    EXPECT_EQ(notifier.serverId(timerId), first); // the server kept the replaced id
}

TEST_F(DesktopNotifierTest, BackToBackCallsGoOutInOrderAndStillReplace)
{
    ASSERT_TRUE(startDaemon());
    DesktopNotifierDBus notifier(s_bus->newConnection());
    notifier.notify(timerId, QStringLiteral("one"), QStringLiteral("1"));
    // There is no settle() in between: the server id of "one" is not known yet when "two" is
    // posted. To carry it, "two" has to wait for that answer inside the notifier.
    notifier.notify(timerId, QStringLiteral("two"), QStringLiteral("2"));
    notifier.notify(QStringLiteral("other"), QStringLiteral("three"), QStringLiteral("3"));
    ASSERT_TRUE(settle(notifier));

    const std::vector<Notify> sent = notifies();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].summary, QStringLiteral("one"));
    EXPECT_EQ(sent[0].replaces, 0u);
    EXPECT_EQ(sent[1].summary, QStringLiteral("two"));
    // The id read at the end can stand for that of the first call, because the daemon keeps the id
    // of a notification it replaces. value_or(999) turns an absent id into an ordinary mismatch.
    EXPECT_EQ(sent[1].replaces, notifier.serverId(timerId).value_or(999));
    EXPECT_NE(sent[1].replaces, 0u);
    EXPECT_EQ(sent[2].summary, QStringLiteral("three"));
    EXPECT_EQ(sent[2].replaces, 0u) << "another identifier replaces nothing of ours";
    // This also fails if neither identifier has an id, since two empty optionals compare equal.
    EXPECT_NE(notifier.serverId(QStringLiteral("other")), notifier.serverId(timerId));
}

TEST_F(DesktopNotifierTest, TheBodyShowsAsPlainTextOnServersWithAndWithoutMarkup)
{
    const QString body = QStringLiteral("Tom & Jerry <b>not bold</b>");
    struct Case {
        const char* capabilities; // empty: the template's defaults, which include body-markup
        QString expectedBody;
    };
    // A server that reads markup must get the body escaped, or it would show bold text. One that
    // offers just "body" must get it raw, or the user would read a literal &lt;b&gt;.
    const Case cases[] = {
        { "", QStringLiteral("Tom &amp; Jerry &lt;b&gt;not bold&lt;/b&gt;") },
        { "body", body },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capabilities);
        const QString parameters = *c.capabilities
            ? QStringLiteral("{\"capabilities\": \"%1\"}").arg(QLatin1String(c.capabilities))
            : QString();
        // The daemon is started anew in each pass and exactly one call is expected below, so a
        // start has to begin with an empty log.
        ASSERT_TRUE(startDaemon(parameters));
        DesktopNotifierDBus notifier(s_bus->newConnection());
        notifier.notify(timerId, QStringLiteral("A & <B>"), body);
        ASSERT_TRUE(settle(notifier));
        const std::vector<Notify> sent = notifies();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].summary, QStringLiteral("A & <B>")) << "the summary is never markup";
        EXPECT_EQ(sent[0].body, c.expectedBody);
    }
}

TEST_F(DesktopNotifierTest, WithoutAServiceTheCallReturnsAtOnceAndALaterServerIsUsed)
{
    // The bus is shared, so an earlier test may have left the daemon running; it must be gone for
    // the call to find no service.
    s_bus->stopTemplate(notificationDaemon);
    DesktopNotifierDBus notifier(s_bus->newConnection());
    QElapsedTimer clock;
    clock.start();
    notifier.notify(timerId, QStringLiteral("lost"), QStringLiteral("nobody listens"));
    EXPECT_LT(clock.elapsed(), 100);
    ASSERT_TRUE(settle(notifier));
    // A call that fails still ends, so the notifier becomes idle, but it leaves no server id
    // behind.
    EXPECT_FALSE(notifier.serverId(timerId).has_value());

    ASSERT_TRUE(startDaemon());
    notifier.notify(timerId, QStringLiteral("found"), QStringLiteral("now someone does"));
    ASSERT_TRUE(settle(notifier));
    const std::vector<Notify> sent = notifies();
    // One call and not two: the lost notification is not kept and sent again when a server
    // appears.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].summary, QStringLiteral("found"));
}

TEST_F(DesktopNotifierTest, ASlowServerNeverBlocksTheCaller)
{
    ASSERT_TRUE(startDaemon());
    // The notificationDaemon now takes a second to answer anything about its capabilities.
    const QDBusMessage reply = s_bus->call(DBusTestBus::serviceOf(notificationDaemon),
        DBusTestBus::pathOf(notificationDaemon), QStringLiteral("org.freedesktop.DBus.Mock"),
        QStringLiteral("AddMethod"),
        { QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"),
            QString(), QStringLiteral("as"),
            QStringLiteral("import time; time.sleep(0.5); ret = []") });
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();

    DesktopNotifierDBus notifier(s_bus->newConnection());
    QElapsedTimer clock;
    clock.start();
    notifier.notify(timerId, QStringLiteral("slow"), QStringLiteral("server"));
    notifier.notify(timerId, QStringLiteral("slower"), QStringLiteral("server"));
    // Both calls together must return long before the 500 ms sleep can be over, the second one
    // while the first is still pending.
    EXPECT_LT(clock.elapsed(), 100);
    ASSERT_TRUE(settle(notifier));
    // The bound lies a little under the 500 ms sleep to allow for timer tolerance. Without it, a
    // notifier that did not wait for the slow method would pass the 100 ms check for the wrong
    // reason.
    EXPECT_GE(clock.elapsed(), 400) << "the server was not slow: the test proves nothing";
    EXPECT_EQ(notifies().size(), 2u);
}

TEST_F(DesktopNotifierTest, ADisconnectedBusDoesNothing)
{
    // Qt gives an unconnected QDBusConnection for an unknown name, so this test needs neither bus
    // nor daemon.
    DesktopNotifierDBus notifier(QDBusConnection(QStringLiteral("velmora-no-such-bus")));
    notifier.notify(timerId, QStringLiteral("x"), QStringLiteral("y"));
    // Checked without settle(): with no connection no reply can arrive, so the request must not be
    // left pending even briefly.
    EXPECT_TRUE(notifier.isIdle());
}

TEST(DesktopNotifierDBus, EscapesOnlyWhatMarkupReads)
{
    // The input is plain text, so an entity in it is escaped again and shows as typed: "&amp;"
    // becomes "&amp;amp;". The ampersand has to be replaced before the brackets, or "<" would turn
    // into "&lt;" and then "&amp;lt;". Quotes stay, as they matter only inside a tag.
    const std::pair<const char*, const char*> cases[] = {
        { "plain", "plain" },
        { "a < b > c", "a &lt; b &gt; c" },
        { "R&D", "R&amp;D" },
        { "&amp;", "&amp;amp;" },
        { "\"quotes\" and 'apostrophes'", "\"quotes\" and 'apostrophes'" },
        { "Pausa caffè ☕", "Pausa caffè ☕" },
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(DesktopNotifierDBus::escapeMarkup(QString::fromUtf8(in)), QString::fromUtf8(out))
            << in;
}

TEST(DesktopNotifierFake, KeepsEveryRequestInOrder)
{
    DesktopNotifierFake fake;
    fake.notify(timerId, QStringLiteral("a"), QStringLiteral("b"));
    fake.notify(timerId, QStringLiteral("c"), QStringLiteral("d"));
    ASSERT_EQ(fake.requests().size(), 2u);
    // The outer parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    EXPECT_EQ(fake.requests()[1],
        (DesktopNotifierFake::Request { timerId, QStringLiteral("c"), QStringLiteral("d") }));
    DesktopNotifier::setShared(&fake);
    EXPECT_EQ(&DesktopNotifier::shared(), &fake);
    // The fake is a local object, so it must be withdrawn before it goes out of scope, or the
    // shared pointer would dangle.
    DesktopNotifier::setShared(nullptr);
}

TEST_F(DesktopNotifierTest, EachNotificationCarriesTheProgramsIconAndDesktopEntry)
{
    ASSERT_TRUE(startDaemon());
    // The desktop file name is global to the application, so the old value is kept and put back
    // for the tests that follow.
    const QString before = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    DesktopNotifierDBus notifier(s_bus->newConnection());
    notifier.notify(timerId, QStringLiteral("Work session ended"), QStringLiteral("Take a break!"));
    ASSERT_TRUE(settle(notifier));
    QGuiApplication::setDesktopFileName(before);

    const std::vector<Notify> sent = notifies();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].icon, QStringLiteral("velmora"));
    EXPECT_EQ(
        sent[0].hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("velmora"));
}
