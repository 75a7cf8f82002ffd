#include "store/TavrinLifecycle.h"

#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/PersistentStore.h"
#include "platform/QuitRouter.h"
#include "platform/RunLoop.h"
#include "platform/SystemEvents.h"
#include "platform/UserDefaults.h"
#include "store/AppDelegate.h"
#include "store/FatalSignals.h"
#include "store/TavrinRun.h"
#include "store/TavrinTask.h"
#include "timer/TavrinSet.h"

#include <QCoreApplication>
#include <QObject>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>

namespace {

// What the fatal-signal handler may touch: the launched manager, and the container of the
// delegate it was taken from (the handler never makes one, nor reaches a delegate that went).
std::atomic<TavrinLifecycle*> g_signalManager { nullptr };
std::atomic<AppDelegate*> g_signalDelegate { nullptr };
std::atomic<PersistentContainer*> g_signalContainer { nullptr };

// The application's container when the application is there, remembered for the handler.
PersistentContainer* applicationContainer()
{
    if (!AppDelegate::isRegistered())
        return nullptr;
    AppDelegate& app = AppDelegate::shared();
    PersistentContainer& container = app.persistentContainer();
    g_signalDelegate.store(&app);
    g_signalContainer.store(&container);
    return container.isLoaded() ? &container : nullptr;
}

// The container remembered by applicationContainer(), while its delegate is still the
// registered one. No allocation, no lock.
PersistentContainer* signalContainer()
{
    AppDelegate* app = g_signalDelegate.load();
    if (!app || !AppDelegate::isRegistered() || &AppDelegate::shared() != app)
        return nullptr;
    PersistentContainer* container = g_signalContainer.load();
    return container && container->isLoaded() ? container : nullptr;
}

// Whether SQLite is in the middle of something on the store's connection: a transaction is
// open or a statement is stepping. A save then could only fail or make things worse.
bool storeIsInsideCall()
{
    PersistentContainer* container = signalContainer();
    if (!container || !container->store())
        return false;
    sqlite3* db = container->store()->database().handle();
    if (!db)
        return false;
    if (!sqlite3_get_autocommit(db))
        return true;
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    // Held by another thread: whatever it does, the main thread's store is not ours to use.
    if (mutex && sqlite3_mutex_try(mutex) != SQLITE_OK)
        return true;
    bool busy = false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s && !busy; s = sqlite3_next_stmt(db, s))
        busy = sqlite3_stmt_busy(s) != 0;
    if (mutex)
        sqlite3_mutex_leave(mutex);
    return busy;
}

void fatalSignalSave()
{
    TavrinLifecycle::saveBeforeExit();
}

} // namespace

TavrinLifecycle::TavrinLifecycle(TavrinManager& manager)
    : m_manager(manager)
    , m_tavrinSet(manager.m_tavrinSet)
{
}

struct TavrinLifecycle::Lifecycle {
    ~Lifecycle()
    {
        if (autoSaveTimer)
            autoSaveTimer->invalidate();
        if (fatalSignals) {
            TavrinLifecycle* expected = owner;
            g_signalManager.compare_exchange_strong(expected, nullptr);
            if (!g_signalManager.load())
                FatalSignals::uninstall();
        }
    }

    TavrinLifecycle* owner = nullptr;
    bool launched = false;
    bool fatalSignals = false;
    std::shared_ptr<Timer> autoSaveTimer;
    Observation powerOffObserver;
    // The context of the connection to the application's aboutToQuit.
    std::unique_ptr<QObject> quitGuard;
    bool terminationSignals = false;
};

TavrinLifecycle::Lifecycle& TavrinLifecycle::lifecycle()
{
    if (!m_lifecycle) {
        m_lifecycle = std::make_shared<Lifecycle>();
        m_lifecycle->owner = this;
    }
    return *m_lifecycle;
}

void TavrinLifecycle::launch()
{
    if (lifecycle().launched)
        return;
    // Not ready for the fatal signals' save until the end: a crash before that only exits.
    FatalSignals::setReady(false);
    closeInterruptedRuns();
    installTerminationHandlers();
    observeSystemEvents();
    requestNotificationAuthorization();
    startAutoSave();
    lifecycle().launched = true;
    FatalSignals::setReady(true);
}

bool TavrinLifecycle::isLaunched() const
{
    return m_lifecycle && m_lifecycle->launched;
}

int TavrinLifecycle::closeInterruptedRuns()
{
    PersistentContainer* container = applicationContainer();
    if (!container)
        return 0;
    ObjectContext& context = container->viewContext();
    const std::shared_ptr<TavrinRun>& current = m_tavrinSet->session->currentRun;
    int closed = 0;
    std::vector<std::shared_ptr<TavrinRun>> running;
    {
        FatalSignals::StoreCallScope inStore;
        running = TavrinRun::fetchRunning(context);
    }
    for (const auto& run : running) {
        if (run == current)
            continue;
        // The stored end is the last autosave before the process died. Without one (or with
        // one before the start) the run would go on growing; it closes at its start then.
        const std::optional<Date> start = run->startDate();
        const std::optional<Date> end = run->endDate();
        if (start && (!end || *end < *start))
            run->setEndDate(start);
        else if (!end)
            run->setEndDate(now());
        run->setIsRunning(false);
        m_tavrinSet->session->markInterrupted(*run);
        ++closed;
    }
    if (closed > 0 && context.hasChanges()) {
        FatalSignals::StoreCallScope inStore;
        // A failure keeps the closed runs pending for the next save.
        (void)context.save();
    }
    return closed;
}

