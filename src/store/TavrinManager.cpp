/*
 * Gives the application one entry point for tasks, sessions and lifecycle, and passes most calls
 * on to three helpers that work on this manager. What it does itself is hold the settings, the
 * active task and the lazily made work object, and send events. Events go out through the
 * notification center under one name, with the manager as their object, and come back typed
 * through observeEvents(). Helpers call back into the manager, as TavrinLifecycle does to post
 * events or save, so a call may pass through here twice.
 */
#include "store/TavrinManager.h"

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "store/TavrinLifecycle.h"
#include "store/TavrinSessionControl.h"
#include "store/TavrinTaskOperations.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"

#include <utility>

namespace {
// Never destroyed: the manager lives until the process ends, and nothing it touches is torn
// down under it at exit.
std::shared_ptr<TavrinManager>& sharedSlot()
{
    // A pointer to the slot, so that no destructor is registered for exit; the slot itself starts
    // out empty.
    static auto* slot = new std::shared_ptr<TavrinManager>();
    return *slot;
}
} // namespace

const QString& TavrinManager::notificationName()
{
    static const QString name = QStringLiteral("tavrinManagerNotification");
    return name;
}

const QString& TavrinManager::eventKey()
{
    static const QString key = QStringLiteral("event");
    return key;
}

// Null for a notification of another name, so an observer of mixed notifications can call it on
// each of them and test the result.
const TavrinManager::Event* TavrinManager::event(const Notification& notification)
{
    if (notification.name != notificationName())
        return nullptr;
    return notification.info<Event>(eventKey());
}

TavrinManager& TavrinManager::shared()
{
    std::shared_ptr<TavrinManager>& slot = sharedSlot();
    // Made at the first call, and again after replaceShared() was given null. A manager put in by
    // replaceShared() is returned as it is: launch() is not called on it here.
    if (!slot) {
        const QByteArray stored = UserDefaults::standard().dataForKey(QStringLiteral("tavrinSet"));
        slot = create(TavrinSet::fromJSON(stored));
        // Kept first, so that a launch step that reaches for shared() finds this manager.
        slot->launch();
    }
    return *slot;
}

// Null settings are replaced by default ones, so the helpers can count on m_tavrinSet. Ownership
// by a shared_ptr matters: without it weak_from_this() is empty and the asynchronous posts would
// do nothing.
std::shared_ptr<TavrinManager> TavrinManager::create(std::shared_ptr<TavrinSet> tavrinSet)
{
    if (!tavrinSet)
        tavrinSet = std::make_shared<TavrinSet>();
    return std::shared_ptr<TavrinManager>(new TavrinManager(std::move(tavrinSet)));
}

// The slot lets go of the previous manager, which is destroyed if nothing else owns it; references
// obtained from shared() must not be used after that.
void TavrinManager::replaceShared(std::shared_ptr<TavrinManager> manager)
{
    sharedSlot() = std::move(manager);
}

TavrinManager::TavrinManager(std::shared_ptr<TavrinSet> tavrinSet)
    : m_tavrinSet(std::move(tavrinSet))
{
    // The helpers come after m_tavrinSet is set, since TavrinLifecycle binds a reference to that
    // member in its constructor. weak_from_this() does not work yet at this point, so steps that
    // need it wait for launch().
    m_taskOperations = std::make_shared<TavrinTaskOperations>(*this);
    m_sessionControl = std::make_shared<TavrinSessionControl>(*this);
    m_lifecycle = std::make_shared<TavrinLifecycle>(*this);
}

TavrinManager::~TavrinManager() = default;

// The work object is made from the current settings at the first call and kept; later calls return
// the same one.
const std::shared_ptr<TavrinWork>& TavrinManager::tavrinWork()
{
    if (!m_tavrinWork)
        m_tavrinWork = TavrinWork::create(m_tavrinSet);
    return m_tavrinWork;
}

void TavrinManager::setActiveTask(std::shared_ptr<TavrinTask> task)
{
    if (task == m_activeTask)
        return;
    // Stored before anything is posted, so that an observer of the deactivation already sees the
    // new task. Going from A to B posts deactivated(A), then activated(B). Going from A to null
    // posts deactivated(A), then activated(null), so observers have to expect a null task.
    std::shared_ptr<TavrinTask> previous = std::exchange(m_activeTask, std::move(task));
    if (previous)
        postEvent(Event::taskModified(TaskEvent::deactivated(std::move(previous))));
    // What is active now: an observer of the deactivation may have moved it on.
    postEvent(Event::taskModified(TaskEvent::activated(m_activeTask)));
}

