// System events: the clock-based sleep detector, the zone watcher, and the Linux adapter
// against python3-dbusmock's logind and timedated on a private bus.
#include "BusSuite.h"
#include "TestSupport.h"

#include "SystemEventsFake.h"
#include "desktop/SystemEventsLinux.h"
#include "platform/SleepDetector.h"
#include "platform/Time.h"

#include <QDBusArgument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace {
const QString logind = QStringLiteral("logind");
const QString timedated = QStringLiteral("timedated");
// No connection was ever opened under this name, so a QDBusConnection made from it is not
// connected. That is how a test runs without a bus.
const QString noBus = QStringLiteral("velmora-no-such-bus");

// Everything a SystemEvents posts on a centre of its own.
struct Recorder {
    struct Event {
        QString name;
        // No real sleep is negative, so -1 shows that a notification carried no length at all,
        // which differs from a length of zero.
        double slept = -1;
        bool announced = false;
        QByteArray previousZone;
        QByteArray zone;
    };

    explicit Recorder(NotificationCenter& center)
    {
        for (const QString& name : { SystemEvents::willSleepNotification(),
                 SystemEvents::didWakeNotification(), SystemEvents::willPowerOffNotification(),
                 SystemEvents::timeZoneDidChangeNotification() }) {
            // The callback keeps `this`, so a Recorder must stay at its address for as long as it
            // observes.
            observations.push_back(center.addObserver(name, nullptr, [this](const Notification& n) {
                Event e;
                e.name = n.name;
                // Not every notification carries every key. A missing one gives null and leaves
                // the default in place.
                if (auto* v = n.info<double>(QStringLiteral("slept")))
                    e.slept = *v;
                if (auto* v = n.info<bool>(QStringLiteral("announced")))
                    e.announced = *v;
                if (auto* v = n.info<QByteArray>(QStringLiteral("previousZone")))
                    e.previousZone = *v;
                if (auto* v = n.info<QByteArray>(QStringLiteral("zone")))
                    e.zone = *v;
                // Stored before the hook is called, so the hook already finds the event in the
                // list. The hook runs while the notification is still being posted, which lets a
                // test look at the state at that very moment.
                events.push_back(e);
                if (onEvent)
                    onEvent(e);
            }));
        }
    }

    std::vector<QString> names() const
    {
        std::vector<QString> out;
        for (const Event& e : events)
            out.push_back(e.name);
        return out;
    }

    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
    // Declared last and so destroyed first, before the list and the hook that the callbacks use.
    std::vector<Observation> observations;
};

using Names = std::vector<QString>;
} // namespace

// ---- The detector on the virtual clocks ------------------------------------------------------

TEST(SleepDetector, ReportsOnlyTheTimeTheBootClockRanAheadOfTheMonotonicClock)
{
    // One action on the clocks and the seconds the next check must report. All steps share one
    // detector, so their order matters: each result counts from the check before it.
    struct Step {
        const char* what;
        std::function<void(VirtualLoop&)> act;
        double reported;
    };
    const Step steps[] = {
        { "awake for a minute", [](VirtualLoop& l) { l.advance(60); }, 0 },
        { "a 30 min sleep", [](VirtualLoop& l) { l.suspend(1800); }, 1800 },
        { "the same sleep is reported once", [](VirtualLoop&) {}, 0 },
        { "the wall clock set back an hour", [](VirtualLoop& l) { l.jumpWall(-3600); }, 0 },
        { "the wall clock set forward a day", [](VirtualLoop& l) { l.jumpWall(86400); }, 0 },
        { "a blip below the threshold", [](VirtualLoop& l) { l.suspend(0.5); }, 0 },
        { "two sleeps between two checks add up",
            [](VirtualLoop& l) {
                // The sleeps add up to 300. The 5 seconds awake move both clocks alike and add
                // nothing, and the half second of the step before is not carried over, or this
                // would be 300.5.
                l.suspend(100);
                l.advance(5);
                l.suspend(200);
            },
            300 },
    };
    // Has to exist before the detector, so that the detector works on the virtual clocks from its
    // start.
    ScopedVirtualLoop v;
    SleepDetector detector;
    for (const Step& s : steps) {
        s.act(v.loop);
        EXPECT_DOUBLE_EQ(detector.check(), s.reported) << s.what;
    }
}

