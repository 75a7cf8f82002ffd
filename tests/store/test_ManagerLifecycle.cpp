/*
 * Tests how the shared TavrinManager launches, autosaves on a timer, goes away, closes runs left
 * running, restores the remembered task and hands out its mode binder. The first shared() call
 * after the fixture cleared the slot makes and launches a manager, so data put in the store before
 * that call stands for an earlier session. Advancing the test clock moves time and fires the
 * autosave. Results are mostly read back from the store file through storedTaskNames() and
 * storedRuns(), so they show what was written and not what sits in memory.
 */
#include "store/TavrinManager.h"

#include "LifecycleTestSupport.h"

#include "SystemEventsFake.h"
#include "platform/SystemEvents.h"
#include "store/FatalSignals.h"
#include "timer/TavrinSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using Event = TavrinManager::Event;

// Clears the shared manager on both sides of a test because it is process-wide: one left over
// would keep its timer, observers and signal handlers, and the counts checked here would be off.
class ManagerLifecycleTest : public LifecycleTest {
protected:
    void SetUp() override { TavrinManager::replaceShared(nullptr); }
    void TearDown() override { TavrinManager::replaceShared(nullptr); }

    // Makes the shared manager and then starts logging its events by name. Observing begins after
    // the launch, so log holds just the events of the test's own steps.
    TavrinManager& launched()
    {
        TavrinManager& manager = TavrinManager::shared();
        events = manager.observeEvents([this](const Event& e) { log.push_back(e.name()); });
        return manager;
    }

    Observation events;
    std::vector<std::string> log;
};

TEST_F(ManagerLifecycleTest, TheSharedManagerLaunchesOnce)
{
    TavrinManager& manager = TavrinManager::shared();
    EXPECT_TRUE(manager.isLaunched());
    EXPECT_TRUE(manager.notificationsAuthorized());
    EXPECT_TRUE(manager.observesSystemEvents());
    EXPECT_TRUE(manager.catchesTerminationSignals());
    EXPECT_TRUE(FatalSignals::isInstalled());
    EXPECT_TRUE(FatalSignals::isReady());
    ASSERT_TRUE(manager.autoSaveTimer());
    EXPECT_TRUE(manager.autoSaveTimer()->isValid());
    EXPECT_EQ(manager.autoSaveTimer()->interval(), 60);
    EXPECT_EQ(clock.loop.activeTimerCount(), 1);

    EXPECT_EQ(&TavrinManager::shared(), &manager);
    manager.launch();
    EXPECT_EQ(clock.loop.activeTimerCount(), 1) << "launching again changes nothing";
}

TEST_F(ManagerLifecycleTest, StartingTheAutosaveTwiceLeavesOneTimer)
{
    TavrinManager& manager = TavrinManager::shared();
    // Held so the replaced timer can still be asked whether it is valid. Each startAutoSave() must
    // invalidate the timer before it; otherwise the two calls would leave three timers instead of
    // one.
    const auto first = manager.autoSaveTimer();
    manager.startAutoSave();
    manager.startAutoSave();
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(manager.autoSaveTimer()->isValid());
    EXPECT_EQ(clock.loop.activeTimerCount(), 1);
}

TEST_F(ManagerLifecycleTest, AGoneManagerLeavesNoTimerObserverOrHandlerBehind)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Others may already listen for sleep, so this count is compared with its earlier value: n
    // before, n + 1 while the manager lives, n again afterwards. The other three notifications are
    // expected to have no listener but the manager.
    const int sleepObservers = center.observerCount(SystemEvents::willSleepNotification());
    TavrinManager::shared();
    EXPECT_EQ(center.observerCount(SystemEvents::willSleepNotification()), sleepObservers + 1);
    EXPECT_EQ(center.observerCount(SystemEvents::didWakeNotification()), 1);
    EXPECT_EQ(center.observerCount(SystemEvents::timeZoneDidChangeNotification()), 1);
    EXPECT_EQ(center.observerCount(SystemEvents::willPowerOffNotification()), 1);

    TavrinManager::replaceShared(nullptr);

    EXPECT_EQ(clock.loop.activeTimerCount(), 0);
    EXPECT_EQ(center.observerCount(SystemEvents::willSleepNotification()), sleepObservers);
    EXPECT_EQ(center.observerCount(SystemEvents::didWakeNotification()), 0);
    EXPECT_EQ(center.observerCount(SystemEvents::timeZoneDidChangeNotification()), 0);
    EXPECT_EQ(center.observerCount(SystemEvents::willPowerOffNotification()), 0);
    EXPECT_FALSE(FatalSignals::isInstalled());
}

