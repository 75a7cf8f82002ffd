#pragma once

#include "ScriptedPresenter.h"
#include "TestSupport.h"

#include "SystemEventsFake.h"
#include "app/ApplicationDelegate.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/WindowController.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/QuitRouter.h"
#include "platform/SystemEvents.h"
#include "store/RecentTaskDescriptions.h"
#include "store/TasksController.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

// The application in a test: virtual time, fresh settings, a store in a temporary folder, a
// quit router of its own (the loop it would end is not running) and scripted panels.
class AppTest : public ::testing::Test {
protected:
    AppTest()
    {
        SystemEvents::setShared(&events);
        TavrinManager::replaceShared(nullptr);
        RecentTaskDescriptions::dropShared();
        // The update timer's checks ask a closed loopback port, never the network.
        UserDefaults::standard().setString(QStringLiteral("versionCheckURL"),
            QStringLiteral("http://127.0.0.1:9/version_checking/Velmora.xml"));
    }
    ~AppTest() override
    {
        TavrinManager::replaceShared(nullptr);
        app.reset();
        RecentTaskDescriptions::dropShared();
        SystemEvents::setShared(nullptr);
    }

    ApplicationDelegate& make()
    {
        app = std::make_unique<ApplicationDelegate>(&quit);
        // The tests' desktop shows the tray item, so a closed main window goes unremarked;
        // the tests of a desktop without one say so.
        app->setTrayCheck([] { return true; });
        app->setStoreDirectory(storeDir.path());
        return *app;
    }
    ApplicationDelegate& launch()
    {
        make().launch();
        return *app;
    }

    // The main window's task list, put in the window as main() does (after launch()).
    MainViewController* openMainList()
    {
        auto content = std::make_unique<MainViewController>();
        MainViewController* list = content.get();
        QWidget* view = content->view();
        app->windowController()->setContentViewController(std::move(content), view);
        return list;
    }

    ObjectContext& context() { return app->persistentContainer().viewContext(); }
    QString storePath() { return app->persistentContainer().storePath(); }

    // A task taken into the manager's list at once, as adding one in the window does.
    std::shared_ptr<TavrinTask> makeTask(const QString& name, int16_t index)
    {
        // The list is made first: made later, its first fetch would take the task in already.
        TasksController& listed = TavrinManager::shared().tasksController();
        auto task = TavrinTask::create(context());
        task->setName(name);
        task->setIndex(index);
        task->setTaskDescription(QStringLiteral("General Activity"));
        listed.addObject(task);
        return task;
    }

    // Runs SQL on the store file through a second connection; empty on success.
    QString execOnStore(const QString& sql)
    {
        sqlite3* db = nullptr;
        QString error;
        if (sqlite3_open(storePath().toUtf8().constData(), &db) != SQLITE_OK)
            error = QStringLiteral("cannot open");
        char* message = nullptr;
        if (error.isEmpty()
            && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message);
        sqlite3_free(message);
        sqlite3_close(db);
        return error;
    }
    // Saves of new tasks fail until allowSaves(), as a store that refuses to write would.
    void refuseSaves()
    {
        ASSERT_EQ(
            execOnStore(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON TavrinTask "
                                       "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END")),
            QString());
    }
    void allowSaves() { ASSERT_EQ(execOnStore(QStringLiteral("DROP TRIGGER refuse")), QString()); }
    int storedTasks()
    {
        sqlite3* db = nullptr;
        int count = -1;
        if (sqlite3_open(storePath().toUtf8().constData(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM TavrinTask", -1, &st, nullptr)
                    == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                count = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return count;
    }

    ScopedVirtualLoop clock;
    ScopedDefaults defaults;
    QTemporaryDir storeDir;
    SystemEventsFake events;
    QuitRouter quit;
    ScriptedPresenter presenter;
    std::unique_ptr<ApplicationDelegate> app;
};