TEST(SleepDetector, AHoldOffKeepsQuietUntilTheWakeOrLapsesAfterAwakeTime)
{
    ScopedVirtualLoop v;
    SleepDetector detector;

    detector.holdOff(30);
    v.loop.suspend(600);
    // While held off, check stays silent but does not forget: the 600 seconds can still be read
    // from sleptSinceBaseline.
    EXPECT_EQ(detector.check(), 0) << "the announcer reports this sleep";
    EXPECT_DOUBLE_EQ(detector.sleptSinceBaseline(), 600);
    // Ending the hold-off also settles the sleep, so the clocks do not report it a second time.
    detector.endHoldOff();
    EXPECT_EQ(detector.check(), 0) << "the wake took the sleep";

    detector.holdOff(30);
    v.loop.suspend(300);
    // Only time awake counts towards the 30 seconds. The 300 asleep do not end the hold-off, and
    // neither do 29 awake.
    v.loop.advance(29);
    EXPECT_EQ(detector.check(), 0);
    // Makes 31 seconds awake, so the hold-off has lapsed and the whole sleep of 300 is reported
    // after all.
    v.loop.advance(2);
    EXPECT_DOUBLE_EQ(detector.check(), 300) << "no wake came: the clocks report it";
    EXPECT_FALSE(detector.isHeldOff());
}

TEST(SleepDetector, OnTheSystemClocksAShortWaitIsNoSleep)
{
    SleepDetector detector;
    // The condition never holds, so this simply waits 20 ms, here on the real clocks because no
    // virtual loop is in place.
    DBusTestBus::waitUntil([] { return false; }, 20);
    EXPECT_EQ(detector.check(), 0);
}

TEST(SystemEventsLinux, WithoutASystemBusTheClocksStillFindASleepAndPostItAsAWake)
{
    ScopedVirtualLoop v;
    NotificationCenter center;
    Recorder recorder(center);
    SystemEventsLinux events(QDBusConnection(noBus), center);
    EXPECT_FALSE(events.isListeningToLogind());

    v.loop.advance(1);
    events.poll();
    EXPECT_TRUE(recorder.events.empty());

    v.loop.suspend(1200);
    // One second awake after the sleep, as with a timer that fires after the resume. It must not
    // be counted: 1200 is expected, not 1201.
    v.loop.advance(1);
    events.poll();
    ASSERT_EQ(recorder.names(), (Names { SystemEvents::didWakeNotification() }));
    EXPECT_DOUBLE_EQ(recorder.events[0].slept, 1200);
    // False marks a sleep that was worked out from the clocks and not told by logind.
    EXPECT_FALSE(recorder.events[0].announced);

    events.poll();
    EXPECT_EQ(recorder.events.size(), 1u);

    // Without logind the lock cannot be had, but the request is remembered and costs nothing.
    events.acquireSleepInhibitor();
    // Two different questions: whether the caller has asked for the lock, and whether logind has
    // actually granted it.
    EXPECT_TRUE(events.holdsSleepInhibitor());
    EXPECT_FALSE(events.sleepLock().isHeld());
    events.releaseSleepInhibitor();
    EXPECT_FALSE(events.holdsSleepInhibitor());
}

// ---- Time zone ---------------------------------------------------------------------------------

TEST(TimeZoneWatcher, ThePollReportsEachChangedIdOnce)
{
    ScopedTimeZone start("UTC");
    std::vector<std::pair<QByteArray, QByteArray>> changes;
    TimeZoneWatcher watcher(QDBusConnection(noBus),
        [&](const QByteArray& a, const QByteArray& b) { changes.emplace_back(a, b); });
    // Taken from the watcher before any change, because the expected list begins and ends with
    // this id.
    const QByteArray first = watcher.zoneId();

    EXPECT_FALSE(watcher.checkTimeZone()) << "nothing changed yet";
    {
        ScopedTimeZone rome("Europe/Rome");
        EXPECT_TRUE(watcher.checkTimeZone());
        EXPECT_FALSE(watcher.checkTimeZone());
        // Nested inside the Rome scope. At the closing brace both end without a check in between,
        // so the next check sees one step from New York straight back to the start.
        ScopedTimeZone newYork("America/New_York");
        EXPECT_TRUE(watcher.checkTimeZone());
    }
    EXPECT_TRUE(watcher.checkTimeZone());
    const std::vector<std::pair<QByteArray, QByteArray>> expected { { first, "Europe/Rome" },
        { "Europe/Rome", "America/New_York" }, { "America/New_York", first } };
    EXPECT_EQ(changes, expected);
}

