// Session control against the Linux adapters on a private bus: python3-dbusmock's logind for
// sleep and wake with the sleep lock, and its notification daemon for the end-of-session
// notifications. Time still moves on the virtual loop; only the bus is real.
#include "test_SessionSupport.h"

#include "BusSuite.h"

#include "desktop/DesktopNotifierDBus.h"
#include "desktop/SystemEventsLinux.h"

#include <QDBusArgument>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {
const QString logind = QStringLiteral("logind");
const QString notificationDaemon = QStringLiteral("notification_daemon");

class SessionDesktopTest : public BusSuite<SessionTest> {
protected:
    // Only logind runs for the whole suite. The test that needs the notification daemon starts it
    // and stops it again.
    static void SetUpTestSuite() { startBus({ logind }); }

    static bool holdsSleepLock()
    {
        // Asks the mock itself who holds a lock, so the answer does not depend on what the adapter
        // believes about its own state.
        const QDBusMessage reply
            = s_bus->call(DBusTestBus::serviceOf(logind), DBusTestBus::pathOf(logind),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        // An error or an empty reply counts as no lock.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        bool found = false;
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            // Each entry is a structure of four strings and two unsigned numbers. All six are read
            // in this order, though only the first and the fourth matter, because the stream has
            // to reach the end of the structure.
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            found = found || (what == QStringLiteral("sleep") && mode == QStringLiteral("delay"));
        }
        list.endArray();
        return found;
    }
    static bool prepareForSleep(bool start)
    {
        // True announces the coming sleep, false the wake after it.
        return s_bus->emitSignal(
            logind, QStringLiteral("PrepareForSleep"), QStringLiteral("b"), { start });
    }
    // A 50 min work session on A, `minutes` in.
    std::shared_ptr<TavrinTask> runFor(double minutes)
    {
        session().workDuration = 3000;
        auto a = makeTask(QStringLiteral("A"));
        manager->startWork(a);
        // The half second leaves the clock between two ticks: 10 minutes give 600.5 s.
        run(minutes * 60 + 0.5);
        return a;
    }

    QTemporaryDir zones;
};

// Puts `events` in place of the fixture's fake for the scope.
struct UseSystemEvents {
    // Holds a plain pointer and owns nothing. Declare the guard after its adapter: locals are
    // destroyed in reverse order, so the pointer is cleared before the adapter is gone. The end of
    // the scope sets null and does not put the earlier object back.
    explicit UseSystemEvents(SystemEvents& events) { SystemEvents::setShared(&events); }
    ~UseSystemEvents() { SystemEvents::setShared(nullptr); }
};
struct UseNotifier {
    explicit UseNotifier(DesktopNotifier& notifier) { DesktopNotifier::setShared(&notifier); }
    ~UseNotifier() { DesktopNotifier::setShared(nullptr); }
};

} // namespace

TEST_F(SessionDesktopTest, LogindsSleepPausesWithinASecondUnderTheLockAndItsWakeResumes)
{
    SystemEventsLinux linuxEvents(
        s_bus->newConnection(), NotificationCenter::defaultCenter(), zones.path());
    // Without the subscription the signals below would reach nobody and each wait would end in a
    // less telling failure.
    ASSERT_TRUE(linuxEvents.isListeningToLogind());
    UseSystemEvents use(linuxEvents);

    auto a = runFor(10);
    // The bus works in real time while the session's clock stands still, so replies and signals
    // are waited for and not reached by advancing the loop.
    ASSERT_TRUE(DBusTestBus::waitUntil([] { return holdsSleepLock(); }))
        << "the sleep lock is taken while the session runs";
    log->clear();

    ASSERT_TRUE(prepareForSleep(true));
    // The signal sets the flag first and the pause follows on the next tick, hence the 1.1 s
    // below. The lock has to hold for that long.
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return manager->sleepPaused(); }));
    const Date announced = t();
    run(1.1);
    const auto paused = log->matching("paused(A)");
    ASSERT_EQ(paused.size(), 1u);
    EXPECT_LE(paused[0].at - announced, 1.1);
    EXPECT_EQ(work().state(), State::paused);
    ASSERT_EQ(a->sessions().size(), 1u);
    const auto closed = a->sessions()[0];
    EXPECT_FALSE(closed->isRunning());
    EXPECT_NEAR(closed->duration(), 600, 1.1) << "closed at about 10 min";
    EXPECT_TRUE(DBusTestBus::waitUntil([] { return !holdsSleepLock(); }))
        << "released once paused, so the machine may sleep";

    loop().suspend(1800);
    ASSERT_TRUE(prepareForSleep(false));
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return log->count("resumed(A)") == 1; }));
    EXPECT_EQ(manager->activeTask(), a);
    ASSERT_TRUE(session().currentRun);
    // The gap is 1800 s, the window for a 3000 s session only 150 s. The countdown goes on, but
    // its time is recorded in a new run.
    EXPECT_NE(session().currentRun, closed) << "the gap exceeds the resume window";
    run(2.5);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_NEAR(log->lastRemaining(), 2400, 2.2) << "about 40 min remaining";
    EXPECT_TRUE(DBusTestBus::waitUntil([] { return holdsSleepLock(); })) << "taken again";
}