void TavrinManager::postEvent(const Event& event)
{
    // The event is copied into the std::any, so it does not depend on the caller's object. event()
    // asks for the same type under the same key; both have to change together.
    NotificationCenter::defaultCenter().post(
        notificationName(), this, { { eventKey(), std::any(event) } });
}

void TavrinManager::postTaskEventAsync(TaskEvent event)
{
    // Held weakly, so that a queued event does not keep the manager alive; if it is gone by then,
    // the event is dropped.
    std::weak_ptr<TavrinManager> self = weak_from_this();
    RunLoop::main().post([self, event = std::move(event)] {
        if (auto manager = self.lock())
            manager->postEvent(Event::taskModified(event));
    });
}

void TavrinManager::postRunDeletedAsync(std::shared_ptr<TavrinTask> task)
{
    std::weak_ptr<TavrinManager> self = weak_from_this();
    RunLoop::main().post([self, task = std::move(task)] {
        // Takes two turns of the run loop: the first looks up the row, the second posts the event.
        // The row is therefore that of the first turn, not of the call, and may be empty. The
        // closure owns the task, which stays alive until then even if nothing else holds it.
        if (auto manager = self.lock())
            manager->postTaskEventAsync(TaskEvent::runDeleted(task, manager->indexOfTask(task)));
    });
}

Observation TavrinManager::observeEvents(std::function<void(const Event&)> handler) const
{
    // Registered for this manager as the object, so that events of another manager, after
    // replaceShared() for instance, are not meant for this handler. The caller keeps the returned
    // Observation for as long as it wants events.
    return NotificationCenter::defaultCenter().addObserver(
        notificationName(), this, [handler = std::move(handler)](const Notification& n) {
            if (const Event* e = event(n))
                handler(*e);
        });
}

// ---- Tasks and their sessions --------------------------------------------------------------

TasksController& TavrinManager::tasksController() const
{
    // The helper is behind a pointer, so const does not reach it: a const manager still hands out
    // a controller that can be changed.
    return m_taskOperations->tasksController();
}

std::optional<int> TavrinManager::indexOfTask(const std::shared_ptr<TavrinTask>& task) const
{
    return m_taskOperations->indexOfTask(task);
}

std::vector<std::shared_ptr<TavrinTask>> TavrinManager::tasks() const
{
    return m_taskOperations->tasks();
}

std::vector<std::shared_ptr<TavrinTask>> TavrinManager::fetchTasks() const
{
    return m_taskOperations->fetchTasks();
}

RunList TavrinManager::fetchRuns() const
{
    return m_taskOperations->fetchRuns();
}

RunList TavrinManager::fetchRuns(const DateInterval& interval) const
{
    return m_taskOperations->fetchRuns(interval);
}

TavrinTaskState TavrinManager::taskState(const TavrinTask& task) const
{
    return m_taskOperations->taskState(task);
}

void TavrinManager::activate(std::shared_ptr<TavrinTask> task)
{
    m_taskOperations->activate(std::move(task));
}

std::shared_ptr<TavrinTask> TavrinManager::newTask()
{
    return m_taskOperations->newTask();
}

void TavrinManager::deleteTask(std::shared_ptr<TavrinTask> task)
{
    m_taskOperations->deleteTask(std::move(task));
}

void TavrinManager::resetTask(std::shared_ptr<TavrinTask> task)
{
    m_taskOperations->resetTask(std::move(task));
}

void TavrinManager::renameTask(const std::shared_ptr<TavrinTask>& task, const QString& name)
{
    m_taskOperations->renameTask(task, name);
}

void TavrinManager::renameTask(int row, const QString& name)
{
    m_taskOperations->renameTask(row, name);
}

void TavrinManager::setTaskDescription(int row, const QString& description)
{
    m_taskOperations->setTaskDescription(row, description);
}