TEST(TimeZoneWatcher, AChangeInTheLinkFolderLeadsToACheck)
{
    ScopedTimeZone start("UTC");
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int changes = 0;
    // The last argument makes the watcher look at a folder the test controls.
    TimeZoneWatcher watcher(
        QDBusConnection(noBus), [&](const QByteArray&, const QByteArray&) { ++changes; },
        folder.path());
    ASSERT_TRUE(watcher.isWatchingFolder());

    auto replaceLink = [&](const char* target) {
        // Creating a link fails if the name is taken, so the old one goes first. On the first call
        // there is nothing to remove and the failure does no harm.
        QFile::remove(folder.filePath(QStringLiteral("localtime")));
        QFile::link(QString::fromLatin1(target), folder.filePath(QStringLiteral("localtime")));
    };

    // The folder changes but the id does not: nothing counts.
    replaceLink("/usr/share/zoneinfo/Etc/UTC");
    // Keeps the loop turning for 400 ms, so that a wrong report would have time to arrive.
    DBusTestBus::waitUntil([] { return false; }, 400);
    EXPECT_EQ(changes, 0);

    // The zone is changed before the link, because the change in the folder starts the check and
    // the check must then find the new id.
    ScopedTimeZone tokyo("Asia/Tokyo");
    replaceLink("/usr/share/zoneinfo/Asia/Tokyo");
    // Removing and making the link are two changes to the folder, yet the new id may be reported
    // only once.
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return changes == 1; }, 3000));
    EXPECT_EQ(watcher.zoneId(), QByteArray("Asia/Tokyo"));
}

// ---- The Linux adapter against the fake system services ----------------------------------------

namespace {
using Inhibitor = std::tuple<QString, QString, QString, QString>; // what, who, why, mode

class SystemEventsBusTest : public BusSuite<> {
protected:
    // Runs once for the whole suite, so the tests share the fake services. A lock or a setting
    // left behind by one test would be seen by the next.
    static void SetUpTestSuite() { startBus({ logind, timedated }); }

    // Asks the fake logind which locks it knows of, so the tests can compare the adapter's own
    // view with the one from outside.
    static std::vector<Inhibitor> inhibitors()
    {
        std::vector<Inhibitor> out;
        const QDBusMessage reply
            = s_bus->call(DBusTestBus::serviceOf(logind), DBusTestBus::pathOf(logind),
                QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
        if (reply.type() != QDBusMessage::ReplyMessage) {
            // ASSERT cannot be used in a function that returns a value, so the failure is recorded
            // and an empty list goes back.
            ADD_FAILURE() << reply.errorMessage().toStdString();
            return out;
        }
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString what, who, why, mode;
            uint uid = 0, pid = 0;
            list.beginStructure();
            // The fields must be read in the order logind sends them, including the two numbers
            // that are not needed afterwards.
            list >> what >> who >> why >> mode >> uid >> pid;
            list.endStructure();
            out.emplace_back(what, who, why, mode);
        }
        list.endArray();
        return out;
    }

    // Compares the whole text, so a lock on several kinds at once, such as sleep:shutdown, would
    // not count as a sleep lock.
    static bool hasLock(const QString& what)
    {
        for (const Inhibitor& i : inhibitors())
            if (std::get<0>(i) == what)
                return true;
        return false;
    }

    // The flag is true just before the sleep or shutdown, and false after the wake or when a
    // shutdown was called off.
    static bool emitLogind(const char* signal, bool value)
    {
        return s_bus->emitSignal(
            logind, QString::fromLatin1(signal), QStringLiteral("b"), { value });
    }
};
} // namespace

