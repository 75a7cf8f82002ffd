/*
 * Checks how a manager publishes events: at once, at the end of a run loop turn, or two turns
 * later. The fixture records what one manager posts in two forms, the events themselves for
 * comparing payloads and their names for comparing order. Deferred posts go through a virtual
 * loop, so a test sees nothing of them until it drains that loop. Further tests cover switching
 * the active task, equality and payloads of events, reading an event out of a notification, and
 * the shared manager with its stored settings. The shared manager is process-wide, so the fixture
 * clears it before and after a test.
 */
#include "store/TavrinManager.h"

#include "ModelBuilders.h"
#include "TestSupport.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include <QObject>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Event = TavrinManager::Event;
using TaskEvent = TavrinManager::TaskEvent;
using SessionEvent = TavrinManager::SessionEvent;

// Events only carry and compare their objects, so tasks and runs outside any store serve here.
std::shared_ptr<TavrinTask> makeTask()
{
    return makeDetached<TavrinTask>();
}

// Member order matters here: members are destroyed from the last to the first, so the observation
// goes before the vectors its callback writes to, and the virtual loop, declared first, outlives
// the manager.
class TavrinManagerEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, a shared manager made elsewhere in the process would carry its settings
        // into this test.
        TavrinManager::replaceShared(nullptr);
        manager = TavrinManager::create(std::make_shared<TavrinSet>());
        // Tests also push their own marks into log, which is how they compare the moment of an
        // event with other work. The events vector holds nothing but events.
        observation = manager->observeEvents([this](const Event& e) {
            events.push_back(e);
            log.push_back(describe(e));
        });
    }
    void TearDown() override { TavrinManager::replaceShared(nullptr); }

    // Gives the innermost name: taskModified around nameChanged is logged as "nameChanged". An
    // event that wraps neither a task event nor a session event, such as searchPerformed, falls
    // through to its own name.
    static std::string describe(const Event& e)
    {
        if (const TaskEvent* t = e.taskEvent())
            return t->name();
        if (const SessionEvent* s = e.sessionEvent())
            return s->name();
        return e.name();
    }

    VirtualLoop& loop() { return virtualLoop.loop; }

    ScopedVirtualLoop virtualLoop;
    ScopedDefaults defaults;
    std::shared_ptr<TavrinManager> manager;
    std::vector<Event> events;
    std::vector<std::string> log;
    Observation observation;
};

TEST_F(TavrinManagerEventsTest, PostEventDeliversBeforeItReturns)
{
    const void* object = nullptr;
    bool hadEvent = false;
    // Observes through the notification center with the name spelled out, so the test pins the
    // notification's name, its "event" key and its object. The null object filter accepts any
    // sender, which is why the sender is compared below.
    Observation raw = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("tavrinManagerNotification"), nullptr, [&](const Notification& n) {
            object = n.object;
            hadEvent = n.info<Event>(QStringLiteral("event")) != nullptr;
            EXPECT_EQ(n.userInfo.size(), 1u);
        });
    // The loop is not drained in this test: the checks right after the call hold only if delivery
    // happened inside it.
    manager->postEvent(Event::timerFired(42.5, 17));
    EXPECT_EQ(object, manager.get());
    EXPECT_TRUE(hadEvent);
    ASSERT_EQ(events.size(), 1u);
    const auto* fired = events[0].as<Event::TimerFired>();
    ASSERT_NE(fired, nullptr);
    EXPECT_EQ(fired->timeRemaining, 42.5);
    EXPECT_EQ(fired->runningTime, 17);
    // Nothing may be left on the loop, or the event could arrive a second time.
    EXPECT_EQ(loop().pendingCount(), 0);
}

TEST_F(TavrinManagerEventsTest, ObserversHearOnlyTheirManager)
{
    // A manager made without settings can still post. The fixture's observation is bound to the
    // other manager and must stay silent.
    auto other = TavrinManager::create(nullptr);
    other->postEvent(Event::searchPerformed());
    EXPECT_TRUE(events.empty());
    manager->postEvent(Event::searchPerformed());
    EXPECT_EQ(log, (std::vector<std::string> { "searchPerformed" }));
}

