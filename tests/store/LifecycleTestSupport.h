#pragma once

// The application's store in a temporary folder, with a virtual clock and fresh user
// defaults; plus a raw reader of the file, so that a test
// sees what reached the disk and not what the context holds.

#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/AppDelegate.h"
#include "store/TavrinModel.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"

#include "FakeAppDelegate.h"
#include "StoredRuns.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The application (a FakeAppDelegate) with its store in a folder; the store opens on first
// use, as in the program.
class ScopedAppStore {
public:
    explicit ScopedAppStore(const QString& folder)
        : m_folder(folder)
    {
        open();
    }

    void open()
    {
        app = std::make_unique<FakeAppDelegate>();
        app->setStoreDirectory(m_folder);
    }
    // The application is gone, and its store with it.
    void close() { app.reset(); }
    // A new application over the same file: a view context that knows only the file.
    void reopen()
    {
        close();
        open();
    }
    PersistentContainer& container() { return app->persistentContainer(); }
    ObjectContext& context() { return container().viewContext(); }
    QString path() const { return QDir(m_folder).filePath(QStringLiteral("Velmora.sqlite")); }

    std::unique_ptr<FakeAppDelegate> app;

private:
    QString m_folder;
};

class LifecycleTest : public ::testing::Test {
protected:
    ObjectContext& context() { return store.context(); }
    QString storePath() const { return store.path(); }
    void save()
    {
        const StoreResult r = context().save();
        ASSERT_TRUE(r.ok) << r.message.toStdString();
    }
    std::shared_ptr<TavrinTask> makeTask(
        const QString& name, std::optional<QString> description = std::nullopt)
    {
        auto task = TavrinTask::create(context());
        task->setName(name);
        task->setTaskDescription(description);
        return task;
    }
    std::shared_ptr<TavrinRun> makeRun(const std::shared_ptr<TavrinTask>& task, Date start,
        Date end, std::optional<QString> kind, std::optional<QString> description)
    {
        auto run = TavrinRun::create(context());
        run->setStartDate(start);
        run->setEndDate(end);
        run->setKind(kind);
        run->setRunDescription(description);
        run->setTask(task);
        return run;
    }
    Date t() const { return clock.loop.now(); }

    ScopedVirtualLoop clock { 1'700'000'000.0 };
    ScopedDefaults defaults;
    QTemporaryDir dir;
    ScopedAppStore store { dir.path() };
};