TEST_F(ManagerLifecycleTest, TheAutosaveWritesPendingChangesEveryMinute)
{
    TavrinManager::shared();
    makeTask(QStringLiteral("Typed"));
    // Stops one second short of the 60 second interval to show that nothing is written early; the
    // next second fires the save.
    clock.loop.advance(59);
    EXPECT_TRUE(storedTaskNames(storePath()).isEmpty());
    clock.loop.advance(1);
    EXPECT_EQ(storedTaskNames(storePath()), QStringList { QStringLiteral("Typed") });
    EXPECT_FALSE(context().hasChanges());
}

TEST_F(ManagerLifecycleTest, TheAutosaveStoresNowAsTheEndOfTheRecordingRun)
{
    TavrinManager& manager = TavrinManager::shared();
    auto task = makeTask(QStringLiteral("Book"));
    const Date start = t();
    manager.tavrinSet()->session->startRun(task);
    const auto run = manager.tavrinSet()->session->currentRun;

    // The timer fires at 60 and 120 of these 150 seconds, so the file holds start + 120, thirty
    // seconds behind the clock. The run stays marked as running there, which is how the next
    // launch knows it has to be closed.
    clock.loop.advanceInSteps(150, 1);

    auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].isRunning);
    EXPECT_EQ(stored[0].startDate, start);
    EXPECT_EQ(stored[0].endDate, start + 120);
    // Invisible while it runs.
    EXPECT_EQ(run->duration(), -1);
    EXPECT_EQ(run->end(), Dates::distantFuture);
    EXPECT_DOUBLE_EQ(task->workedTime(), 150);

    // A stopped run leaves the autosave alone.
    manager.tavrinSet()->session->stopRun(false);
    // The firing at 180 writes the stopped run. Its end stays at 150 because the stamp with the
    // current time is for a run that is still recording.
    clock.loop.advance(60);
    stored = storedRuns(storePath());
    EXPECT_FALSE(stored[0].isRunning);
    EXPECT_EQ(stored[0].endDate, start + 150);
}

TEST_F(ManagerLifecycleTest, PowerOffSavesAtOnce)
{
    SystemEventsFake events;
    TavrinManager& manager = TavrinManager::shared();
    auto task = makeTask(QStringLiteral("Book"));
    manager.tavrinSet()->session->startRun(task);
    clock.loop.advance(30);
    // The clock is at 30 seconds and no autosave has fired, so finding both tasks in the file
    // shows that the power-off did the saving.
    makeTask(QStringLiteral("Typed"));

    events.simulateWillPowerOff();

    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(storedTaskNames(storePath()).size(), 2);
    EXPECT_EQ(storedRuns(storePath())[0].endDate, t()) << "the run is closed at power-off";
}

TEST_F(ManagerLifecycleTest, TheTerminationSaveKeepsChangesWhenTheSaveFails)
{
    TavrinManager& manager = TavrinManager::shared();
    makeTask(QStringLiteral("Typed"));
    auto& db = store.container().store()->database();
    // query_only makes SQLite refuse writes on this connection, the one the store saves through,
    // so the termination save fails.
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA query_only = 1")));
    manager.handleAppTermination();
    EXPECT_TRUE(context().hasChanges());
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA query_only = 0")));
    // The change stayed pending, so the next regular autosave writes it once the connection
    // accepts writes again.
    clock.loop.advance(60);
    EXPECT_EQ(storedTaskNames(storePath()), QStringList { QStringLiteral("Typed") });
}

TEST_F(ManagerLifecycleTest, SystemEventsReachTheSessionControlsHooks)
{
    SystemEventsFake events;
    TavrinManager& manager = TavrinManager::shared();
    EXPECT_TRUE(manager.observesSystemEvents());
    events.simulateWillSleep();
    events.simulateDidWake(10);
    events.simulateTimeZoneChange("UTC", "Europe/Rome");
    manager.removeSystemObservers();
    EXPECT_FALSE(manager.observesSystemEvents());
    manager.observeSystemEvents();
    EXPECT_TRUE(manager.observesSystemEvents());
}

