/*
 * Gives the task command tests a manager they can drive step by step and a small list that acts as
 * the commands' host. The fixture makes its manager the shared one, and the list reaches it
 * through TavrinManager::shared(), so a list is to be built and used while the fixture's manager
 * is in place. A click on a control goes to TaskCommands, which can ask the list for the task's
 * index through the Host methods. The manager's events come back to the list and refresh its
 * buttons. Tests move time on through the virtual loop, with run() for steps of one second.
 */
#pragma once

// A manager with its session control over a store in a temporary folder, on the virtual loop,
// with fakes for the sound player, the notifier, the system events and the application; and a
// small task list window whose rows have the controls the task commands act on.

#include "ManagerWorld.h"
#include "app/TaskCommands.h"
#include "platform/Localization.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/UndoManager.h"
#include "store/RecentTaskDescriptions.h"
#include "store/Settings.h"
#include "store/TavrinManager.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using State = TavrinWork::State;

// The manager and its store.
class SessionFixture : public ::testing::Test, protected ManagerWorld {
protected:
    // The order matters: the store folder and the settings are in place before the manager is
    // created, and the shared manager of an earlier test is cleared before that. The new manager
    // becomes the shared one last, once it is complete.
    SessionFixture()
    {
        Localization::setLanguage(QStringLiteral("en"));
        RecentTaskDescriptions::dropShared();
        app.setStoreDirectory(dir.path());
        Settings::setMinimumRunTime(60);
        TavrinManager::replaceShared(nullptr);
        manager = TavrinManager::create(set);
        TavrinManager::replaceShared(manager);
    }
    ~SessionFixture() override
    {
        // A test that started nothing has no work to stop. Otherwise the work is stopped first and
        // the loop drained, so that what the stop queued runs while the manager is still the
        // shared one.
        if (manager->existingTavrinWork())
            manager->existingTavrinWork()->stop();
        loop().drain();
        TavrinManager::replaceShared(nullptr);
        RecentTaskDescriptions::dropShared();
        Localization::setLanguage({});
    }

    VirtualLoop& loop() { return clock.loop; }
    Date now() const { return clock.loop.now(); }
    ObjectContext& context() { return app.persistentContainer().viewContext(); }
    UndoManager& undo() { return *context().undoManager(); }
    TavrinSession& session() { return *set->session; }
    // One tick a second for `seconds`.
    void run(double seconds) { loop().advanceInSteps(seconds, 1.0); }

    // Creates and names the task through the manager and then drains the loop, so what either call
    // queued has run before the caller looks at the task or a list.
    std::shared_ptr<TavrinTask> makeTask(const QString& name)
    {
        auto task = manager->newTask();
        manager->renameTask(task, name);
        loop().drain();
        return task;
    }
    // A finished run of `seconds` on `task`, ending `endsAgo` seconds before now.
    std::shared_ptr<TavrinRun> addRun(const std::shared_ptr<TavrinTask>& task, double seconds,
        Mode kind = Mode::Work, double endsAgo = 3600)
    {
        auto run = TavrinRun::create(context(), kind);
        // Both ends are counted back from now: 600 seconds with the default endsAgo of 3600 give a
        // run from 4200 to 3600 seconds ago.
        run->setStartDate(now() - endsAgo - seconds);
        run->setEnd(now() - endsAgo);
        run->setTask(task);
        // A failed save marks the test as failed, but the run is still returned, as ASSERT_TRUE
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(context().save().ok);
        return run;
    }
    // Picks the work run with the latest start, so the order of task.runs() does not matter, and
    // skips breaks. The result is -1 when the task has no work run, which a test can tell from a
    // run of zero length.
    static double lastWorkRunDuration(const TavrinTask& task)
    {
        std::shared_ptr<TavrinRun> last;
        for (const auto& run : task.runs()) {
            if (run->mode() == Mode::Work && (!last || run->start() > last->start()))
                last = run;
        }
        return last ? last->duration() : -1;
    }
};

// A plain task list: one row per listed task with a name field, a two-state Start/Stop button
// and a minus and a plus button; and a header minus and plus outside every row. Rows follow
// the manager's events as the real list does.
class TestTaskList : public QWidget, public TaskCommands::Host {
public:
    // The row shares its task but does not own the widgets: they belong to the row's box, and the
    // pointers are good until the next rebuild().
    struct Row {
        std::shared_ptr<TavrinTask> task;
        QLineEdit* name = nullptr;
        QPushButton* action = nullptr;
        QToolButton* minus = nullptr;
        QToolButton* plus = nullptr;
    };

