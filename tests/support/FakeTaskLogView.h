#pragma once

#include "store/TaskLogView.h"

#include <QString>
#include <QStringList>

// An open activity log for tests: shows a given task and records the calls it gets.
class FakeTaskLogView : public TaskLogView {
public:
    explicit FakeTaskLogView(std::shared_ptr<TavrinTask> task = nullptr)
        : m_task(std::move(task))
    {
    }

    std::shared_ptr<TavrinTask> task() const override { return m_task; }
    void setTask(std::shared_ptr<TavrinTask> task) { m_task = std::move(task); }

    void updateTaskHeader() override;
    void reloadRuns() override;
    void close() override;

    // "updateTaskHeader", "reloadRuns", "close" in call order.
    QStringList calls;
    bool closed = false;

private:
    std::shared_ptr<TavrinTask> m_task;
};