TEST_F(TavrinManagerEventsTest, ObservationEndsWithItsToken)
{
    // The manager itself lives on and posts as before; letting go of the token is enough to stop
    // the callback.
    observation.reset();
    manager->postEvent(Event::searchPerformed());
    EXPECT_TRUE(events.empty());
}

TEST_F(TavrinManagerEventsTest, AsyncTaskEventComesAfterTheCallerAndEarlierWork)
{
    auto task = makeTask();
    RunLoop::main().post([&] { log.push_back("queued before"); });
    // The post happens inside a closure while a third closure is already waiting. The event
    // therefore has to line up behind the rest of its caller and behind that third closure as
    // well.
    RunLoop::main().post([&] {
        manager->postTaskEventAsync(TaskEvent::nameChanged(task, 3));
        log.push_back("caller finished");
    });
    RunLoop::main().post([&] { log.push_back("queued after the caller"); });
    // Posting to the loop runs nothing by itself; the closures start with the drain.
    EXPECT_TRUE(events.empty());
    loop().drain();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "queued before", "caller finished", "queued after the caller", "nameChanged" }));
    ASSERT_EQ(events.size(), 1u);
    // The deferred task event arrives wrapped in taskModified, equal to what a direct post would
    // carry, index 3 included.
    EXPECT_EQ(events[0], Event::taskModified(TaskEvent::nameChanged(task, 3)));
}

TEST_F(TavrinManagerEventsTest, AsyncTaskEventWaitsForTheTurnsEnd)
{
    auto task = makeTask();
    // Called from outside a loop turn this time. Delivery still waits for the loop instead of
    // happening inside the call.
    manager->postTaskEventAsync(TaskEvent::completeChanged(task));
    log.push_back("returned");
    EXPECT_EQ(log, (std::vector<std::string> { "returned" }));
    loop().drain();
    EXPECT_EQ(log, (std::vector<std::string> { "returned", "completeChanged" }));
}

TEST_F(TavrinManagerEventsTest, RunDeletedArrivesTwoTurnsLater)
{
    auto task = makeTask();
    // Queued ahead of the test's closure. In turn 1 the lookup queues the event first, then the
    // closure queues its second mark, so runDeleted lands between "turn 1" and "turn 2, queued
    // after".
    manager->postRunDeletedAsync(task);
    // One turn later: the lookup; a closure it queues behind itself runs before the event.
    RunLoop::main().post([&] {
        log.push_back("turn 1");
        RunLoop::main().post([&] { log.push_back("turn 2, queued after"); });
    });
    loop().drain();
    EXPECT_EQ(log, (std::vector<std::string> { "turn 1", "runDeleted", "turn 2, queued after" }));
    ASSERT_EQ(events.size(), 1u);
    const TaskEvent* e = events[0].taskEvent();
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->as<TaskEvent::RunDeleted>(), nullptr);
    EXPECT_EQ(e->task(), task);
    EXPECT_FALSE(e->index()); // not in the task list
    EXPECT_EQ(e->sender(), nullptr);
}

TEST_F(TavrinManagerEventsTest, DeferredEventsHoldTheirObjects)
{
    auto task = makeTask();
    std::weak_ptr<TavrinTask> weakTask = task;
    manager->postTaskEventAsync(TaskEvent::runAdded(task, 0));
    manager->postRunDeletedAsync(task);
    // From here the two queued posts are the task's only owners, so it must survive until they are
    // delivered.
    task.reset();
    EXPECT_FALSE(weakTask.expired());
    loop().drain();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].taskEvent()->task(), weakTask.lock());
    EXPECT_EQ(events[1].taskEvent()->task(), weakTask.lock());
    // The recorded events are now the last owners. Clearing them frees the task, which shows that
    // neither the loop nor the manager keeps a reference after delivery.
    events.clear();
    EXPECT_TRUE(weakTask.expired());
}

