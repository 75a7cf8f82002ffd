#pragma once

// The day dial over a manager test store (Rome, the clock at 2024-01-02 00:00): two tasks,
// sessions made with the helpers below, day groups as the main window makes them, and the
// dial itself shown in a plain window.

#include "../store/ManagerTestSupport.h"

#include "editors/RunSliceEditor.h"
#include "editors/RunSlices.h"
#include "store/RunGroupsOfSessions.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <ostream>

// Texts in failures read as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class DialTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        task = makeTask(QStringLiteral("Report"), 2);
        other = makeTask(QStringLiteral("Email"), 1);
        // The clock only goes forward: tests move it on within the day.
        setNow(at(0));
    }
    void TearDown() override
    {
        dial.reset();
        window.reset();
        ManagerTest::TearDown();
    }

    // A moment of 2024-01-02 in Rome, or of a day after it (negative: before).
    static Date at(int hour, int minute = 0, int day = 0)
    {
        return rome(2024, 1, 2, hour, minute) + day * 86400.0;
    }
    std::shared_ptr<TavrinRun> work(const std::shared_ptr<TavrinTask>& on, Date start, Date end)
    {
        return makeRun(on, start, end, QStringLiteral("work"));
    }
    std::shared_ptr<TavrinRun> pause(const std::shared_ptr<TavrinTask>& on, Date start, Date end)
    {
        return makeRun(on, start, end, QStringLiteral("break"));
    }
    std::shared_ptr<TavrinRun> running(const std::shared_ptr<TavrinTask>& on, Date start,
        const QString& kind = QStringLiteral("work"))
    {
        auto run = makeRun(on, start, start, kind);
        run->setIsRunning(true);
        return run;
    }
    // The task's day groups as the main window makes them for today.
    RunGroupList groupsOf(const std::shared_ptr<TavrinTask>& of, std::optional<Date> date = now())
    {
        return makeRunGroups(of, std::nullopt, date, [of] { return of->sortedRuns(); });
    }
    // The dial with `groups`, its view loaded and shown in a window.
    RunSliceEditor& open(RunGroupList groups, QSize size = QSize(440, 700))
    {
        // The store's changes so far are announced before the dial opens.
        drain();
        dial = std::make_unique<RunSliceEditor>();
        dial->setRepresentedObject(std::move(groups));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(dial->view());
        window->resize(size);
        window->show();
        QApplication::processEvents();
        return *dial;
    }
    // The runs the dial's slices stand for, in order.
    RunList slicedRuns() const
    {
        RunList runs;
        for (const auto& slice : dial->sliceEditor().slices())
            runs.push_back(runOfSlice(*slice));
        return runs;
    }

    std::shared_ptr<TavrinTask> task;
    std::shared_ptr<TavrinTask> other;
    // The dial goes before the window that holds its view.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RunSliceEditor> dial;
};
