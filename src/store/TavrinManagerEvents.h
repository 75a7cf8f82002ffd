#pragma once

#include "timer/Mode.h"
#include "timer/TavrinWork.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <variant>

class TavrinTask;
class TavrinRun;

// The view or editor that made a change. A guarded pointer: views belong to their windows,
// so an event cannot keep one alive, but a deferred event never points at a freed one (the
// sender reads null once the view is gone). Observers compare it with themselves.
using EventSender = QPointer<QObject>;

// One changed task. Every case holds its task strongly.
struct TaskEvent {
    // The task is now the active task; no task: there is no active task.
    struct Activated {
        std::shared_ptr<TavrinTask> task;
        bool operator==(const Activated&) const = default;
    };
    // The task is no longer the active task.
    struct Deactivated {
        std::shared_ptr<TavrinTask> task;
        bool operator==(const Deactivated&) const = default;
    };
    // `index` in the cases below: the task's row in the manager's task list when the event
    // was built; none when the list hides the task or the poster gave none.
    struct Reset {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        bool operator==(const Reset&) const = default;
    };
    struct NameChanged {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        bool operator==(const NameChanged&) const = default;
    };
    struct DescriptionChanged {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        bool operator==(const DescriptionChanged&) const = default;
    };
    struct CompleteChanged {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        bool operator==(const CompleteChanged&) const = default;
    };
    struct TotalChanged {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        bool operator==(const TotalChanged&) const = default;
    };
    struct RunsEdited {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        bool operator==(const RunsEdited&) const = default;
    };
    struct RunAdded {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        EventSender sender;
        bool operator==(const RunAdded&) const = default;
    };
    struct RunDeleted {
        std::shared_ptr<TavrinTask> task;
        std::optional<int> index;
        EventSender sender;
        bool operator==(const RunDeleted&) const = default;
    };

    using Value = std::variant<Activated, Deactivated, Reset, NameChanged, DescriptionChanged,
        CompleteChanged, TotalChanged, RunsEdited, RunAdded, RunDeleted>;
    Value value;

    static TaskEvent activated(std::shared_ptr<TavrinTask> task);
    static TaskEvent deactivated(std::shared_ptr<TavrinTask> task);
    static TaskEvent reset(std::shared_ptr<TavrinTask> task, std::optional<int> index = {});
    static TaskEvent nameChanged(std::shared_ptr<TavrinTask> task, std::optional<int> index = {});
    static TaskEvent descriptionChanged(
        std::shared_ptr<TavrinTask> task, std::optional<int> index = {});
    static TaskEvent completeChanged(
        std::shared_ptr<TavrinTask> task, std::optional<int> index = {});
    static TaskEvent totalChanged(std::shared_ptr<TavrinTask> task, std::optional<int> index = {});
    static TaskEvent runsEdited(std::shared_ptr<TavrinTask> task, std::optional<int> index = {});
    static TaskEvent runAdded(
        std::shared_ptr<TavrinTask> task, std::optional<int> index = {}, EventSender sender = {});
    static TaskEvent runDeleted(
        std::shared_ptr<TavrinTask> task, std::optional<int> index = {}, EventSender sender = {});

    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }
    // The task of any case (null for `activated` with no task).
    const std::shared_ptr<TavrinTask>& task() const;
    // The row position, for the cases that carry one.
    std::optional<int> index() const;
    // The sender of runAdded / runDeleted, else null.
    QObject* sender() const;
    // The case name, e.g. "activated", for logs and test messages.
    const char* name() const;

    bool operator==(const TaskEvent&) const = default;
};

// A change of the timer session.
struct SessionEvent {
    // A session of `duration` seconds started recording on the task.
    struct Started {
        std::shared_ptr<TavrinTask> task;
        double duration = 0;
        bool operator==(const Started&) const = default;
    };
    struct Paused {
        std::shared_ptr<TavrinTask> task;
        bool operator==(const Paused&) const = default;
    };
    struct Resumed {
        std::shared_ptr<TavrinTask> task;
        bool operator==(const Resumed&) const = default;
    };
    // The engine stopped and the run was closed; at the end of every session.
    struct Stopped {
        std::shared_ptr<TavrinWork> work;
        std::shared_ptr<TavrinTask> task;
        bool operator==(const Stopped&) const = default;
    };
    // The session ran its full length; right after `stopped`.
    struct Complete {
        std::shared_ptr<TavrinWork> work;
        std::shared_ptr<TavrinTask> task;
        bool operator==(const Complete&) const = default;
    };
    // The count of completed work sessions went back to 0.
    struct ResetCompleted {
        bool operator==(const ResetCompleted&) const = default;
    };