TEST_F(TavrinManagerEventsTest, SenderNeverDangles)
{
    auto task = makeTask();
    auto sender = std::make_unique<QObject>();
    manager->postTaskEventAsync(TaskEvent::runAdded(task, 1, sender.get()));
    // Built at once and kept, so the test covers both an event still waiting in the queue and one
    // already in a receiver's hands.
    const TaskEvent now = TaskEvent::runDeleted(task, 1, sender.get());
    EXPECT_EQ(now.sender(), sender.get());
    // Destroying the sender must turn it into null in both events. The queued event is still
    // delivered; it loses its sender and nothing else.
    sender.reset();
    loop().drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].taskEvent()->sender(), nullptr);
    EXPECT_EQ(now.sender(), nullptr);
}

TEST_F(TavrinManagerEventsTest, DeferredPostOfAManagerThatWentAwayIsDropped)
{
    // Listens without an object filter, so a post would be noticed even if it no longer named the
    // fixture's manager.
    Observation any
        = NotificationCenter::defaultCenter().addObserver(TavrinManager::notificationName(),
            nullptr, [&](const Notification&) { log.push_back("posted"); });
    manager->postTaskEventAsync(TaskEvent::reset(makeTask()));
    manager->postRunDeletedAsync(makeTask());
    // Destroys the manager while both posts are queued, so a deferred post must not keep its
    // manager alive. Both the one-turn and the two-turn path have to cope with this.
    manager.reset();
    loop().drain();
    EXPECT_TRUE(log.empty());
}

TEST_F(TavrinManagerEventsTest, SwitchingTheActiveTaskDeactivatesThenActivates)
{
    auto a = makeTask();
    auto b = makeTask();
    manager->setActiveTask(a);
    // Drops the activation of the first task, so that the count of two below covers the switch
    // alone.
    events.clear();

    std::vector<std::shared_ptr<TavrinTask>> activeSeen;
    // Asks the manager for its active task in the middle of each delivery, which the events alone
    // would not reveal.
    Observation peek = manager->observeEvents(
        [&](const Event&) { activeSeen.push_back(manager->activeTask()); });
    manager->setActiveTask(b);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], Event::taskModified(TaskEvent::deactivated(a)));
    EXPECT_EQ(events[1], Event::taskModified(TaskEvent::activated(b)));
    // Both answers are b: the active task is replaced before deactivated(a) goes out. An observer
    // that needs the old task has to take it from the event, as the manager no longer knows it.
    EXPECT_EQ(activeSeen, (std::vector<std::shared_ptr<TavrinTask>> { b, b }));
    EXPECT_EQ(manager->activeTask(), b);
}

TEST_F(TavrinManagerEventsTest, ActivationTable)
{
    auto a = makeTask();
    auto b = makeTask();
    struct Case {
        const char* name;
        std::shared_ptr<TavrinTask> before;
        std::shared_ptr<TavrinTask> after;
        std::vector<Event> expected;
    };
    // Going to none still posts an activated event, with a null task, after the deactivation.
    // Coming from none posts no deactivation, and setting the task that is already active posts
    // nothing.
    const std::vector<Case> cases = {
        { "none to a", nullptr, a, { Event::taskModified(TaskEvent::activated(a)) } },
        { "a to none", a, nullptr,
            { Event::taskModified(TaskEvent::deactivated(a)),
                Event::taskModified(TaskEvent::activated(nullptr)) } },
        { "a to b", a, b,
            { Event::taskModified(TaskEvent::deactivated(a)),
                Event::taskModified(TaskEvent::activated(b)) } },
        { "a to a", a, a, {} },
        { "none to none", nullptr, nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the manager to the row's starting state whatever the row before left behind; the
        // events of that step are then cleared.
        manager->setActiveTask(c.before);
        events.clear();
        manager->setActiveTask(c.after);
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(manager->activeTask(), c.after);
        EXPECT_EQ(loop().pendingCount(), 0);
    }
}

TEST_F(TavrinManagerEventsTest, ActivatedCarriesWhatIsActiveAfterTheDeactivation)
{
    auto a = makeTask();
    auto b = makeTask();
    auto c = makeTask();
    manager->setActiveTask(a);
    bool redirected = false;
    Observation redirect = manager->observeEvents([&](const Event& e) {
        const TaskEvent* t = e.taskEvent();
        // The flag is set before the nested call, because that call posts to this same observer.
        // The redirection thus happens once.
        if (!redirected && t && t->as<TaskEvent::Deactivated>() && t->task() == a) {
            redirected = true;
            manager->setActiveTask(c);
        }
    });
    events.clear();
    // Makes b active and posts deactivated(a), during which the observer switches to c. When this
    // outer call goes on, it must announce c, the task active by then, and not its own argument b.
    // Events in between are left unchecked.
    manager->setActiveTask(b);
    EXPECT_EQ(manager->activeTask(), c);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), Event::taskModified(TaskEvent::activated(c)));
}

