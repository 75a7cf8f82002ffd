/*
 * Builds and reads the manager's event values: a change of one task, a change of the timer
 * session, and the announcement that can wrap either of them. Each static factory moves its
 * arguments into one case struct and returns the event that holds it; the readers visit the
 * variant, so no separate type tag is kept. A task or session event goes into a
 * `TavrinManagerEvent` through `taskModified` or `sessionModified` and comes out again through
 * `taskEvent` or `sessionEvent`. Building an event neither posts it nor changes a task.
 */
#include "store/TavrinManagerEvents.h"

#include <type_traits>

namespace {
// Inherits the call operators of all its lambdas, so that `std::visit` gets one object and
// overload resolution picks the lambda by case type. The lambdas given to it below each take one
// concrete case; a case added to a variant without its own lambda therefore fails to compile.
template <typename... Fs> struct Overloaded : Fs... {
    using Fs::operator()...;
};
// Deduces the base classes from the arguments, because lambda types have no name that could be
// written out.
template <typename... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;

// A null pointer with static lifetime: `SessionEvent::task` returns a reference and needs
// something lasting to refer to when the case has no task.
const std::shared_ptr<TavrinTask> noTask;
} // namespace

TaskEvent TaskEvent::activated(std::shared_ptr<TavrinTask> task)
{
    // The inner braces build the case, the outer ones the event. Naming the case type selects the
    // variant alternative, which keeps cases with the same members, such as `Activated` and
    // `Deactivated`, apart.
    return { Activated { std::move(task) } };
}

TaskEvent TaskEvent::deactivated(std::shared_ptr<TavrinTask> task)
{
    return { Deactivated { std::move(task) } };
}

TaskEvent TaskEvent::reset(std::shared_ptr<TavrinTask> task, std::optional<int> index)
{
    // The row is stored as given, neither looked up nor checked, and does not follow later changes
    // of the list.
    return { Reset { std::move(task), index } };
}

TaskEvent TaskEvent::nameChanged(std::shared_ptr<TavrinTask> task, std::optional<int> index)
{
    return { NameChanged { std::move(task), index } };
}

TaskEvent TaskEvent::descriptionChanged(std::shared_ptr<TavrinTask> task, std::optional<int> index)
{
    return { DescriptionChanged { std::move(task), index } };
}

TaskEvent TaskEvent::completeChanged(std::shared_ptr<TavrinTask> task, std::optional<int> index)
{
    return { CompleteChanged { std::move(task), index } };
}

TaskEvent TaskEvent::totalChanged(std::shared_ptr<TavrinTask> task, std::optional<int> index)
{
    return { TotalChanged { std::move(task), index } };
}

TaskEvent TaskEvent::runsEdited(std::shared_ptr<TavrinTask> task, std::optional<int> index)
{
    return { RunsEdited { std::move(task), index } };
}

TaskEvent TaskEvent::runAdded(
    std::shared_ptr<TavrinTask> task, std::optional<int> index, EventSender sender)
{
    return { RunAdded { std::move(task), index, std::move(sender) } };
}

TaskEvent TaskEvent::runDeleted(
    std::shared_ptr<TavrinTask> task, std::optional<int> index, EventSender sender)
{
    return { RunDeleted { std::move(task), index, std::move(sender) } };
}

const std::shared_ptr<TavrinTask>& TaskEvent::task() const
{
    // The explicit return type matters: with a deduced one the lambda would return a copy, and
    // this function a reference to a dead temporary. The reference points into this event and
    // lives no longer than it.
    return std::visit(
        [](const auto& c) -> const std::shared_ptr<TavrinTask>& { return c.task; }, value);
}

std::optional<int> TaskEvent::index() const
{
    return std::visit(
        [](const auto& c) -> std::optional<int> {
            // Decided at compile time for each case type; `Activated` and `Deactivated` have no
            // `index`, so the first branch is dropped for them. `reset(task, 3)` gives 3, while
            // `activated(task)` and `reset(task)` both give none.
            if constexpr (requires { c.index; })
                return c.index;
            else
                return std::nullopt;
        },
        value);
}

QObject* TaskEvent::sender() const
{
    return std::visit(
        [](const auto& c) -> QObject* {
            // Null can mean a case without a sender, a sender that was not given, or one that has
            // been destroyed since.
            if constexpr (requires { c.sender; })
                return c.sender.data();
            else
                return nullptr;
        },
        value);
}