void TavrinLifecycle::installTerminationHandlers()
{
    Lifecycle& life = lifecycle();
    std::weak_ptr<TavrinLifecycle> self = weak_from_this();

    life.powerOffObserver = NotificationCenter::defaultCenter().addObserver(
        SystemEvents::willPowerOffNotification(), nullptr, [self](const Notification&) {
            if (auto manager = self.lock())
                manager->handleAppTermination();
        });

    if (QCoreApplication* app = QCoreApplication::instance()) {
        life.quitGuard = std::make_unique<QObject>();
        QObject::connect(app, &QCoreApplication::aboutToQuit, life.quitGuard.get(), [self] {
            if (auto manager = self.lock())
                manager->handleAppTermination();
        });
    }

    FatalSignals::install(&fatalSignalSave, &storeIsInsideCall);
    g_signalManager.store(this);
    life.fatalSignals = true;

    if (QCoreApplication::instance())
        life.terminationSignals = QuitRouter::shared().installTerminationSignals();
}

bool TavrinLifecycle::catchesTerminationSignals() const
{
    return m_lifecycle && m_lifecycle->terminationSignals;
}

void TavrinLifecycle::handleAppTermination()
{
    stampRecordingRun();
    saveForLifecycle();
}

void TavrinLifecycle::saveBeforeExit()
{
    TavrinLifecycle* manager = g_signalManager.load();
    PersistentContainer* container = signalContainer();
    if (!manager || !container)
        return;
    manager->stampRecordingRun();
    ObjectContext& context = container->viewContext();
    if (context.hasChanges())
        (void)context.save();
}

void TavrinLifecycle::startAutoSave()
{
    Lifecycle& life = lifecycle();
    if (life.autoSaveTimer) {
        life.autoSaveTimer->invalidate();
        life.autoSaveTimer.reset();
    }
    std::weak_ptr<TavrinLifecycle> self = weak_from_this();
    life.autoSaveTimer = RunLoop::main().repeating(autoSaveInterval, 0, [self] {
        if (auto manager = self.lock())
            manager->autoSave();
    });
}

const std::shared_ptr<Timer>& TavrinLifecycle::autoSaveTimer() const
{
    static const std::shared_ptr<Timer> none;
    return m_lifecycle ? m_lifecycle->autoSaveTimer : none;
}

void TavrinLifecycle::autoSave()
{
    stampRecordingRun();
    saveForLifecycle();
    // What nothing holds any more goes back to the store: the sessions of a closed log, the
    // runs of a day the dial showed, those of an export.
    if (PersistentContainer* container = applicationContainer())
        container->viewContext().releaseUnused();
}

void TavrinLifecycle::stampRecordingRun()
{
    const std::shared_ptr<TavrinRun>& run = m_tavrinSet->session->currentRun;
    if (run && run->isRunning() && !run->isDeleted() && run->context())
        run->setEnd(now());
}

void TavrinLifecycle::saveForLifecycle()
{
    applicationContainer();
    FatalSignals::StoreCallScope inStore;
    // A failure keeps every pending change; the next autosave tries again.
    (void)saveStore();
}

void TavrinLifecycle::restoreActiveTask()
{
    const QVariant stored = UserDefaults::standard().object(QStringLiteral("lastActiveTaskID"));
    if (stored.typeId() != QMetaType::QString)
        return;
    const QString uri = stored.toString();
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return;
    std::shared_ptr<TavrinTask> task;
    {
        FatalSignals::StoreCallScope inStore;
        task = TavrinTask::fromURI(AppDelegate::shared().persistentContainer().viewContext(), uri);
    }
    if (task)
        activate(std::move(task));
}

const RequiredBinder<Mode>& TavrinLifecycle::modeBinder()
{
    if (!m_modeBinder) {
        m_modeBinder.emplace([this] { return m_tavrinSet->session->mode; },
            [this](const Mode& mode) { m_tavrinSet->session->mode = mode; },
            [this](const Mode& mode) { postEvent(Event::modeSwitched(mode)); });
    }
    return *m_modeBinder;
}

void TavrinLifecycle::requestNotificationAuthorization()
{
    m_notificationsAuthorized = true;
}

void TavrinLifecycle::observeSystemEvents()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    m_sleepObserver = center.addObserver(SystemEvents::willSleepNotification(), nullptr,
        [this](const Notification& n) { systemWillSleep(n); });
    m_wakeObserver = center.addObserver(SystemEvents::didWakeNotification(), nullptr,
        [this](const Notification& n) { systemDidWake(n); });
    m_timeZoneObserver = center.addObserver(SystemEvents::timeZoneDidChangeNotification(), nullptr,
        [this](const Notification& n) { systemTimeZoneDidChange(n); });
}

void TavrinLifecycle::removeSystemObservers()
{
    m_sleepObserver.reset();
    m_wakeObserver.reset();
    m_timeZoneObserver.reset();
}