TEST_F(TavrinManagerEventsTest, EventCasesCarryTheirPayloads)
{
    auto task = makeTask();
    // Session events merely carry the engine here, so one without a live set is enough.
    auto work = TavrinWork::create(std::weak_ptr<TavrinSet>());
    QObject editor;

    const TaskEvent runAdded = TaskEvent::runAdded(task, 2, &editor);
    EXPECT_EQ(runAdded.task(), task);
    EXPECT_EQ(runAdded.index(), 2);
    EXPECT_EQ(runAdded.sender(), &editor);
    EXPECT_STREQ(runAdded.name(), "runAdded");
    EXPECT_FALSE(TaskEvent::activated(nullptr).task());
    EXPECT_FALSE(TaskEvent::activated(task).index());
    // Equality takes in the index and the kind of event, so the same task with another index or
    // another case compares as different.
    EXPECT_NE(TaskEvent::reset(task, 1), TaskEvent::reset(task, 2));
    EXPECT_NE(TaskEvent::reset(task, 1), TaskEvent::nameChanged(task, 1));
    // Leaving the index out is the same as passing nullopt.
    EXPECT_EQ(TaskEvent::runsEdited(task), TaskEvent::runsEdited(task, std::nullopt));

    const SessionEvent stopped = SessionEvent::stopped(work, task);
    EXPECT_EQ(stopped.as<SessionEvent::Stopped>()->work, work);
    EXPECT_EQ(stopped.task(), task);
    EXPECT_FALSE(SessionEvent::resetCompleted().task());
    EXPECT_EQ(SessionEvent::started(task, 3000).as<SessionEvent::Started>()->duration, 3000);
    EXPECT_STREQ(SessionEvent::complete(work, task).name(), "complete");

    // A sessionModified event may come without a session event. Readers get null then and have to
    // check for it.
    EXPECT_EQ(Event::sessionModified().sessionEvent(), nullptr);
    EXPECT_NE(Event::sessionModified(SessionEvent::paused(task)).sessionEvent(), nullptr);
    EXPECT_NE(Event::sessionModified(), Event::sessionModified(SessionEvent::resumed(task)));
    EXPECT_EQ(Event::modeSwitched(Mode::Break).as<Event::ModeSwitched>()->mode, Mode::Break);
    // Kept in a variable because the pointer taken from it is used on the lines that follow.
    const Event duration = Event::durationChanged(600, Mode::Break);
    const auto* changed = duration.as<Event::DurationChanged>();
    EXPECT_EQ(changed->seconds, 600);
    EXPECT_EQ(changed->mode, Mode::Break);
    const Event paused = Event::stateChanged(TavrinWork::State::paused, 12);
    const auto* state = paused.as<Event::StateChanged>();
    EXPECT_EQ(state->state, TavrinWork::State::paused);
    EXPECT_EQ(state->timeRemaining, 12);
    // The remaining time is optional and stays empty when it is not given, which differs from 0.
    EXPECT_FALSE(
        Event::stateChanged(TavrinWork::State::idle).as<Event::StateChanged>()->timeRemaining);
    auto run = makeDetached<TavrinRun>();
    const Event modified = Event::runModified(run, &editor);
    EXPECT_EQ(modified.as<Event::RunModified>()->run, run);
    EXPECT_EQ(modified.as<Event::RunModified>()->sender, &editor);
    EXPECT_STREQ(modified.name(), "runModified");
    EXPECT_EQ(modified.taskEvent(), nullptr);
}

