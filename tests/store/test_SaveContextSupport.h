#pragma once

// A delegate with its store in a temporary folder, for the save, copy and restore tests.

#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/AppDelegate.h"
#include "store/TavrinTask.h"

#include "FakeAppDelegate.h"
#include "TestSupport.h"
#include "test_StoreBackupSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// Records the store's notices as well.
class RestoreNoticeDelegate : public FakeAppDelegate {
public:
    void notifyStoreNotice(const StoreNotice& notice) override
    {
        notices.push_back(notice);
        if (notice.kind == StoreNotice::Kind::Restored)
            restored.emplace_back(notice.restoredFrom, notice.keptAt);
        else if (notice.kind == StoreNotice::Kind::RestoreFailed)
            failed.push_back(notice.keptAt);
    }
    std::vector<StoreNotice> notices;
    // (copy restored, where the unusable file was kept) of each restore.
    std::vector<std::pair<QString, QString>> restored;
    // Where the unusable file was kept, of each restore that found no copy.
    std::vector<QString> failed;
};

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        launch();
    }

    // A new delegate over the store folder, as at the next launch (the store opens on first
    // use).
    void launch()
    {
        app.reset();
        app = std::make_unique<RestoreNoticeDelegate>();
        app->setStoreDirectory(folder);
    }
    void quit() { app.reset(); }

    ObjectContext& context() { return app->persistentContainer().viewContext(); }
    QString storePath() const { return QDir(folder).filePath(QStringLiteral("Velmora.sqlite")); }
    QString backups() const { return QDir(folder).filePath(QStringLiteral("VelmoraBackups")); }
    QString daily() const { return QDir(folder).filePath(QStringLiteral("Velmora.backup.sqlite")); }
    QStringList copies() const
    {
        return QDir(backups()).entryList({ QStringLiteral("*.sqlite") }, QDir::Files, QDir::Name);
    }

    std::shared_ptr<TavrinTask> addTask(const QString& name)
    {
        auto task = TavrinTask::create(context());
        task->setName(name);
        return task;
    }
    // The tasks in a database file, read by SQLite alone; -1 when it cannot be read.
    static int tasksIn(const QString& path)
    {
        if (!QFileInfo(path).isFile())
            return -1;
        TestDatabase db(path, SQLITE_OPEN_READONLY);
        bool ok = false;
        const int n = db.value(QStringLiteral("SELECT count(*) FROM TavrinTask")).toInt(&ok);
        return ok ? n : -1;
    }
    // Saves of new tasks fail until allowSaves(), as a store that refuses to write would.
    void refuseSaves()
    {
        TestDatabase db(storePath());
        ASSERT_EQ(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TavrinTask "
                                         "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END")),
            QString());
    }
    void allowSaves()
    {
        TestDatabase db(storePath());
        ASSERT_EQ(db.exec(QStringLiteral("DROP TRIGGER refuse")), QString());
    }

    QTemporaryDir dir;
    QString folder;
    ScopedVirtualLoop clock { 1'700'000'000.0 };
    ScopedTimeZone zone { "Europe/Rome" };
    ScopedDefaults defaults;
    std::unique_ptr<RestoreNoticeDelegate> app;
};
