#pragma once

#include <memory>

class TavrinTask;

// What the store needs of one open activity log window. The log windows live in the UI
// library; they implement this so that the store can refresh or close them without knowing
// their widget types.
class TaskLogView {
public:
    virtual ~TaskLogView() = default;

    // The task the window shows; null for a log that has none yet.
    virtual std::shared_ptr<TavrinTask> task() const = 0;
    // Refreshes the title, task name, completed check box and running-session label.
    virtual void updateTaskHeader() = 0;
    // Takes the task's current sessions, applies the log's filter again and rebuilds the day
    // groups, the table and the totals. A log without a task is a broken contract.
    virtual void reloadRuns() = 0;
    // Closes the log's window (used when its task is deleted).
    virtual void close() = 0;
};