TEST_F(SystemEventsBusTest, PrepareForSleepPostsSleepThenOneWakeWithTheTimeAsleep)
{
    ScopedVirtualLoop v;
    NotificationCenter center;
    Recorder recorder(center);
    SystemEventsLinux events(s_bus->newConnection(), center);
    // A signal sent before the adapter listens would be lost, and the waits below would run out.
    ASSERT_TRUE(events.isListeningToLogind());
    v.loop.advance(10);
    events.poll();

    ASSERT_TRUE(emitLogind("PrepareForSleep", true));
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return recorder.events.size() == 1; }));
    EXPECT_EQ(recorder.names(), (Names { SystemEvents::willSleepNotification() }));

    // The machine sleeps; a tick after the resume runs before logind's wake arrives.
    v.loop.suspend(1800);
    v.loop.advance(1);
    // The clocks show the gap of 1800 seconds at this point, but the announced sleep holds them
    // off until the wake signal comes.
    events.poll();
    EXPECT_EQ(recorder.events.size(), 1u) << "the clocks must not report logind's sleep";

    ASSERT_TRUE(emitLogind("PrepareForSleep", false));
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events[1].name, SystemEvents::didWakeNotification());
    EXPECT_TRUE(recorder.events[1].announced);
    // The signal carries only a flag, so the length has to come from the clocks. The second awake
    // after the resume is not part of it.
    EXPECT_DOUBLE_EQ(recorder.events[1].slept, 1800);

    v.loop.advance(1);
    events.poll();
    EXPECT_EQ(recorder.events.size(), 2u) << "one wake per sleep";
}

TEST_F(SystemEventsBusTest, TheSleepLockIsADelayLockTakenAndDroppedOnRequest)
{
    SystemEventsLinux events(s_bus->newConnection(), NotificationCenter::defaultCenter());
    // The count of exactly one lock further down relies on none being left from an earlier test.
    ASSERT_FALSE(hasLock(QStringLiteral("sleep")));

    events.acquireSleepInhibitor();
    events.acquireSleepInhibitor(); // idempotent
    EXPECT_TRUE(events.holdsSleepInhibitor());
    // The request is answered over the bus, so the lock is held only some turns of the loop after
    // it was asked for.
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return events.sleepLock().isHeld(); }));
    int sleepLocks = 0;
    for (const Inhibitor& i : inhibitors()) {
        if (std::get<0>(i) == QStringLiteral("sleep")) {
            ++sleepLocks;
            EXPECT_EQ(std::get<1>(i), QStringLiteral("Velmora"));
            // A delay lock puts the sleep off for a limited time so that work can be saved; it
            // does not forbid the sleep.
            EXPECT_EQ(std::get<3>(i), QStringLiteral("delay"));
        }
    }
    EXPECT_EQ(sleepLocks, 1);

    events.releaseSleepInhibitor();
    EXPECT_FALSE(events.holdsSleepInhibitor());
    // The adapter forgets the request at once, but logind drops the lock only when it notices the
    // closed descriptor, so its list has to be waited for.
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return !hasLock(QStringLiteral("sleep")); }));

    // Taken again when the next session runs.
    events.acquireSleepInhibitor();
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return hasLock(QStringLiteral("sleep")); }));
    events.releaseSleepInhibitor();
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return !hasLock(QStringLiteral("sleep")); }));
}

TEST_F(SystemEventsBusTest, AReleaseBeforeLogindAnswersDropsTheLockOnArrival)
{
    SystemEventsLinux events(s_bus->newConnection(), NotificationCenter::defaultCenter());
    events.acquireSleepInhibitor();
    // The loop has not turned since the request, so the answer cannot have been handled yet.
    events.releaseSleepInhibitor();
    // Once the answer is in, the adapter may not keep the lock. The check of logind's own list
    // that follows shows that the descriptor was really closed.
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return !events.sleepLock().isPending(); }));
    EXPECT_FALSE(events.sleepLock().isHeld());
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return !hasLock(QStringLiteral("sleep")); }));
}