TEST_F(TavrinManagerEventsTest, EventFromAnotherNotificationIsNull)
{
    // A valid event under a foreign name: the payload alone is not enough.
    Notification foreign { QStringLiteral("somethingElse"), manager.get(),
        { { QStringLiteral("event"), std::any(Event::searchPerformed()) } } };
    EXPECT_EQ(TavrinManager::event(foreign), nullptr);
    // The reverse case: the right name and key, but an int as payload. The result is null and not
    // an exception from a failed cast.
    Notification wrongPayload { TavrinManager::notificationName(), manager.get(),
        { { QStringLiteral("event"), std::any(1) } } };
    EXPECT_EQ(TavrinManager::event(wrongPayload), nullptr);
}

TEST_F(TavrinManagerEventsTest, SharedManagerIsMadeOnceFromTheStoredSettings)
{
    TavrinSet stored;
    stored.pauseOnSleep = false;
    stored.sessionsCompleted = 4;
    // Has to be stored before the first call of shared(), which is when the settings are read.
    // Both values differ from the defaults false-positive free: a default set has pauseOnSleep
    // true and sessionsCompleted 0.
    UserDefaults::standard().setData(QStringLiteral("tavrinSet"), stored.toJSON());

    TavrinManager& first = TavrinManager::shared();
    EXPECT_EQ(&first, &TavrinManager::shared());
    EXPECT_FALSE(first.tavrinSet()->pauseOnSleep);
    EXPECT_EQ(first.tavrinSet()->sessionsCompleted, 4);

    // Later changes of the stored value do not reach the live set.
    stored.sessionsCompleted = 9;
    UserDefaults::standard().setData(QStringLiteral("tavrinSet"), stored.toJSON());
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->sessionsCompleted, 4);

    // Drops the live manager, so the next call makes a new one and reads the 9 stored above. The
    // reference first must not be used past this point.
    TavrinManager::replaceShared(nullptr);
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->sessionsCompleted, 9);
}

TEST_F(TavrinManagerEventsTest, SharedManagerFallsBackToDefaultSettings)
{
    // An object without any fields, so the set gets its values from the defaults.
    UserDefaults::standard().setString(QStringLiteral("tavrinSet"), QStringLiteral("{}"));
    const auto& set = TavrinManager::shared().tavrinSet();
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->pauseOnSleep);
    EXPECT_EQ(set->sessionsCompleted, 0);
}

TEST_F(TavrinManagerEventsTest, ReplacedSharedManagerPostsAsItself)
{
    // The fixture's observation is bound to this manager, so it hears a post made through shared()
    // only if the shared manager is the very same object.
    TavrinManager::replaceShared(manager);
    EXPECT_EQ(&TavrinManager::shared(), manager.get());
    TavrinManager::shared().postEvent(Event::searchPerformed());
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(TavrinManagerEventsTest, EngineIsMadeOnceFromTheManagersSettings)
{
    // Asking for the existing engine does not make one; the first call of tavrinWork() does, and
    // both then return that engine.
    EXPECT_FALSE(manager->existingTavrinWork());
    const auto& work = manager->tavrinWork();
    ASSERT_TRUE(work);
    EXPECT_EQ(manager->tavrinWork(), work);
    EXPECT_EQ(manager->existingTavrinWork(), work);
    // The engine works on the manager's own set and not on a copy, so a change of settings reaches
    // both.
    EXPECT_EQ(work->tavrinSet(), manager->tavrinSet());
    EXPECT_EQ(work->state(), TavrinWork::State::idle);
}

} // namespace