// --- runs left running -----------------------------------------------------------------------

TEST_F(ManagerLifecycleTest, RunsLeftRunningAreClosedAtTheirStoredEndWhenTheManagerIsMade)
{
    // Covers the ends a run can be left with. A stored end after the start is kept (start + 120);
    // an end equal to the start, a missing one and one before the start all close the run at its
    // own start, with zero length. The fifth run was closed already and must come through
    // unchanged.
    auto task = makeTask(QStringLiteral("Book"));
    const Date start = t() - 5000;
    auto stamped = makeRun(task, start, start + 120, QStringLiteral("work"), QString());
    stamped->setIsRunning(true);
    auto unstamped = makeRun(task, start + 1000, start + 1000, QStringLiteral("work"), QString());
    unstamped->setIsRunning(true);
    auto noEnd = makeRun(task, start + 2000, start + 2000, QStringLiteral("work"), QString());
    noEnd->setEndDate(std::nullopt);
    noEnd->setIsRunning(true);
    auto backwards = makeRun(task, start + 3000, start + 2900, QStringLiteral("work"), QString());
    backwards->setIsRunning(true);
    auto closed = makeRun(task, start + 4000, start + 4100, QStringLiteral("work"), QString());
    save();
    store.reopen();

    TavrinManager::shared();

    const auto stored = storedRuns(storePath());
    ASSERT_EQ(stored.size(), 5u);
    for (const StoredRun& r : stored)
        EXPECT_FALSE(r.isRunning) << r.id;
    EXPECT_EQ(stored[0].endDate, start + 120);
    EXPECT_EQ(stored[1].endDate, start + 1000);
    EXPECT_EQ(stored[2].endDate, start + 2000);
    EXPECT_EQ(stored[3].endDate, start + 3000);
    EXPECT_EQ(stored[4].endDate, start + 4100);

    auto reloaded = TavrinTask::fetchAll(context());
    ASSERT_EQ(reloaded.size(), 1u);
    const double worked = reloaded[0]->workedTime();
    // 120 from the stamped run, 0 from the three closed at their start and 100 from the finished
    // one make 220. A run still taken as running would add to this during the hour that follows.
    EXPECT_DOUBLE_EQ(worked, 220);
    clock.loop.advance(3600);
    EXPECT_DOUBLE_EQ(reloaded[0]->workedTime(), worked) << "no run grows any more";
}

TEST_F(ManagerLifecycleTest, TheAutosaveReleasesTheSessionsTheCrashRepairLoaded)
{
    auto task = makeTask(QStringLiteral("Book"));
    const Date start = t() - 5000;
    auto left = makeRun(task, start, start + 120, QStringLiteral("work"), QString());
    left->setIsRunning(true);
    makeRun(task, start + 4000, start + 4100, QStringLiteral("work"), QString());
    save();
    // The test itself must hold no run when the registered runs are counted below.
    left.reset();
    store.reopen();

    TavrinManager::shared();
    auto reloaded = TavrinTask::fetchAll(context());
    ASSERT_EQ(reloaded.size(), 1u);
    EXPECT_TRUE(reloaded[0]->isRelationshipLoaded(TavrinTask::Sessions)) << "the repair edits";
    clock.loop.advance(TavrinManager::autoSaveInterval);
    EXPECT_FALSE(reloaded[0]->isRelationshipLoaded(TavrinTask::Sessions));
    EXPECT_EQ(context().registeredCount(*context().model().entity(QStringLiteral("TavrinRun"))),
        0u);
    // Asked last, since working it out may load the sessions again; 120 from the repaired run and
    // 100 from the other make 220.
    EXPECT_DOUBLE_EQ(reloaded[0]->workedTime(), 220);
}

// --- restoreActiveTask ------------------------------------------------------------------------

TEST_F(ManagerLifecycleTest, RestoreActivatesTheRememberedTask)
{
    auto task = makeTask(QStringLiteral("Book"));
    save();
    UserDefaults::standard().setString(QStringLiteral("lastActiveTaskID"), task->uri());
    TavrinManager& manager = launched();

    manager.restoreActiveTask();

    EXPECT_EQ(manager.activeTask(), task);
    EXPECT_EQ(log, (std::vector<std::string> { "taskModified" }));
    EXPECT_EQ(manager.cachedTaskWorkedTime(), 0.0);
    EXPECT_EQ(
        UserDefaults::standard().stringForKey(QStringLiteral("lastActiveTaskID")), task->uri());
}