bool TavrinManager::setTaskDescription(
    const std::shared_ptr<TavrinTask>& task, const QString& description)
{
    return m_taskOperations->setTaskDescription(task, description);
}

void TavrinManager::setTask(const std::shared_ptr<TavrinTask>& task, bool complete)
{
    m_taskOperations->setTask(task, complete);
}

void TavrinManager::applyFilter()
{
    m_taskOperations->applyFilter();
}

void TavrinManager::scheduleSessionStart(
    std::shared_ptr<TavrinTask> task, double delay, std::function<void()> start)
{
    m_taskOperations->scheduleSessionStart(std::move(task), delay, std::move(start));
}

std::optional<Date> TavrinManager::minimumStartDate(const TavrinRun& run) const
{
    return m_taskOperations->minimumStartDate(run);
}

std::optional<Date> TavrinManager::maximumEndDate(const TavrinRun& run) const
{
    return m_taskOperations->maximumEndDate(run);
}

void TavrinManager::addTime(const std::shared_ptr<TavrinTask>& task, double seconds)
{
    m_taskOperations->addTime(task, seconds);
}

void TavrinManager::subtractTime(const std::shared_ptr<TavrinTask>& task, double seconds)
{
    m_taskOperations->subtractTime(task, seconds);
}

void TavrinManager::createRun(Mode mode, Date start, Date end,
    const std::shared_ptr<TavrinTask>& task, EventSender sender,
    std::function<void(const std::shared_ptr<TavrinRun>&)> completion)
{
    m_taskOperations->createRun(mode, start, end, task, std::move(sender), std::move(completion));
}

void TavrinManager::deleteRuns(RunList runs, EventSender sender, std::function<void()> completion)
{
    m_taskOperations->deleteRuns(std::move(runs), std::move(sender), std::move(completion));
}

// ---- Lifecycle ----------------------------------------------------------------------------

void TavrinManager::launch()
{
    // A second call returns at once. Runs left by a dead process are closed before the autosave
    // timer starts, and isLaunched() stays false until the last step is done.
    m_lifecycle->launch();
}

bool TavrinManager::isLaunched() const
{
    return m_lifecycle->isLaunched();
}

// Returns how many runs were closed, 0 without a loaded container; the current run is left alone.
// A run started at 9:00 with a stored end of 9:40 keeps 9:40; with no end, or one at 8:50, it
// closes at 9:00 with no length. With neither start nor end it gets the present time.
int TavrinManager::closeInterruptedRuns()
{
    return m_lifecycle->closeInterruptedRuns();
}

// Power-off and the application's aboutToQuit both lead to handleAppTermination(). Without a
// QCoreApplication the quit connection and the termination signals are left out, and
// catchesTerminationSignals() stays false.
void TavrinManager::installTerminationHandlers()
{
    m_lifecycle->installTerminationHandlers();
}

bool TavrinManager::catchesTerminationSignals() const
{
    return m_lifecycle->catchesTerminationSignals();
}

// The recording run's end is set to now before the save, so that the stored run reaches up to the
// exit. Running it twice just stamps and saves again.
void TavrinManager::handleAppTermination()
{
    m_lifecycle->handleAppTermination();
}

// Static, as the fatal-signal callback has no manager to call it on: it takes the one remembered
// by installTerminationHandlers() and returns without saving if there is none or its container is
// not loaded.
void TavrinManager::saveBeforeExit()
{
    TavrinLifecycle::saveBeforeExit();
}

// Calling it again invalidates the earlier timer first, so two autosaves never run side by side.
void TavrinManager::startAutoSave()
{
    m_lifecycle->startAutoSave();
}

const std::shared_ptr<Timer>& TavrinManager::autoSaveTimer() const
{
    return m_lifecycle->autoSaveTimer();
}

// Stamps the recording run before saving. That stored end is where closeInterruptedRuns() closes
// the run if the process dies before the next save.
void TavrinManager::autoSave()
{
    m_lifecycle->autoSave();
}

// Not part of launch(). The stored value has to be a string holding a valid URL with a scheme, and
// its task has to be found; otherwise the active task stays as it is.
void TavrinManager::restoreActiveTask()
{
    m_lifecycle->restoreActiveTask();
}

