/*
 * Opens and closes the runs that record work on a task. startRun() goes on with the last of the
 * task's sorted runs or creates a fresh one, and stopRun() keeps, stretches or deletes the current
 * one by its length. Both hand over through setCurrentRun(), which closes the old run, marks the
 * new one running and saves after each step, so neither saves by itself.
 */
#include "timer/TavrinSession.h"

#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/TextCompare.h"
#include "store/AppDelegate.h"
#include "store/FatalSignals.h"
#include "store/Settings.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/SessionDurations.h"

#include <utility>

namespace {

ObjectContext& viewContext()
{
    return AppDelegate::shared().persistentContainer().viewContext();
}

// The four tests of a resume, in their order.
bool canResume(const TavrinRun& run, const TavrinTask& task, const TavrinSession& session,
    double sessionLength, Date at)
{
    if (session.wasInterrupted(run))
        return false;
    // The gap limit applies to ended runs: with a session of 1500 seconds, a run that ended 75
    // seconds ago may go on, one that ended 76 seconds ago may not.
    if (run.isRunning()) {
        // A run marked running that is not the one being recorded was left by a process that
        // died; going on with it would count the time the program was not running.
        if (session.currentRun.get() != &run)
            return false;
    } else if (!(at - run.end() <= sessionLength / 20)) {
        return false;
    }
    // Leaves room for one whole session below the cap; a run exactly at the difference is refused.
    if (!(run.duration() < maxRunDuration - sessionLength))
        return false;
    if (run.mode() != session.mode)
        return false;
    const std::optional<QString> description = run.runDescription();
    if (!description)
        return false;
    // startRun() stores an empty text for a task without a description, so such a task is compared
    // as empty here too.
    return TextCompare::canonicallyEqual(*description, task.taskDescription().value_or(QString()));
}

} // namespace

void TavrinSession::setCurrentRun(std::shared_ptr<TavrinRun> run)
{
    if (std::shared_ptr<TavrinRun> old = currentRun) {
        old->setIsRunning(false);
        old->setEnd(now());
        saveRunContext(old);
    }
    currentRun = std::move(run);
    if (std::shared_ptr<TavrinRun> current = currentRun) {
        current->setIsRunning(true);
        saveRunContext(current);
    }
}

void TavrinSession::startRun(const std::shared_ptr<TavrinTask>& task)
{
    if (!task)
        return;
    const double length = duration();
    // A zero or negative length leaves no gap to resume in, so a new run is made.
    if (length / 20 > 0) {
        const auto runs = task->sortedRuns();
        if (!runs.empty() && canResume(*runs.back(), *task, *this, length, now())) {
            // Copied first: the setter replaces what currentRun refers to.
            std::shared_ptr<TavrinRun> last = runs.back();
            setCurrentRun(std::move(last));
            return;
        }
    }
    ObjectContext& context = viewContext();
    auto run = TavrinRun::create(context);
    const Date at = now();
    run->setKind(rawValue(mode));
    run->setRunDescription(task->taskDescription().value_or(QString()));
    run->setStartDate(at);
    run->setEndDate(at);
    task->addToSessions(run);
    setCurrentRun(std::move(run));
}

std::shared_ptr<TavrinTask> TavrinSession::stopRun(bool complete)
{
    if (!currentRun)
        return nullptr;
    // Held locally because setCurrentRun(nullptr) drops the session's reference; the task is read
    // before the run may be taken off it.
    std::shared_ptr<TavrinRun> run = currentRun;
    std::shared_ptr<TavrinTask> task = run->task();
    const Date at = now();
    const double elapsed = at - run->startDate().value_or(at);
    const double minimum = Settings::minimumRunTime();
    if (elapsed >= minimum) {
        // kept as it is
    } else if (complete && duration() == minimum) {
        // With a minimum of 60 seconds and 59.8 elapsed, the start moves back by 0.2, so the
        // completed run spans the full 60.
        run->setStartDate(at - minimum);
    } else {
        if (task)
            task->removeFromSessions(run);
        viewContext().deleteObject(run);
    }
    run->setEnd(at);
    setCurrentRun(nullptr);
    return task;
}

void TavrinSession::saveRunContext(const std::shared_ptr<TavrinRun>& run)
{
    if (!run)
        return;
    ObjectContext* context = run->context();
    if (!context || !context->hasChanges())
        return;
    StoreResult result;
    {
        FatalSignals::StoreCallScope inStore;
        result = context->save();
    }
    // The changes stay pending, so the next autosave tries again.
    if (!result)
        logMessage(QStringLiteral("Error saving run: ") + result.message);
}

void TavrinSession::markInterrupted(const TavrinRun& run)
{
    // canResume() refuses a marked run, so startRun() opens a new one instead of going on with it.
    m_interruptedRuns.insert(run.rowId());
}

bool TavrinSession::wasInterrupted(const TavrinRun& run) const
{
    return m_interruptedRuns.contains(run.rowId());
}