    TestTaskList()
    {
        setObjectName(QStringLiteral("testTaskList"));
        auto* layout = new QVBoxLayout(this);
        headerMinus = new QToolButton(this);
        headerPlus = new QToolButton(this);
        layout->addWidget(headerMinus);
        layout->addWidget(headerPlus);
        rowsBox = new QWidget(this);
        new QVBoxLayout(rowsBox);
        layout->addWidget(rowsBox);
        commands = std::make_unique<TaskCommands>(*this);
        QObject::connect(headerMinus, &QToolButton::clicked, headerMinus,
            [this] { commands->subtractMinute(headerMinus); });
        QObject::connect(headerPlus, &QToolButton::clicked, headerPlus,
            [this] { commands->addMinute(headerPlus); });
        // An event refreshes the buttons of the rows already there and adds no row. New rows come
        // from rebuild(), which taskWasAdded() calls; after makeTask() a test with an open list
        // has to call it itself.
        observation = TavrinManager::shared().observeEvents(
            [this](const TavrinManager::Event&) { showStates(); });
        rebuild();
        resize(300, 400);
    }

    void rebuild()
    {
        // The name field's parent is the row's box. Deleting the box takes the four controls and
        // their connections with it, so the rows that point to them are cleared right after.
        for (Row& row : rows)
            delete row.name->parentWidget();
        rows.clear();
        for (const auto& task : TavrinManager::shared().tasks()) {
            auto* box = new QWidget(rowsBox);
            auto* line = new QHBoxLayout(box);
            Row row { task, new QLineEdit(box), new QPushButton(box), new QToolButton(box),
                new QToolButton(box) };
            // A checkable button flips on the click, before startOrPauseTask() is called.
            // showStates() later sets it to what the manager says.
            row.action->setCheckable(true);
            for (QWidget* w : { static_cast<QWidget*>(row.name), static_cast<QWidget*>(row.action),
                     static_cast<QWidget*>(row.minus), static_cast<QWidget*>(row.plus) })
                line->addWidget(w);
            row.name->setText(task->name().value_or(QString()));
            // The handler keeps its own copies of the task and of the field's pointer, because row
            // is a local that ends with this pass of the loop.
            QObject::connect(row.name, &QLineEdit::returnPressed, row.name,
                [task, e = row.name] { TavrinManager::shared().renameTask(task, e->text()); });
            QPushButton* action = row.action;
            QToolButton* minus = row.minus;
            QToolButton* plus = row.plus;
            QObject::connect(action, &QPushButton::clicked, action,
                [this, action] { commands->startOrPauseTask(action); });
            QObject::connect(minus, &QToolButton::clicked, minus,
                [this, minus] { commands->subtractMinute(minus); });
            QObject::connect(
                plus, &QToolButton::clicked, plus, [this, plus] { commands->addMinute(plus); });
            rowsBox->layout()->addWidget(box);
            rows.push_back(row);
        }
        showStates();
    }

    // Each row's button shows the task's state: on ("Stop") while its run is recorded.
    void showStates()
    {
        for (Row& row : rows) {
            // The row of a deleted task can stay until the next rebuild(). Testing isDeleted()
            // first keeps such a task from being passed to taskState(), and its button shows
            // "Start".
            const bool running = !row.task->isDeleted()
                && TavrinManager::shared().taskState(*row.task) == TavrinTaskState::Running;
            // setChecked() does not emit clicked, so a refresh cannot start or pause a task by
            // itself.
            row.action->setChecked(running);
            row.action->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
        }
    }

    // The result points into rows and is good until the next rebuild(). It is null for a task
    // without a row, or for a null task.
    const Row* rowOf(const std::shared_ptr<TavrinTask>& task) const
    {
        for (const Row& row : rows)
            if (row.task == task)
                return &row;
        return nullptr;
    }

    // TaskCommands::Host
    bool commitEditing() override { return !refuseCommit; }
    // Returns the task's index in the manager's current list, not in rows, as the two can differ
    // until the next rebuild(). With rows A, B, C and A since removed from the manager, C's button
    // gives 1, not 2. The header's buttons belong to no row and give nullopt, and so does a row
    // whose task has left the manager's list.
    std::optional<int> validRowOf(QObject* control) const override
    {
        const auto tasks = TavrinManager::shared().tasks();
        for (const Row& row : rows) {
            if (control != row.name && control != row.action && control != row.minus
                && control != row.plus)
                continue;
            for (size_t i = 0; i < tasks.size(); ++i)
                if (tasks[i] == row.task)
                    return static_cast<int>(i);
        }
        return std::nullopt;
    }
    void taskWasAdded() override { rebuild(); }
    // Does nothing when the active task has no row. The old name is selected so that typing
    // replaces it.
    void beginTaskNameEditing() override
    {
        if (const Row* row = rowOf(TavrinManager::shared().activeTask())) {
            row->name->setFocus(Qt::OtherFocusReason);
            row->name->selectAll();
        }
    }
    void showTaskLog(const std::shared_ptr<TavrinTask>& task) override
    {
        logsShown.push_back(task);
    }

    std::unique_ptr<TaskCommands> commands;
    std::vector<Row> rows;
    QWidget* rowsBox = nullptr;
    QToolButton* headerMinus = nullptr;
    QToolButton* headerPlus = nullptr;
    // A test sets this to make commitEditing() return false, as if an edit could not be finished.
    bool refuseCommit = false;
    std::vector<std::shared_ptr<TavrinTask>> logsShown;
    // Declared last and so destroyed first, before the rows and the commands that the event
    // handler and the buttons use.
    Observation observation;
};