// Built at the first call and kept by TavrinLifecycle. Its closures hold a plain pointer to that
// helper, so neither the reference nor a copy may be used after the manager is gone.
const RequiredBinder<Mode>& TavrinManager::modeBinder()
{
    return m_lifecycle->modeBinder();
}

void TavrinManager::requestNotificationAuthorization()
{
    m_lifecycle->requestNotificationAuthorization();
}

bool TavrinManager::notificationsAuthorized() const
{
    return m_lifecycle->notificationsAuthorized();
}

void TavrinManager::observeSystemEvents()
{
    m_lifecycle->observeSystemEvents();
}

void TavrinManager::removeSystemObservers()
{
    m_lifecycle->removeSystemObservers();
}

// Looks at the sleep observer alone, which stands for all three because they are set and reset
// together.
bool TavrinManager::observesSystemEvents() const
{
    return m_lifecycle->observesSystemEvents();
}

// ---- Session control ----------------------------------------------------------------------

const QString& TavrinManager::sessionNotificationIdentifier()
{
    static const QString identifier = QStringLiteral("tavrinTimerNotification");
    return identifier;
}

void TavrinManager::startWork(std::shared_ptr<TavrinTask> task)
{
    m_sessionControl->startWork(std::move(task));
}

void TavrinManager::startBreak(std::shared_ptr<TavrinTask> task)
{
    m_sessionControl->startBreak(std::move(task));
}

void TavrinManager::startSession(std::shared_ptr<TavrinTask> task, double duration)
{
    m_sessionControl->startSession(std::move(task), duration);
}

void TavrinManager::switchMode(std::function<void()> completion)
{
    m_sessionControl->switchMode(std::move(completion));
}

void TavrinManager::applyDuration(double seconds, Mode mode)
{
    m_sessionControl->applyDuration(seconds, mode);
}

void TavrinManager::pauseSession(std::shared_ptr<TavrinTask> task, std::function<void()> completion)
{
    m_sessionControl->pauseSession(std::move(task), std::move(completion));
}

void TavrinManager::resumeSession(std::shared_ptr<TavrinTask> task)
{
    m_sessionControl->resumeSession(std::move(task));
}

void TavrinManager::moveSession(std::shared_ptr<TavrinTask> task)
{
    m_sessionControl->moveSession(std::move(task));
}

void TavrinManager::requestPause()
{
    m_sessionControl->requestPause();
}

void TavrinManager::finishSession(TavrinWork& work)
{
    m_sessionControl->finishSession(work);
}

void TavrinManager::playSound(Sound sound)
{
    m_sessionControl->playSound(sound);
}

TavrinManager::NotificationContent TavrinManager::notificationContent() const
{
    return m_sessionControl->notificationContent();
}

void TavrinManager::postUserNotification()
{
    m_sessionControl->postUserNotification();
}

TavrinWork::State TavrinManager::state() const
{
    return m_sessionControl->state();
}

std::shared_ptr<TavrinTask> TavrinManager::pausedTask() const
{
    return m_sessionControl->pausedTask();
}

bool TavrinManager::sleepPaused() const
{
    return m_sessionControl->sleepPaused();
}

std::optional<double> TavrinManager::cachedTaskWorkedTime(
    const std::shared_ptr<TavrinTask>& task) const
{
    return m_sessionControl->cachedTaskWorkedTime(task);
}

void TavrinManager::workStateDidChange(TavrinWork& work)
{
    m_sessionControl->workStateDidChange(work);
}

void TavrinManager::workDidTick(TavrinWork& work, double remaining, double runElapsed)
{
    m_sessionControl->workDidTick(work, remaining, runElapsed);
}

void TavrinManager::workDidStop(TavrinWork& work, std::function<void()> completion)
{
    m_sessionControl->workDidStop(work, std::move(completion));
}

// Reached from the observers in TavrinLifecycle, which call back into the manager; from here the
// notification goes on to the session control. The wake and time zone notifications take the same
// way.
void TavrinManager::systemWillSleep(const Notification& notification)
{
    m_sessionControl->systemWillSleep(notification);
}

void TavrinManager::systemDidWake(const Notification& notification)
{
    m_sessionControl->systemDidWake(notification);
}

void TavrinManager::systemTimeZoneDidChange(const Notification& notification)
{
    m_sessionControl->systemTimeZoneDidChange(notification);
}