const char* TaskEvent::name() const
{
    // All lambdas must return the same type for `std::visit`; the literals decay to `const char*`,
    // and the pointer stays valid after the event is gone.
    return std::visit(Overloaded {
                          [](const Activated&) { return "activated"; },
                          [](const Deactivated&) { return "deactivated"; },
                          [](const Reset&) { return "reset"; },
                          [](const NameChanged&) { return "nameChanged"; },
                          [](const DescriptionChanged&) { return "descriptionChanged"; },
                          [](const CompleteChanged&) { return "completeChanged"; },
                          [](const TotalChanged&) { return "totalChanged"; },
                          [](const RunsEdited&) { return "runsEdited"; },
                          [](const RunAdded&) { return "runAdded"; },
                          [](const RunDeleted&) { return "runDeleted"; },
                      },
        value);
}

SessionEvent SessionEvent::started(std::shared_ptr<TavrinTask> task, double duration)
{
    return { Started { std::move(task), duration } };
}

SessionEvent SessionEvent::paused(std::shared_ptr<TavrinTask> task)
{
    return { Paused { std::move(task) } };
}

SessionEvent SessionEvent::resumed(std::shared_ptr<TavrinTask> task)
{
    return { Resumed { std::move(task) } };
}

SessionEvent SessionEvent::stopped(
    std::shared_ptr<TavrinWork> work, std::shared_ptr<TavrinTask> task)
{
    return { Stopped { std::move(work), std::move(task) } };
}

SessionEvent SessionEvent::complete(
    std::shared_ptr<TavrinWork> work, std::shared_ptr<TavrinTask> task)
{
    return { Complete { std::move(work), std::move(task) } };
}

SessionEvent SessionEvent::resetCompleted()
{
    return { ResetCompleted {} };
}

const std::shared_ptr<TavrinTask>& SessionEvent::task() const
{
    return std::visit(
        [](const auto& c) -> const std::shared_ptr<TavrinTask>& {
            // `ResetCompleted` is the one case without a task and falls back to the shared null
            // pointer. A null result can also come from a case that was built with a null task.
            if constexpr (requires { c.task; })
                return c.task;
            else
                return noTask;
        },
        value);
}

const char* SessionEvent::name() const
{
    return std::visit(Overloaded {
                          [](const Started&) { return "started"; },
                          [](const Paused&) { return "paused"; },
                          [](const Resumed&) { return "resumed"; },
                          [](const Stopped&) { return "stopped"; },
                          [](const Complete&) { return "complete"; },
                          [](const ResetCompleted&) { return "resetCompleted"; },
                      },
        value);
}

TavrinManagerEvent TavrinManagerEvent::sessionModified(std::optional<SessionEvent> session)
{
    // An omitted session stays an empty optional, so `sessionEvent()` returns null even though the
    // case is `SessionModified`.
    return { SessionModified { std::move(session) } };
}

TavrinManagerEvent TavrinManagerEvent::taskModified(TaskEvent task)
{
    return { TaskModified { std::move(task) } };
}

TavrinManagerEvent TavrinManagerEvent::runModified(
    std::shared_ptr<TavrinRun> run, EventSender sender)
{
    return { RunModified { std::move(run), std::move(sender) } };
}

TavrinManagerEvent TavrinManagerEvent::modeSwitched(Mode mode)
{
    return { ModeSwitched { mode } };
}

TavrinManagerEvent TavrinManagerEvent::durationChanged(double seconds, Mode mode)
{
    return { DurationChanged { seconds, mode } };
}

TavrinManagerEvent TavrinManagerEvent::stateChanged(
    TavrinWork::State state, std::optional<double> timeRemaining)
{
    return { StateChanged { state, timeRemaining } };
}

TavrinManagerEvent TavrinManagerEvent::timerFired(double timeRemaining, double runningTime)
{
    return { TimerFired { timeRemaining, runningTime } };
}

TavrinManagerEvent TavrinManagerEvent::searchPerformed()
{
    return { SearchPerformed {} };
}

const TaskEvent* TavrinManagerEvent::taskEvent() const
{
    // `as` gives null for any other case. The returned pointer refers to memory inside this event,
    // so it must not outlive the event or an assignment to it.
    const auto* c = as<TaskModified>();
    return c ? &c->task : nullptr;
}

const SessionEvent* TavrinManagerEvent::sessionEvent() const
{
    const auto* c = as<SessionModified>();
    // The optional is tested before it is dereferenced, since reading an empty one is undefined;
    // `&*` then turns its content into a plain pointer.
    return c && c->session ? &*c->session : nullptr;
}

const char* TavrinManagerEvent::name() const
{
    return std::visit(Overloaded {
                          [](const SessionModified&) { return "sessionModified"; },
                          [](const TaskModified&) { return "taskModified"; },
                          [](const RunModified&) { return "runModified"; },
                          [](const ModeSwitched&) { return "modeSwitched"; },
                          [](const DurationChanged&) { return "durationChanged"; },
                          [](const StateChanged&) { return "stateChanged"; },
                          [](const TimerFired&) { return "timerFired"; },
                          [](const SearchPerformed&) { return "searchPerformed"; },
                      },
        value);
}
