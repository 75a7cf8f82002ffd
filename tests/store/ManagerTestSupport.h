/*
 * Lets a test drive a TavrinManager by hand and check the events it sends. SetUp gives the
 * application double a temporary folder, makes the manager over the fixture's TavrinSet and
 * registers it as the shared one, and only then moves the clock and starts to record, so events
 * raised before that are not in the lists. Tests build tasks and runs in the view context, move
 * time with setNow and drain, and read events or log. FakeSessionControl holds the same set as the
 * manager, so a stop it handles clears the session's own current run.
 */
#pragma once

// A manager over a store in a temporary folder, with the application double, a virtual
// clock at 2024-01-01 12:00 in Rome, fresh defaults and every manager event recorded.

#include "platform/Localization.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/UndoManager.h"
#include "store/RecentTaskDescriptions.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include "FakeAppDelegate.h"
#include "ModelBuilders.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Stands in for the session control: a stop is handled one turn later by closing the current
// run, then the completion runs (as the manager's own answer to the engine does).
class FakeSessionControl : public TavrinWorkDelegate {
public:
    explicit FakeSessionControl(std::shared_ptr<TavrinSet> set)
        : m_set(std::move(set))
    {
    }
    void workStateDidChange(TavrinWork&) override { }
    void workDidTick(TavrinWork&, double, double) override { }
    // The current run stays open until the loop turns, so a test has to drain or advance the clock
    // before it looks at stops or closedRun. The posted block keeps a plain this, so the control
    // must outlive it.
    void workDidStop(TavrinWork&, std::function<void()> completion) override
    {
        RunLoop::main().post([this, completion = std::move(completion)] {
            ++stops;
            // A reference to the session's own pointer: the reset below empties it there, while
            // closedRun keeps the run alive for the test. Without a current run only the count and
            // the completion remain.
            if (auto& run = m_set->session->currentRun) {
                closedRun = run;
                run->setIsRunning(false);
                run->setEnd(now());
                run.reset();
            }
            if (completion)
                completion();
        });
    }
    int stops = 0;
    std::shared_ptr<TavrinRun> closedRun;

private:
    std::shared_ptr<TavrinSet> m_set;
};

class ManagerTest : public ::testing::Test {
protected:
    using Event = TavrinManager::Event;
    using TaskEvent = TavrinManager::TaskEvent;

    void SetUp() override
    {
        Localization::setLanguage(QStringLiteral("en"));
        RecentTaskDescriptions::dropShared();
        app.setStoreDirectory(dir.path());
        TavrinManager::replaceShared(nullptr);
        manager = TavrinManager::create(set);
        TavrinManager::replaceShared(manager);
        clock.loop.advance(rome(2024, 1, 1, 12) - clock.loop.now());
        // Each event goes into both lists, so events[i] and log[i] belong together as long as the
        // two are cleared together.
        observation = manager->observeEvents([this](const Event& e) {
            events.push_back(e);
            log.push_back(describe(e));
        });
    }
    void TearDown() override
    {
        // Ended first, so what the stop and the rest of the teardown send is no longer recorded.
        observation.reset();
        if (manager->existingTavrinWork())
            manager->existingTavrinWork()->stop();
        TavrinManager::replaceShared(nullptr);
        manager.reset();
        RecentTaskDescriptions::dropShared();
        Localization::setLanguage({});
    }

    // Task and session events go by the name of their inner event, the others by their own. A
    // SessionModified without a session gets a text of its own, so that a log tells it from one
    // that carries a session.
    static std::string describe(const Event& e)
    {
        if (const TaskEvent* t = e.taskEvent())
            return t->name();
        if (const auto* s = e.sessionEvent())
            return s->name();
        if (const auto* m = e.as<Event::SessionModified>(); m && !m->session)
            return "sessionModified(nil)";
        return e.name();
    }
    static Date rome(int y, int mo, int d, int h = 0, int mi = 0, double s = 0)
    {
        // QTime gets whole seconds and the fraction is added after the conversion: for s = 1.5 it
        // gets 1, and 0.5 is added.
        const int whole = int(s);
        const QDateTime local(QDate(y, mo, d), QTime(h, mi, whole), QTimeZone("Europe/Rome"));
        return Dates::fromDateTime(local) + (s - whole);
    }
    // advance takes a span, not a time: from 12:00, a date of 13:00 gives 3600 s.
    void setNow(Date date) { clock.loop.advance(date - clock.loop.now()); }
    void drain() { clock.loop.drain(); }

    ObjectContext& context() { return app.persistentContainer().viewContext(); }
    UndoManager& undo() { return *context().undoManager(); }

    std::shared_ptr<TavrinTask> makeTask(const QString& name, int16_t index)
    {
        // The leading colons pick the global builder; without them the name would find this
        // member, which takes other arguments.
        return ::makeTask(context(), name, index, QStringLiteral("General Activity"));
    }
    std::shared_ptr<TavrinRun> makeRun(const std::shared_ptr<TavrinTask>& task, Date start,
        Date end, const QString& kind = QStringLiteral("work"))
    {
        return ::makeRun(context(), task, start, end, kind, QStringLiteral("General Activity"));
    }
    // The run as being recorded: the session's current run, the engine counting down.
    std::shared_ptr<TavrinRun> record(const std::shared_ptr<TavrinTask>& task, bool sessionControl)
    {
        // Started 600 s ago with an end equal to its start, so its length is zero until something
        // moves the end.
        auto run = makeRun(task, now() - 600, now() - 600);
        run->setIsRunning(true);
        set->session->currentRun = run;
        auto& work = manager->tavrinWork();
        work->setDuration(3000);
        if (sessionControl)
            work->begin(control);
        else
            work->start();
        return run;
    }
    std::vector<TaskEvent> taskEvents() const
    {
        std::vector<TaskEvent> out;
        for (const Event& e : events)
            if (const TaskEvent* t = e.taskEvent())
                out.push_back(*t);
        return out;
    }
    void clearEvents()
    {
        events.clear();
        log.clear();
    }

    ScopedVirtualLoop clock;
    ScopedDefaults defaults;
    ScopedTimeZone zone { "Europe/Rome" };
    QTemporaryDir dir;
    FakeAppDelegate app;
    std::shared_ptr<TavrinSet> set = std::make_shared<TavrinSet>();
    // Initialized from set, which must therefore be declared before it.
    std::shared_ptr<FakeSessionControl> control = std::make_shared<FakeSessionControl>(set);
    std::shared_ptr<TavrinManager> manager;
    std::vector<Event> events;
    std::vector<std::string> log;
    Observation observation;
};