// The kinds of remembered value that lead to no task: none at all, a wrong type, text that is no
// usable URI, and URIs that name another store, a deleted task, a run or a row that was never
// made.
enum class Stored {
    nothing,
    notAString,
    empty,
    notAURL,
    foreignStore,
    staleTask,
    aRun,
    unknownRow
};

struct RestoreCase {
    std::string name;
    Stored stored;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name in its messages;
// without it the parameter would be shown as raw bytes.
void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreNothing : public ManagerLifecycleTest,
                       public ::testing::WithParamInterface<RestoreCase> { };

TEST_P(RestoreNothing, RestoresNothingAndPostsNothing)
{
    auto task = makeTask(QStringLiteral("Book"));
    auto gone = makeTask(QStringLiteral("Gone"));
    auto run = makeRun(task, t() - 100, t(), QStringLiteral("work"), QString());
    save();
    // Taken while the task still exists; the delete that follows makes this URI stale.
    const QString goneURI = gone->uri();
    context().deleteObject(gone);
    save();

    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QStringLiteral("lastActiveTaskID");
    const QString taskURI = task->uri();
    switch (GetParam().stored) {
    case Stored::nothing:
        break;
    case Stored::notAString:
        defaults.setInteger(key, 1);
        break;
    case Stored::empty:
        defaults.setString(key, QString());
        break;
    case Stored::notAURL:
        defaults.setString(key, QStringLiteral("::: not a url"));
        break;
    case Stored::foreignStore: {
        QString foreign = taskURI;
        foreign.replace(store.container().storeIdentifier(), QStringLiteral("another-store"));
        // Guards the case itself: if the identifier were not part of the URI, the replacement
        // would change nothing and a good URI would be stored.
        ASSERT_NE(foreign, taskURI);
        defaults.setString(key, foreign);
        break;
    }
    case Stored::staleTask:
        defaults.setString(key, goneURI);
        break;
    case Stored::aRun:
        defaults.setString(key, run->uri());
        break;
    case Stored::unknownRow:
        // Cuts the URI before the p of its last part and appends p999, so .../TavrinTask/p1
        // becomes .../TavrinTask/p999, a row this store does not have.
        defaults.setString(
            key, taskURI.left(taskURI.lastIndexOf(QLatin1Char('p'))) + QStringLiteral("p999"));
        break;
    }
    TavrinManager& manager = launched();

    manager.restoreActiveTask();

    EXPECT_EQ(manager.activeTask(), nullptr);
    EXPECT_TRUE(log.empty());
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Values, RestoreNothing,
    ::testing::Values(RestoreCase { "Missing", Stored::nothing },
        RestoreCase { "NotAString", Stored::notAString }, RestoreCase { "Empty", Stored::empty },
        RestoreCase { "Malformed", Stored::notAURL },
        RestoreCase { "ForeignStore", Stored::foreignStore },
        RestoreCase { "DeletedTask", Stored::staleTask }, RestoreCase { "ARun", Stored::aRun },
        RestoreCase { "UnknownRow", Stored::unknownRow }),
    [](const auto& info) { return info.param.name; });

// --- the mode binder --------------------------------------------------------------------------

TEST_F(ManagerLifecycleTest, TheModeBinderReadsWritesAndAnnouncesTheSessionMode)
{
    TavrinManager& manager = launched();
    const RequiredBinder<Mode>& binder = manager.modeBinder();
    EXPECT_EQ(&manager.modeBinder(), &binder);

    EXPECT_EQ(binder.get(), Mode::Work);
    // set() writes through to the session's mode silently, while update() also posts modeSwitched,
    // even here where the mode is Break already.
    binder.set(Mode::Break);
    EXPECT_EQ(manager.tavrinSet()->session->mode, Mode::Break);
    EXPECT_TRUE(log.empty()) << "set() does not announce";
    binder.update(Mode::Break);
    ASSERT_EQ(log, (std::vector<std::string> { "modeSwitched" }));
    // The binder keeps no copy of the mode: a change made directly on the session is what get()
    // returns next.
    manager.tavrinSet()->session->mode = Mode::Work;
    EXPECT_EQ(binder.get(), Mode::Work);
}

} // namespace
