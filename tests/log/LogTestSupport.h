#pragma once

// An activity log over a manager test store (Rome, the clock at 2024-01-03 18:00): two tasks,
// sessions made with the helpers below, and the log of the first task in its window, shown
// offscreen. The day dial's scene is registered for the log's double clicks.

#include "../store/ManagerTestSupport.h"

#include "desktop/SceneRegistry.h"
#include "editors/RunSliceEditor.h"
#include "log/DeleteTableView.h"
#include "log/TaskLogTableModel.h"
#include "log/TaskLogViewController.h"
#include "log/TaskLogWindow.h"
#include "store/RunGroupsOfSessions.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QTest>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class LogTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        if (!SceneRegistry::main().hasScene(RunSliceEditor::sceneIdentifier()))
            RunSliceEditor::registerScene(SceneRegistry::main());
        task = makeTask(QStringLiteral("Report"), 2);
        other = makeTask(QStringLiteral("Email"), 1);
        setNow(at(18));
    }
    void TearDown() override
    {
        closeLog();
        QApplication::processEvents();
        QLocale::setDefault(QLocale::c());
        ManagerTest::TearDown();
    }

    // A moment of 2024-01-03 in Rome, or of a day before it (negative) or after it.
    static Date at(int hour, int minute = 0, int day = 0)
    {
        return rome(2024, 1, 3, hour, minute) + day * 86400.0;
    }
    std::shared_ptr<TavrinRun> work(
        Date start, Date end, const std::shared_ptr<TavrinTask>& on = {})
    {
        return makeRun(on ? on : task, start, end, QStringLiteral("work"));
    }
    std::shared_ptr<TavrinRun> pause(
        Date start, Date end, const std::shared_ptr<TavrinTask>& on = {})
    {
        return makeRun(on ? on : task, start, end, QStringLiteral("break"));
    }
    // Yesterday two sessions, today one: groups of 2 and 1.
    void twoDays()
    {
        first = work(at(9, 0, -1), at(10, 0, -1));
        second = pause(at(10, 5, -1), at(10, 15, -1));
        third = work(at(8), at(9));
    }

    // Everything posted runs, and the widgets catch up.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            drain();
            QApplication::processEvents();
        }
    }

    // The task's log in a window of its own, shown.
    TaskLogViewController& openLog(QSize size = QSize(760, 560))
    {
        auto controller = std::make_unique<TaskLogViewController>();
        controller->setRepresentedObject(task);
        logController = controller.get();
        window = new TaskLogWindow(std::move(controller), nullptr);
        window->resize(size);
        window->show();
        settle();
        return *logController;
    }
    void closeLog()
    {
        if (window)
            window->close();
        QApplication::processEvents();
        drain();
        QApplication::processEvents();
        if (window)
            delete window.data();
        logController = nullptr;
    }

    TaskLogViewController& log() { return *logController; }
    DeleteTableView& table() { return *logController->runsTable(); }
    // The centre of a row's first cell, in the table's viewport.
    QPoint rowPoint(int row, int column = 1)
    {
        return table().visualRect(table().model()->index(row, column)).center();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(table().viewport(), Qt::LeftButton, modifiers, rowPoint(row));
    }
    // Press, release, then the second press as a double click, and its release.
    void doubleClick(int row)
    {
        QWidget* viewport = table().viewport();
        const QPoint at = rowPoint(row);
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease }) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }
    int eventsNamed(const char* name) const
    {
        int n = 0;
        for (const TaskEvent& e : taskEvents())
            n += std::string(e.name()) == name;
        return n;
    }

    std::shared_ptr<TavrinTask> task;
    std::shared_ptr<TavrinTask> other;
    std::shared_ptr<TavrinRun> first;
    std::shared_ptr<TavrinRun> second;
    std::shared_ptr<TavrinRun> third;
    QPointer<TaskLogWindow> window;
    TaskLogViewController* logController = nullptr;
};
