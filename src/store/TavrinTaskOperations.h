#pragma once

#include "platform/Time.h"
#include "store/RunsManager.h"
#include "store/TavrinManager.h"
#include "store/TavrinTaskState.h"
#include "timer/Mode.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class ObjectContext;
class TasksController;
class TavrinRun;
class TavrinSet;
class TavrinTask;
class TavrinWork;

// The task and run operations behind TavrinManager: the task list and its controller, the
// active task, making, deleting, resetting, renaming, describing and completing tasks, the
// filter, the deferred session start, the neighbour rules over every run, and adding,
// deleting and lengthening a task's runs with their undo registrations. TavrinManager owns
// one and passes its task and run methods on to it (each is described there).
//
// It keeps the task list's own state and works on the manager's settings, active task and
// cached worked time through the manager. Main thread only.
class TavrinTaskOperations : public std::enable_shared_from_this<TavrinTaskOperations> {
public:
    using Event = TavrinManagerEvent;
    using TaskEvent = ::TaskEvent;
    using TaskPtr = std::shared_ptr<TavrinTask>;

    explicit TavrinTaskOperations(TavrinManager& manager);
    TavrinTaskOperations(const TavrinTaskOperations&) = delete;
    TavrinTaskOperations& operator=(const TavrinTaskOperations&) = delete;

    // ---- Tasks ----
    TasksController& tasksController() const;
    // The controller when it was made already, else null (asking does not make it).
    TasksController* existingTasksController() const { return m_tasksController.get(); }
    std::vector<std::shared_ptr<TavrinTask>> tasks() const;
    std::vector<std::shared_ptr<TavrinTask>> fetchTasks() const;
    std::optional<int> indexOfTask(const std::shared_ptr<TavrinTask>& task) const;
    TavrinTaskState taskState(const TavrinTask& task) const;
    void activate(std::shared_ptr<TavrinTask> task);
    std::shared_ptr<TavrinTask> newTask();
    void deleteTask(std::shared_ptr<TavrinTask> task);
    void resetTask(std::shared_ptr<TavrinTask> task);
    void renameTask(const std::shared_ptr<TavrinTask>& task, const QString& name);
    void renameTask(int row, const QString& name);
    void setTaskDescription(int row, const QString& description);
    bool setTaskDescription(const std::shared_ptr<TavrinTask>& task, const QString& description);
    void setTask(const std::shared_ptr<TavrinTask>& task, bool complete);
    void applyFilter();
    void scheduleSessionStart(
        std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start);

    // ---- Runs ----
    RunList fetchRuns() const;
    RunList fetchRuns(const DateInterval& interval) const;
    double runGap() const { return RunsManager::defaultRunGap; }
    std::optional<Date> minimumStartDate(const TavrinRun& run) const;
    std::optional<Date> maximumEndDate(const TavrinRun& run) const;
    void addTime(const std::shared_ptr<TavrinTask>& task, double seconds);
    void subtractTime(const std::shared_ptr<TavrinTask>& task, double seconds);
    void createRun(Mode mode, Date start, Date end, const std::shared_ptr<TavrinTask>& task,
        EventSender sender, std::function<void(const std::shared_ptr<TavrinRun>&)> completion);
    void deleteRuns(RunList runs, EventSender sender, std::function<void()> completion);

private:
    static ObjectContext& viewContext();
    // Whether the session's current run is one of the task's.
    bool isRecording(const TavrinTask& task) const;
    // Whether a run is recorded on the task or its session is paused (no run, the engine
    // paused on it).
    bool holdsSession(const TavrinTask& task) const;
    // Stops the countdown and closes the recording run, then calls `then` (at once, or once
    // the session control handled the stop).
    void stopRecordingThen(std::function<void()> then);
    // While `task` is being recorded or its session is paused: stops the countdown (closing
    // the run) and runs `operation` on the task once the stop was handled; true then. False,
    // doing nothing, otherwise.
    bool deferWhileRecording(const TaskPtr& task, void (TavrinTaskOperations::*operation)(TaskPtr));
    // Without the session control's stopRun: ends the current run now and clears it.
    void closeRecordingRunWithoutSessionControl();
    void cancelSessionStart(const TavrinTask& task);

    // What the operations use of their manager.
    void postEvent(const Event& event) { m_manager.postEvent(event); }
    void postTaskEventAsync(TaskEvent event) { m_manager.postTaskEventAsync(std::move(event)); }
    void postRunDeletedAsync(std::shared_ptr<TavrinTask> task)
    {
        m_manager.postRunDeletedAsync(std::move(task));
    }
    void setActiveTask(std::shared_ptr<TavrinTask> task)
    {
        m_manager.setActiveTask(std::move(task));
    }
    StoreResult saveStore() { return m_manager.saveStore(); }
    const std::shared_ptr<TavrinWork>& tavrinWork() { return m_manager.tavrinWork(); }
    std::shared_ptr<TavrinTask> pausedTask() const { return m_manager.pausedTask(); }

    TavrinManager& m_manager;
    // The manager's settings, active task and its cached worked time.
    const std::shared_ptr<TavrinSet>& m_tavrinSet;
    const std::shared_ptr<TavrinTask>& m_activeTask;
    std::optional<double>& m_cachedTaskWorkedTime;

    // shared_ptr: the header need not know the type to destroy it.
    mutable std::shared_ptr<TasksController> m_tasksController;
    std::unordered_map<const TavrinTask*, uint64_t> m_sessionStartCancels;
};
