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
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <vector>

// One run as the file holds it.
struct StoredRun {
    qint64 id = 0;
    double startDate = 0;
    double endDate = 0;
    bool isRunning = false;
    QString kind;
    QString runDescription;
};

// Reads the runs of a store file through a connection of its own.
inline std::vector<StoredRun> storedRuns(const QString& path)
{
    std::vector<StoredRun> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return out;
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
        "SELECT id, startDate, endDate, isRunning, kind, runDescription FROM TavrinRun ORDER BY id",
        -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        StoredRun r;
        r.id = sqlite3_column_int64(s, 0);
        r.startDate = sqlite3_column_double(s, 1);
        r.endDate = sqlite3_column_double(s, 2);
        r.isRunning = sqlite3_column_int(s, 3) != 0;
        r.kind = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 4)));
        r.runDescription
            = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 5)));
        out.push_back(r);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The names of the tasks a store file holds.
inline QStringList storedTaskNames(const QString& path)
{
    QStringList out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM TavrinTask ORDER BY id", -1, &s, nullptr);
        while (s && sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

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
