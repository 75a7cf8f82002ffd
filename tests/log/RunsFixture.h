/*
 * Prepares a store for tests about sessions. The constructor opens the container and makes the
 * task, after which run() and running() add sessions to that task through the container's view
 * context.
 */
#pragma once

#include "ModelBuilders.h"
#include "TestSupport.h"
#include "platform/PersistentContainer.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A store in a temporary folder with one task, and a clock stopped at 2026-01-15 12:00 UTC.
class RunsFixture {
public:
    static constexpr Date noon = 1768478400; // 2026-01-15 12:00 UTC, a Thursday
    // Midnight UTC of the same day.
    static constexpr Date today = noon - 12 * 3600;

    RunsFixture()
        : clock(noon)
        , container(QStringLiteral("Velmora"), TavrinModel::shared())
    {
        // A failure is recorded with ADD_FAILURE because the ASSERT macros return from the
        // function, which a constructor does not allow.
        const StoreResult opened = container.loadPersistentStore(dir.path());
        if (!opened.ok)
            ADD_FAILURE() << opened.message.toStdString();
        task = makeTask(context(), QStringLiteral("Report"));
    }

    ObjectContext& context() { return container.viewContext(); }
    std::shared_ptr<TavrinRun> run(Date start, Date end,
        const QString& kind = QStringLiteral("work"), const QString& description = {})
    {
        return makeRun(context(), task, start, end, kind, description);
    }
    // Starts and ends at the same moment, so its stored length is zero while it runs.
    std::shared_ptr<TavrinRun> running(Date start)
    {
        auto r = run(start, start);
        r->setIsRunning(true);
        return r;
    }

    // Members are destroyed in reverse order, so the task and container go before the folder that
    // holds the store.
    QTemporaryDir dir;
    ScopedVirtualLoop clock;
    PersistentContainer container;
    std::shared_ptr<TavrinTask> task;
};