TEST_F(SystemEventsBusTest, PowerOffObserversRunUnderTheShutdownLockWhichIsThenDropped)
{
    NotificationCenter center;
    Recorder recorder(center);
    SystemEventsLinux events(s_bus->newConnection(), center);
    // Nothing asked for this lock: the adapter takes it by itself, so that it is already there
    // when a shutdown is announced.
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return events.shutdownLock().isHeld(); }));
    EXPECT_TRUE(hasLock(QStringLiteral("shutdown")));

    bool heldDuringSave = false;
    // Called while the notification is being posted. Were the lock dropped before the observers
    // ran, this would store false.
    recorder.onEvent
        = [&](const Recorder::Event&) { heldDuringSave = events.shutdownLock().isHeld(); };
    ASSERT_TRUE(emitLogind("PrepareForShutdown", true));
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return recorder.events.size() == 1; }));
    EXPECT_EQ(recorder.names(), (Names { SystemEvents::willPowerOffNotification() }));
    EXPECT_TRUE(heldDuringSave);
    // Checked without a further wait: the lock goes right after the observers are done, so that
    // the shutdown need not wait for its time limit.
    EXPECT_FALSE(events.shutdownLock().isHeld());
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return !hasLock(QStringLiteral("shutdown")); }));

    // A cancelled shutdown: the lock is taken again for the next one.
    ASSERT_TRUE(emitLogind("PrepareForShutdown", false));
    EXPECT_TRUE(DBusTestBus::waitUntil([&] { return events.shutdownLock().isHeld(); }));
    // The cancellation brings the lock back but posts nothing to observers.
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(SystemEventsBusTest, TimedatedAnnouncesAZoneChangeOnlyWhenTheIdChanged)
{
    ScopedTimeZone start("UTC");
    NotificationCenter center;
    Recorder recorder(center);
    SystemEventsLinux events(s_bus->newConnection(), center);
    auto setZone = [&](const char* zone) {
        // The final false tells timedated not to ask the user for authorization.
        const QDBusMessage reply = s_bus->call(DBusTestBus::serviceOf(timedated),
            DBusTestBus::pathOf(timedated), QStringLiteral("org.freedesktop.timedate1"),
            QStringLiteral("SetTimezone"), { QString::fromLatin1(zone), false });
        ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    };

    // timedated says so, but our zone (TZ wins) is the same: nothing counts.
    setZone("Europe/Berlin");
    // Leaves 300 ms for the announcement to arrive, so that the empty list means it was ignored
    // and not merely late.
    DBusTestBus::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(recorder.events.empty());

    // Our own zone changes first, because the adapter compares ids at the moment the announcement
    // arrives.
    ScopedTimeZone lisbon("Europe/Lisbon");
    setZone("Europe/Lisbon");
    ASSERT_TRUE(DBusTestBus::waitUntil([&] { return recorder.events.size() == 1; }));
    EXPECT_EQ(recorder.events[0].name, SystemEvents::timeZoneDidChangeNotification());
    EXPECT_EQ(recorder.events[0].previousZone, QByteArray("UTC"));
    EXPECT_EQ(recorder.events[0].zone, QByteArray("Europe/Lisbon"));

    events.poll();
    EXPECT_EQ(recorder.events.size(), 1u) << "the poll sees the id already taken";
}

// ---- The fake and the shared instance ----------------------------------------------------------

TEST(SystemEventsFake, PostsWhatTheAdapterPostsAndLogsLockRequests)
{
    NotificationCenter center;
    Recorder recorder(center);
    SystemEventsFake fake(center);
    fake.simulateWillSleep();
    fake.simulateDidWake(42, false);
    fake.simulateTimeZoneChange("UTC", "Europe/Rome");
    fake.simulateWillPowerOff();
    // Needs no waiting, unlike the bus tests: each simulate call has already posted its
    // notification when it returns.
    ASSERT_EQ(recorder.names(),
        (Names { SystemEvents::willSleepNotification(), SystemEvents::didWakeNotification(),
            SystemEvents::timeZoneDidChangeNotification(),
            SystemEvents::willPowerOffNotification() }));
    EXPECT_DOUBLE_EQ(recorder.events[1].slept, 42);
    EXPECT_FALSE(recorder.events[1].announced);
    EXPECT_EQ(recorder.events[2].zone, QByteArray("Europe/Rome"));

    fake.acquireSleepInhibitor();
    EXPECT_TRUE(fake.holdsSleepInhibitor());
    fake.releaseSleepInhibitor();
    EXPECT_FALSE(fake.holdsSleepInhibitor());
    // The log holds one entry per call in order, true for an acquire and false for a release.
    EXPECT_EQ(fake.lockRequests(), (std::vector<bool> { true, false }));
    fake.poll();
    EXPECT_EQ(fake.pollCount(), 1);
}

TEST(SystemEvents, SharedCanBeReplacedByAFake)
{
    SystemEventsFake fake;
    SystemEvents::setShared(&fake);
    EXPECT_EQ(&SystemEvents::shared(), &fake);
    // The fake dies at the end of this test, so the shared pointer must let go of it first.
    SystemEvents::setShared(nullptr);
}