    using Value = std::variant<Started, Paused, Resumed, Stopped, Complete, ResetCompleted>;
    Value value;

    static SessionEvent started(std::shared_ptr<TavrinTask> task, double duration);
    static SessionEvent paused(std::shared_ptr<TavrinTask> task);
    static SessionEvent resumed(std::shared_ptr<TavrinTask> task);
    static SessionEvent stopped(std::shared_ptr<TavrinWork> work, std::shared_ptr<TavrinTask> task);
    static SessionEvent complete(
        std::shared_ptr<TavrinWork> work, std::shared_ptr<TavrinTask> task);
    static SessionEvent resetCompleted();

    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }
    // The task of any case (null for resetCompleted).
    const std::shared_ptr<TavrinTask>& task() const;
    const char* name() const;

    bool operator==(const SessionEvent&) const = default;
};

// One announcement of the manager, posted as "tavrinManagerNotification" under the user-info
// key "event". Copying an event copies its references.
struct TavrinManagerEvent {
    using TaskEvent = ::TaskEvent;
    using SessionEvent = ::SessionEvent;

    // With a session event: a timer session changed. Without: the task list as a whole
    // changed (a task added or deleted, a deletion undone, an import finished).
    struct SessionModified {
        std::optional<SessionEvent> session;
        bool operator==(const SessionModified&) const = default;
    };
    struct TaskModified {
        TaskEvent task;
        bool operator==(const TaskModified&) const = default;
    };
    // An editor changed one run's range; `sender` is that editor.
    struct RunModified {
        std::shared_ptr<TavrinRun> run;
        EventSender sender;
        bool operator==(const RunModified&) const = default;
    };
    // The new mode.
    struct ModeSwitched {
        Mode mode = Mode::Work;
        bool operator==(const ModeSwitched&) const = default;
    };
    // The work or break length of the settings became `seconds`.
    struct DurationChanged {
        double seconds = 0;
        Mode mode = Mode::Work;
        bool operator==(const DurationChanged&) const = default;
    };
    // The engine's state; the seconds left, none when the engine is idle.
    struct StateChanged {
        TavrinWork::State state = TavrinWork::State::idle;
        std::optional<double> timeRemaining;
        bool operator==(const StateChanged&) const = default;
    };
    // One tick: seconds left in the session and seconds since the current run started.
    struct TimerFired {
        double timeRemaining = 0;
        double runningTime = 0;
        bool operator==(const TimerFired&) const = default;
    };
    struct SearchPerformed {
        bool operator==(const SearchPerformed&) const = default;
    };

    using Value = std::variant<SessionModified, TaskModified, RunModified, ModeSwitched,
        DurationChanged, StateChanged, TimerFired, SearchPerformed>;
    Value value;

    static TavrinManagerEvent sessionModified(std::optional<SessionEvent> session = {});
    static TavrinManagerEvent taskModified(TaskEvent task);
    static TavrinManagerEvent runModified(std::shared_ptr<TavrinRun> run, EventSender sender = {});
    static TavrinManagerEvent modeSwitched(Mode mode);
    static TavrinManagerEvent durationChanged(double seconds, Mode mode);
    static TavrinManagerEvent stateChanged(
        TavrinWork::State state, std::optional<double> timeRemaining = {});
    static TavrinManagerEvent timerFired(double timeRemaining, double runningTime);
    static TavrinManagerEvent searchPerformed();

    template <typename Case> const Case* as() const { return std::get_if<Case>(&value); }
    // The task event of taskModified, else null.
    const TaskEvent* taskEvent() const;
    // The session event of sessionModified with a value, else null.
    const SessionEvent* sessionEvent() const;
    // "sessionModified", "taskModified", ...
    const char* name() const;

    bool operator==(const TavrinManagerEvent&) const = default;
};
