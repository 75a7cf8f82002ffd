#pragma once

// A manager with a store in a temporary folder, on the virtual loop, with fakes for the sound
// player, the desktop notifier, the system events and the application, and a recorder of
// every event the manager posts.

#include "ManagerWorld.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/Settings.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include "StoredRuns.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using State = TavrinWork::State;

// One posted event and when it came.
struct Recorded {
    Date at = 0;
    TavrinManagerEvent event;
};

// A short text per event: "started(A,60)", "stateChanged(running)", "timerFired", "paused(A)",
// "resumed(B)", "stopped(A)", "complete(A)", "resetCompleted", "modeSwitched(break)",
// "durationChanged(600,break)", "activated(A)", ...; tasks by name.
inline std::string describe(const TavrinManagerEvent& e)
{
    const auto name = [](const std::shared_ptr<TavrinTask>& t) {
        return t ? t->name().value_or(QString()).toStdString() : std::string("none");
    };
    const auto number = [](double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.')
            s.pop_back();
        return s;
    };
    if (const auto* s = e.sessionEvent()) {
        std::string out = s->name();
        if (const auto* started = s->as<SessionEvent::Started>())
            return out + "(" + name(started->task) + "," + number(started->duration) + ")";
        if (s->as<SessionEvent::ResetCompleted>())
            return out;
        return out + "(" + name(s->task()) + ")";
    }
    if (const auto* t = e.taskEvent())
        return std::string(t->name()) + "(" + name(t->task()) + ")";
    if (const auto* st = e.as<TavrinManagerEvent::StateChanged>()) {
        const char* states[] = { "idle", "running", "paused" };
        return std::string("stateChanged(") + states[static_cast<int>(st->state)] + ")";
    }
    if (const auto* m = e.as<TavrinManagerEvent::ModeSwitched>())
        return "modeSwitched(" + rawValue(m->mode).toStdString() + ")";
    if (const auto* d = e.as<TavrinManagerEvent::DurationChanged>())
        return "durationChanged(" + number(d->seconds) + "," + rawValue(d->mode).toStdString()
            + ")";
    return e.name();
}

using Texts = std::vector<std::string>;

class EventLog {
public:
    explicit EventLog(const TavrinManager& manager)
        : m_observation(manager.observeEvents([this](const TavrinManagerEvent& e) {
            events.push_back({ RunLoop::main().now(), e });
        }))
    {
    }

    // Every event but the ticks and the task events, in order.
    Texts session() const
    {
        Texts out;
        for (const Recorded& r : events) {
            if (r.event.as<TavrinManagerEvent::TimerFired>() || r.event.taskEvent())
                continue;
            out.push_back(describe(r.event));
        }
        return out;
    }
    // The events whose text starts with `prefix`.
    std::vector<Recorded> matching(const std::string& prefix) const
    {
        std::vector<Recorded> out;
        for (const Recorded& r : events)
            if (describe(r.event).rfind(prefix, 0) == 0)
                out.push_back(r);
        return out;
    }
    int count(const std::string& prefix) const { return static_cast<int>(matching(prefix).size()); }
    // The time remaining of the last tick, or -1e9 without one.
    double lastRemaining() const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (const auto* t = it->event.as<TavrinManagerEvent::TimerFired>())
                return t->timeRemaining;
        return -1e9;
    }
    void clear() { events.clear(); }

    std::vector<Recorded> events;

private:
    Observation m_observation;
};

class SessionTest : public ::testing::Test, protected ManagerWorld {
protected:
    SessionTest()
    {
        app.setStoreDirectory(dir.path());
        Settings::setMinimumRunTime(60);
        set->session->workDuration = 60;
        set->session->breakDuration = 600;
        manager = TavrinManager::create(set);
        TavrinManager::replaceShared(manager);
        manager->observeSystemEvents();
        log = std::make_unique<EventLog>(*manager);
    }
    ~SessionTest() override
    {
        log.reset();
        if (manager->existingTavrinWork())
            manager->existingTavrinWork()->stop();
        manager->removeSystemObservers();
        TavrinManager::replaceShared(nullptr);
    }

    VirtualLoop& loop() { return clock.loop; }
    Date t() const { return clock.loop.now(); }
    ObjectContext& context() { return app.persistentContainer().viewContext(); }
    QString storePath() const
    {
        return QDir(dir.path()).filePath(QStringLiteral("Velmora.sqlite"));
    }
    TavrinWork& work() { return *manager->tavrinWork(); }
    TavrinSession& session() { return *set->session; }

    std::shared_ptr<TavrinTask> makeTask(const QString& name)
    {
        auto task = TavrinTask::create(context());
        task->setName(name);
        task->setTaskDescription(QStringLiteral("General Activity"));
        EXPECT_TRUE(context().save().ok);
        return task;
    }
    // Runs the loop in one-second steps (one tick each) for `seconds`.
    void run(double seconds) { loop().advanceInSteps(seconds, 1.0); }
    // The engine's remaining time right now, computed as a tick would.
    double remainingNow() const
    {
        const auto& w = manager->existingTavrinWork();
        return w->duration() - (RunLoop::main().now() - w->startTime().value_or(0));
    }

    std::unique_ptr<EventLog> log;
};