TEST_F(SessionDesktopTest, WithoutPauseOnSleepASleepSeenOnlyByTheClocksLeavesTheCountAsItWas)
{
    SystemEventsLinux linuxEvents(
        s_bus->newConnection(), NotificationCenter::defaultCenter(), zones.path());
    UseSystemEvents use(linuxEvents);
    set->pauseOnSleep = false;
    runFor(10);
    const double before = log->lastRemaining();
    loop().suspend(1800); // logind says nothing
    // Two seconds awake are all that may be missing from the count, although the clocks have
    // jumped by 1800 s.
    run(2);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_NEAR(log->lastRemaining(), before - 2, 1.1);
    EXPECT_FALSE(holdsSleepLock()) << "no lock without pauseOnSleep";
}

TEST_F(SessionDesktopTest, EachEndedSessionIsOneNotifyAndTheNextReplacesIt)
{
    ASSERT_TRUE(s_bus->startTemplate(notificationDaemon)) << s_bus->error().toStdString();
    DesktopNotifierDBus desktop(s_bus->newConnection());
    UseNotifier use(desktop);
    auto a = makeTask(QStringLiteral("A"));

    manager->startWork(a);
    run(61);
    // Notify is answered later, and the server's id is known only after the answer. Reading it
    // earlier could find nothing.
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return desktop.isIdle(); }));
    const std::optional<uint> first = desktop.serverId(QStringLiteral("tavrinTimerNotification"));
    ASSERT_TRUE(first);

    manager->startWork(a);
    run(10);
    manager->existingTavrinWork()->stop(); // an early stop: no notification
    loop().drain();
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return desktop.isIdle(); }));
    // Still the single call from the first session, counted once the notifier is idle so that a
    // late call would be seen.
    ASSERT_EQ(s_bus->methodCalls(notificationDaemon, QStringLiteral("Notify")).size(), 1u)
        << "one per ended session, none for an early stop";

    session().breakDuration = 60;
    manager->startBreak(a);
    run(61);
    // The work session and the break completed; the session stopped after 10 s does not count.
    ASSERT_EQ(log->count("complete"), 2);
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return desktop.isIdle(); }));
    std::vector<QVariantList> calls;
    calls = s_bus->methodCalls(notificationDaemon, QStringLiteral("Notify"));
    ASSERT_EQ(calls.size(), 2u);
    // Notify takes eight arguments. Checking the number first keeps the indexing below in range.
    ASSERT_EQ(calls[0].size(), 8);
    EXPECT_EQ(calls[0][0].toString(), QStringLiteral("Velmora"));
    // The second argument names the notification to replace. It is 0 for the first one, which
    // stands alone, and the id from the server for the next.
    EXPECT_EQ(calls[0][1].toUInt(), 0u);
    EXPECT_EQ(calls[0][3].toString(), QStringLiteral("Work session ended"));
    EXPECT_EQ(calls[0][4].toString(), QStringLiteral("Take a break!"));
    ASSERT_EQ(calls[1].size(), 8);
    EXPECT_EQ(calls[1][1].toUInt(), *first) << "replaces the first";
    EXPECT_EQ(calls[1][3].toString(), QStringLiteral("The break is over"));
    EXPECT_EQ(calls[1][4].toString(), QStringLiteral("Time to work"));
    // The bus is shared by the suite, so the daemon must not stay up for the other tests.
    s_bus->stopTemplate(notificationDaemon);
}

TEST_F(SessionDesktopTest, WithoutANotificationServiceTheSessionStillEndsAtOnce)
{
    // Stopped here as well, since a failed ASSERT in the test above returns before its own stop.
    s_bus->stopTemplate(notificationDaemon);
    DesktopNotifierDBus desktop(s_bus->newConnection());
    UseNotifier use(desktop);
    auto a = makeTask(QStringLiteral("A"));
    manager->startWork(a);
    run(60);
    QElapsedTimer clock;
    // Measures real time, while run(1) moves only the virtual clock. A blocking call to the absent
    // service would show up here.
    clock.start();
    run(1); // the tick that ends the session, and its end
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(log->count("complete(A)"), 1);
    EXPECT_EQ(app.sessionEndedPresented, 1);
    EXPECT_EQ(set->sessionsCompleted, 1);
    // The end of the session has been saved even though no notification could be shown.
    EXPECT_FALSE(context().hasChanges());
}
