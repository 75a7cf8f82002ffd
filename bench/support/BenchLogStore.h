#pragma once

// A store of one task with a number of sessions, one an hour, the program's services on it and
// a virtual clock of its own, for the benchmarks of the activity log.

#include "BenchAppDelegate.h"
#include "BenchTools.h"

#include "../tools/StoreGenerator.h"

#include "VirtualLoop.h"

#include "log/TaskLogViewController.h"
#include "log/TaskLogWindow.h"
#include "store/TavrinManager.h"
#include "store/TavrinTask.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

class BenchLogStore {
public:
    explicit BenchLogStore(int sessions, const char* bench)
        : m_sessions(sessions)
    {
        checkOrExit(StoreGenerator::generate(dir.path(), 1, sessions), bench);
        app.setStoreDirectory(dir.path());
        enter();
        const auto tasks = manager->fetchTasks();
        if (tasks.size() != 1) {
            std::fprintf(stderr, "%s: the store holds %zu tasks\n", bench, tasks.size());
            std::exit(1);
        }
        task = tasks.front();
    }
    ~BenchLogStore()
    {
        TavrinManager::replaceShared(nullptr);
        AppDelegate::setShared(nullptr);
    }
    BenchLogStore(const BenchLogStore&) = delete;
    BenchLogStore& operator=(const BenchLogStore&) = delete;

    int sessions() const { return m_sessions; }
    // Makes this store the program's.
    void enter()
    {
        AppDelegate::setShared(&app);
        if (!manager)
            manager = TavrinManager::create(nullptr);
        TavrinManager::replaceShared(manager);
    }
    // Everything posted runs, and the widgets catch up.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            loop.drain();
            QApplication::processEvents();
        }
    }
    // The task's log in its window, shown. The window deletes itself when closed (see shut()).
    QPointer<TaskLogWindow> open()
    {
        auto log = std::make_unique<TaskLogViewController>();
        log->setRepresentedObject(task);
        QPointer<TaskLogWindow> window = new TaskLogWindow(std::move(log), nullptr);
        window->resize(760, 560);
        window->show();
        return window;
    }
    void shut(QPointer<TaskLogWindow>& window)
    {
        window->close();
        settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete window.data();
    }

    QTemporaryDir dir;
    BenchAppDelegate app;
    std::shared_ptr<TavrinManager> manager;
    std::shared_ptr<TavrinTask> task;
    VirtualLoop loop;

private:
    int m_sessions;
};
