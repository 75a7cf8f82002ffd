/*
 * Ties together the program's quit handling, menu commands, main window, tray item, store alerts,
 * preferences and update checks. The constructor builds the router, menus and popover; launch()
 * then installs the quit handler, creates the window controller, applies the settings, opens the
 * store and shows the window. Commands come in through the handlers bound in registerCommands().
 * Quit requests go through shouldTerminate(), which records a running session and saves, and end
 * in finish() or in a cancelled quit. Callbacks that can run late hold a weak reference to m_alive
 * and test it before they touch this object.
 */
#include "app/ApplicationDelegate.h"

#include "app/BundleInfo.h"
#include "app/ImportPanel.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/MessageViewController.h"
#include "app/PreferencesController.h"
#include "app/Rateme.h"
#include "app/StatusItemPopover.h"
#include "app/StatusItemTray.h"
#include "app/StatusItemViewController.h"
#include "app/StoreAlerts.h"
#include "app/TotalAndSearchBar.h"
#include "app/VQVersionCheck.h"
#include "app/ViewController.h"
#include "app/WebPage.h"
#include "app/WindowController.h"
#include "app/WorkBreakCircles.h"
#include "desktop/ActionRouter.h"
#include "desktop/DesktopQuitSources.h"
#include "desktop/MenuBarModel.h"
#include "desktop/Presenters.h"
#include "desktop/SceneRegistry.h"
#include "desktop/UrlOpener.h"
#include "editors/TavrinRunEditor.h"
#include "kit/ActionTagHolder.h"
#include "kit/ImageAssets.h"
#include "kit/ValueTransformers.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "platform/RunLoop.h"
#include "platform/SystemEvents.h"
#include "platform/UserDefaults.h"
#include "store/RecentTaskDescriptions.h"
#include "store/Settings.h"
#include "store/TaskLogView.h"
#include "store/TavrinManager.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timer/TavrinWork.h"
#include "timerui/SessionEndedViewController.h"
#include "timerui/SessionSettingsViewController.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTabWidget>
#include <QThread>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

namespace {

// Logout and shutdown: the loop must run here, for a few seconds at most.
void pumpEvents(const std::function<bool()>& done)
{
    // The wait ends when done() holds or after five seconds, and the caller must ask done() again
    // to learn which. processEvents() returns at once when nothing is pending, so the short sleep
    // keeps the loop from spinning.
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!done())
            QThread::msleep(2);
    }
}

} // namespace

// A null quitRouter stands for the shared one. The quit sources, the router and the menus are
// children of this object, so they are deleted after the destructor's body has run and the body
// can still use them.
ApplicationDelegate::ApplicationDelegate(QuitRouter* quitRouter, QObject* parent)
    : QObject(parent)
    , m_quitRouter(quitRouter ? quitRouter : &QuitRouter::shared())
    , m_quitSources(new DesktopQuitSources(*m_quitRouter, this))
    , m_router(new ActionRouter(this))
    , m_menus(new MenuBarModel(*m_router, this))
    , m_rateme(std::make_unique<Rateme>())
    , m_versionCheck(std::make_unique<VQVersionCheck>())
    , m_pump(pumpEvents)
{
    // Registered before the menus and the popover are built, so that whatever they reach through
    // AppDelegate::shared() finds this object.
    AppDelegate::setShared(this);
    // Every window of the program wears its icon: title bars and task switchers show it.
    QApplication::setWindowIcon(ImageAssets::applicationIcon());
    MainMenu::build(*m_router, *m_menus);
    registerCommands();
    m_router->setApplicationResponders({ m_quitSources, this });
    // The popover's scene is part of the program's own description; tests may put theirs.
    SceneRegistry& scenes = SceneRegistry::main();
    if (!scenes.hasScene(StatusItemViewController::sceneIdentifier()))
        StatusItemViewController::registerScene(scenes);
    if (!scenes.hasScene(MessageViewController::sceneIdentifier()))
        MessageViewController::registerScene(scenes);
    if (!scenes.hasScene(preferencesSceneId()))
        PreferencesController::registerScene(scenes);
    // Comes after the registrations above, because the popover's content is instantiated from the
    // registry by its scene identifier.
    m_statusItemPopover = makeStatusItemPopover();
}

// First cuts the ways by which others call in (timer, version check, quit handler, command
// responders), then deletes the popover, the windows and the tray item. The router stays until the
// end, since it is a child object.
ApplicationDelegate::~ApplicationDelegate()
{
    *m_alive = false;
    if (m_versionCheckTimer)
        m_versionCheckTimer->invalidate();
    m_versionCheck->setDelegate(nullptr);
    m_quitRouter->setHandler({});
    m_router->setApplicationResponders({});
    m_statusItemPopover.reset();
    // These windows may have deleted themselves on closing. Their guarded pointers are null then,
    // and deleting null does nothing.
    delete m_sessionSettings.data();
    for (const QPointer<QWidget>& window : m_shellWindows)
        delete window.data();
    m_windowController.reset();
    m_statusItem.reset();
    // Another delegate may have registered itself since; its registration must stay.
    if (AppDelegate::isRegistered() && &AppDelegate::shared() == this)
        AppDelegate::setShared(nullptr);
}

// Binds each command to a handler. Where a second function is given, it validates the command: its
// answer says whether the command is enabled, and it may set the action's check mark.
void ApplicationDelegate::registerCommands()
{
    using namespace MainMenu;
    on(Command::save, [this](QObject*) {
        // Read before saveContext(), which may itself turn the status to failing. Read afterwards,
        // a first failure would look like a continuing one and be told twice.
        const bool wasFailing = saveStatus().isFailing(SaveStatus::Part::Store);
        const StoreResult result = saveContext();
        // The first failure of a series was just told by the save status; a save asked for
        // again while it goes on is answered again.
        if (!result && wasFailing)
            Presenters::showError(
                localized("The changes could not be saved.", "Alert: the save command failed"),
                result.message, sheetParent());
    });
    on(
        Command::showMainWindow, [this](QObject* sender) { toggleMainWindow(sender); },
        [this](QAction* action) -> std::optional<bool> {
            // The check mark follows the active window, while the command stays enabled in either
            // state because it can show the window as well as hide it.
            if (action)
                action->setChecked(m_mainWindow && m_mainWindow->isActiveWindow());
            return true;
        });
    on(Command::unhideMe, [this](QObject*) { unhideMe(); });
    on(Command::resetTaskDescriptions, [this](QObject*) { confirmResetRecentDescriptions(); });
    on(Command::exportTasks, [this](QObject*) { exportTasks(); });
    on(Command::importXML, [this](QObject*) { importTasks(); });
    on(Command::showSessionSettings, [this](QObject*) { showSessionSettings(); });
    // From another window, a popover or the tray the session commands still reach the one
    // session, through the main window's circles.
    for (const QString& command : WorkBreakCircles::commands()) {
        // The responder is looked up at each call instead of being captured: the window controller
        // that leads to it is created in launch(), after these bindings.
        on(
            command,
            [this, command](QObject* sender) {
                if (CommandResponder* list = sessionCommandsResponder(command))
                    list->performCommand(command, sender);
            },
            [this, command](QAction* action) -> std::optional<bool> {
                // With no responder the command is disabled. With one that gives no opinion it is
                // enabled.
                CommandResponder* list = sessionCommandsResponder(command);
                return list && list->validateCommand(command, action).value_or(true);
            });
    }
    on(Command::openUrl, [this](QObject* sender) { openUrl(sender); });
    on(Command::showMessage, [this](QObject* sender) { showMessage(sender); });
    on(Command::showPreferences, [this](QObject* sender) { showPreferences(sender); });
    on(Command::showSettingsWindow, [this](QObject* sender) { showPreferences(sender); });
    // A sender other than this object marks a check the user asked for, whose failure is shown;
    // see checkForUpdates().
    on(Command::checkVersion,
        [this](QObject* sender) { checkForUpdates(sender ? sender : m_router); });
    on(
        Command::performClose,
        [this](QObject*) {
            // Closes the window that holds the start of the responder chain, which need not be the
            // main window.
            if (QWidget* start = m_router->chainStart())
                start->window()->close();
        },
        [this](QAction*) -> std::optional<bool> { return m_router->chainStart() != nullptr; });
}

// Null when there is no window controller yet, when its list takes no commands at all, or when it
// does not handle this one. The callers treat these cases alike: nothing is performed and the
// command is disabled.
CommandResponder* ApplicationDelegate::sessionCommandsResponder(const QString& command) const
{
    auto* list = m_windowController
        ? dynamic_cast<CommandResponder*>(m_windowController->listController())
        : nullptr;
    return list && list->handlesCommand(command) ? list : nullptr;
}

void ApplicationDelegate::showSessionSettings()
{
    // An open panel is brought forward instead of a second one being made. The pointer clears
    // itself when the panel is deleted, so the next call after closing goes on to build a new one.
    if (m_sessionSettings) {
        m_sessionSettings->show();
        m_sessionSettings->raise();
        m_sessionSettings->activateWindow();
        return;
    }
    // A window of its own beside the main window (over it while both are shown), not modal:
    // the circles follow each change at once. Every showing is a new panel.
    auto* panel = new SessionSettingsViewController(m_mainWindow.data());
    panel->setObjectName(QStringLiteral("sessionSettingsWindow"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // The deletion is posted, so the panel outlives the handlers of finished(). Asking for it a
    // second time, beside WA_DeleteOnClose, does no harm.
    connect(panel, &QDialog::finished, panel, &QObject::deleteLater);
    m_sessionSettings = panel;
    panel->show();
    panel->raise();
    panel->activateWindow();
}

// ---- Start-up ----

void ApplicationDelegate::launch()
{
    // This process holds the single-instance lock: the list's worked times are read while the
    // menus, the window and the store come up.
    beginReadingWorkedTimes();
    // The quit sources first: a signal during the start waits in the pipe for the loop.
    m_quitRouter->setHandler([this](const QuitRequest& request) { handleQuitRequest(request); });
    m_quitRouter->installTerminationSignals();
    m_quitSources->watchApplication(qApp);
    m_powerOffObservation = m_quitRouter->quitOnNotification(
        SystemEvents::shared().center(), SystemEvents::willPowerOffNotification());
    // Until this exists the session commands find no responder. It must also come before
    // showMainWindow(), which does nothing without a main window.
    m_windowController = std::make_unique<WindowController>(*m_router, *m_menus);
    finishLaunching();
    showMainWindow();
    m_rateme->rateme();
}

void ApplicationDelegate::finishLaunching()
{
    registerKitValueTransformers();
    MainMenu::insertResetCommand(*m_router, *m_menus, this);

    // The observer of the update switch is not registered yet, so the value set here starts the
    // timer through the plain test after this block.
    if (Settings::firstLaunch()) {
        Settings::setAutoCheckForUpdates(true);
        Settings::setSuggestBreakActivities(true);
        // Also makes the tray item.
        Settings::setShowStatusItem(true);
        Settings::setShowTotalWorkedTime(true);
        Settings::setMinimumRunTime(60);
        Settings::setRoundToMinimum(false);
    }

    // This covers the value at start, and the observer below covers later changes. When both ask
    // for the timer, setUpdateTimerEnabled() keeps the one already running.
    if (Settings::autoCheckForUpdates())
        setUpdateTimerEnabled(true);
    const std::weak_ptr<bool> alive = m_alive;
    m_autoCheckObservation
        = UserDefaults::standard().observe(Settings::Key::autoCheckForUpdates, [this, alive] {
              if (alive.expired())
                  return;
              const QVariant value
                  = UserDefaults::standard().object(Settings::Key::autoCheckForUpdates);
              // A value that is not a boolean, or an entry that has been removed, leaves the timer
              // as it is.
              if (value.typeId() == QMetaType::Bool)
                  setUpdateTimerEnabled(value.toBool());
          });

    // Every launch: whatever was stored before.
    Settings::setMinimumRunTime(60);
    Settings::setRoundToMinimum(true);

    // On a first launch this makes the item again; the tray keeps one icon.
    if (Settings::showStatusItem())
        createStatusItem();

    // The store opens here, once this process holds the single-instance lock.
    persistentContainer();
    TavrinManager::shared().restoreActiveTask();
}

// ---- AppDelegate ----

QObject* ApplicationDelegate::mainWindow() const
{
    return m_mainWindow.data();
}

// Takes no ownership: m_mainWindow becomes null by itself when the window is destroyed, and the
// code here tests it before use. Call it once for a window, since each call adds a connection to
// closed().
void ApplicationDelegate::setMainWindow(MainWindow* window)
{
    m_mainWindow = window;
    if (window)
        connect(window, &MainWindow::closed, this, &ApplicationDelegate::tellWhereTheProgramWent);
}

void ApplicationDelegate::tellWhereTheProgramWent()
{
    // An item that was created on a desktop without a tray does not count as shown. m_trayCheck,
    // when set, answers in place of the desktop.
    const bool trayShown
        = hasStatusItem() && (m_trayCheck ? m_trayCheck() : StatusItemTray::isTrayAvailable());
    if (trayShown || m_toldWhereTheProgramWent)
        return;
    // Set before the alert is shown, so that closing the window again while the alert is open
    // brings no second one. A closing with the tray in view returns earlier and leaves the flag
    // unset, so the notice can still come later in the run.
    m_toldWhereTheProgramWent = true;
    AlertRequest alert;
    alert.style = AlertStyle::Informational;
    alert.messageText = localized("Velmora is still running",
        "Alert: the main window was closed on a desktop without a tray");
    alert.informativeText = localized("windowClosedWithoutTrayMessage",
        "Alert: where the program went, and how its window comes back");
    alert.buttons = {
        { QStringLiteral("keep"),
            localized("Keep Running", "Button: the program goes on without its window"), true },
        { QStringLiteral("quit"), localized("Quit Velmora", "Menu item: quits the program") },
    };
    const std::weak_ptr<bool> alive = m_alive;
    showAlert(alert, [this, alive](const QString& answer) {
        if (!alive.expired() && answer == QLatin1String("quit"))
            m_quitRouter->requestQuit(QuitReason::Command);
    });
}

QWidget* ApplicationDelegate::sheetParent() const
{
    return Presenters::sheetWindow(m_mainWindow.data());
}

// The object outlives removeStatusItem(), so its presence does not mean that an icon is there;
// exists() decides.
bool ApplicationDelegate::hasStatusItem() const
{
    return m_statusItem && m_statusItem->exists();
}

void ApplicationDelegate::createStatusItem()
{
    // The object, its connections and its menu are set up once. A later call goes straight to
    // create(), so one click on the icon does not toggle the window twice.
    if (!m_statusItem) {
        m_statusItem = std::make_unique<StatusItemTray>();
        connect(m_statusItem.get(), &StatusItemTray::leftClicked, this,
            [this] { toggleMainWindow(m_statusItem.get()); });
        connect(m_statusItem.get(), &StatusItemTray::quitRequested, this,
            [this] { m_quitRouter->requestQuit(QuitReason::Command); });
        connect(m_statusItem.get(), &StatusItemTray::showTasksRequested, this,
            [this] { showStatusItemPopover(m_statusItem.get()); });
        // The tray takes the router's own actions, so their enabled state and text are the same
        // ones the menus show.
        m_statusItem->setSessionActions({ m_router->action(MainMenu::Command::startOrPauseSession),
            m_router->action(MainMenu::Command::stopSession) });
        m_router->watchMenu(m_statusItem->menu());
    }
    m_statusItem->create();
    // Save failures are reported when they change, so an item made after one has to be given the
    // present state. Without a save status object nothing counts as unsaved.
    m_statusItem->setUnsavedWork(existingSaveStatus() && existingSaveStatus()->isFailing());
}

std::unique_ptr<StatusItemPopover> ApplicationDelegate::makeStatusItemPopover()
{
    const QString message = QStringLiteral("Can't instantiate the status item popover");
    return std::make_unique<StatusItemPopover>(
        SceneRegistry::main().instantiateAs<StatusItemViewController>(
            StatusItemViewController::sceneIdentifier(), message));
}

// Opens the popover next to its sender, which may be a widget or the tray item. A null sender, one
// of another kind or a popover already shown leaves everything as it is.
void ApplicationDelegate::showStatusItemPopover(QObject* sender)
{
    if (!m_statusItemPopover || m_statusItemPopover->isShown() || !sender)
        return;
    // In global coordinates. A widget of 80 by 24 whose corner is at (100, 40) on the screen gives
    // the rectangle (100, 40, 80, 24).
    QRect anchor;
    if (auto* view = qobject_cast<QWidget*>(sender)) {
        anchor = QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    } else if (auto* tray = qobject_cast<StatusItemTray*>(sender)) {
        if (tray->trayIcon())
            anchor = tray->trayIcon()->geometry();
        // Not every desktop tells where its tray icon is. An empty rectangle is replaced by a
        // single pixel at the mouse pointer.
        if (anchor.isEmpty())
            anchor = QRect(QCursor::pos(), QSize(1, 1));
    } else {
        return;
    }
    StatusItemViewController* list = m_statusItemPopover->contentViewController();
    // While it was closed the list heard nothing: it shows the present state first.
    if (list && list->isViewLoaded())
        list->refreshAll();
    m_statusItemPopover->showRelativeTo(anchor);
}

void ApplicationDelegate::removeStatusItem()
{
    if (m_statusItem)
        m_statusItem->remove();
}

// Called with the seconds of a session, or with none; without an icon the manager is not even
// asked.
void ApplicationDelegate::updateStatusItem(std::optional<double> remaining)
{
    if (!hasStatusItem())
        return;
    TavrinManager& manager = TavrinManager::shared();
    const auto& work = manager.existingTavrinWork();
    // Without a work object no session is going on, which the tray shows as idle.
    const TavrinWork::State state = work ? work->state() : TavrinWork::State::idle;
    m_statusItem->update(state, manager.tavrinSet()->session->mode, remaining);
}

void ApplicationDelegate::savePreferences()
{
    writeSettings();
}

// Returns whether the flush succeeded. savePreferences() drops that answer, while
// shouldTerminateAfterSaving() makes a failure part of its question to the user.
bool ApplicationDelegate::writeSettings()
{
    // The manager's set is copied into the settings before the flush; in the other order its
    // latest values would miss the file.
    Settings::setTavrinSet(*TavrinManager::shared().tavrinSet());
    // A failure is told through the save status, and the next change tries again.
    return UserDefaults::standard().flush();
}

// Title and tray follow each change, recoveries included, while the alert below is for failures
// alone.
void ApplicationDelegate::saveStatusChanged(const SaveStatus::Change& change)
{
    refreshWindowTitle();
    // The overall state is asked for because the change speaks of one part: that part may have
    // recovered while another still fails.
    const bool unsaved = existingSaveStatus() && existingSaveStatus()->isFailing();
    if (m_statusItem)
        m_statusItem->setUnsavedWork(unsaved);
    // A quit reports its own failures, in its question or in the log; a read-only store
    // was told at start, and the title shows what is not saved.
    if (!change.failing || m_quitRouter->isQuitting()
        || (change.part == SaveStatus::Part::Store && isStoreReadOnly()))
        return;
    showAlert(StoreAlerts::saveFailureAlert(change.part, change.reason));
}

void ApplicationDelegate::presentSessionEnded()
{
    // A registry without this scene gives a null panel, and the session then ends without one.
    std::unique_ptr<QWidget> panel
        = SceneRegistry::main().tryInstantiate<QWidget>(QStringLiteral("SessionEndedView"));
    if (!panel)
        return;
    // The window that is main now (a log window, say), else the main window while visible.
    QWidget* parent = Presenters::sheetWindow(QApplication::activeWindow());
    // Qt::Popup is made of several bits, 0x9, one of which is Qt::Window, 0x1. A dialog, 0x3,
    // would pass a plain test for a nonzero result (0x3 & 0x9 is 0x1), hence the comparison with
    // the whole value. Tool windows, 0xb, contain all the bits of a popup and so are passed over
    // as well.
    if (!parent || (parent->windowFlags() & Qt::Popup) == Qt::Popup)
        parent = sheetParent();
    SessionEndedViewController::presentPanel(panel.release(), parent);
}

// Collects the logs in visible top-level windows. A window that has been closed but not yet
// deleted is hidden, and so is left out.
std::vector<TaskLogView*> ApplicationDelegate::openTaskLogControllers() const
{
    std::vector<TaskLogView*> logs;
    auto add = [&logs](QWidget* window) {
        if (!window || !window->isVisible())
            return;
        // The window can be the log itself, or carry it as its attached command responder.
        TaskLogView* log = dynamic_cast<TaskLogView*>(window);
        if (!log)
            log = dynamic_cast<TaskLogView*>(CommandResponder::attached(window));
        // The active window comes round again in the list of top-level windows, so a log already
        // collected is skipped.
        if (log && std::find(logs.begin(), logs.end(), log) == logs.end())
            logs.push_back(log);
    };
    // The active window first, as the window order puts it.
    add(QApplication::activeWindow());
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        add(window);
    return logs;
}

// When a task has more than one log open, the one in the active window is found first, because of
// the order of openTaskLogControllers(). A null task finds none.
TaskLogView* ApplicationDelegate::taskLogWindow(const std::shared_ptr<TavrinTask>& task) const
{
    for (TaskLogView* log : openTaskLogControllers()) {
        if (task && log->task() == task)
            return log;
    }
    return nullptr;
}

bool ApplicationDelegate::commitEditing()
{
    // A session editor open in a log's popover writes its edit now, so that the save that
    // follows (at quit, the last one) keeps it.
    TavrinRunEditor::commitStandaloneEdits();
    return true;
}

void ApplicationDelegate::showAlert(
    AlertRequest alert, std::function<void(const QString&)> completion)
{
    // Replaces whatever parent the caller has set.
    alert.parent = sheetParent();
    // Kept for the "alerts" entry of the state report.
    m_shownAlerts.append(alert.messageText + QLatin1Char('\n') + alert.informativeText);
    // The completion is wrapped so that callers may pass an empty function when they do not care
    // for the answer.
    Presenters::current().showAlert(
        alert, [completion = std::move(completion)](const QString& answer) {
            if (completion)
                completion(answer);
        });
}

void ApplicationDelegate::notifyStoreNotice(const StoreNotice& notice)
{
    // The title also shows whether the store is read-only, so it is refreshed before the alert,
    // whatever the notice is.
    refreshWindowTitle();
    if (!notice.isReadOnly()) {
        showAlert(StoreAlerts::alertFor(notice));
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    showAlert(StoreAlerts::alertFor(notice), [this, alive](const QString& answer) {
        if (alive.expired() || answer != StoreAlerts::quit)
            return;
        // Set before the quit is requested, because shouldTerminateAfterSaving() reads it: with a
        // read-only store it then lets the program go without trying to save or asking again.
        m_quitChosenAtStart = true;
        m_quitRouter->requestQuit(QuitReason::Command);
    });
}

// Does not return. The process ends with status 1 through _exit(), which runs no destructors and
// no exit handlers, so the log entry, the state report and the flush of the open streams have to
// be done here.
void ApplicationDelegate::storeCannotOpen(const QString& storePath, const QString& reason)
{
    AlertRequest alert = StoreAlerts::cannotOpenAlert(storePath, reason);
    // This alert does not go through showAlert(), so its parent and its entry for the state report
    // are set here. runAlert() waits for the answer; an alert that returned at once would vanish
    // with the process.
    alert.parent = sheetParent();
    m_shownAlerts.append(alert.messageText + QLatin1Char('\n') + alert.informativeText);
    Presenters::current().runAlert(alert);
    logMessage(QStringLiteral("Unresolved error ") + reason);
    writeStateReport();
    // Before the event loop and with the store unopened there is nothing to save or close;
    // the lock and the socket of this instance are taken over by the next launch.
    std::fflush(nullptr);
    ::_exit(1);
}

void ApplicationDelegate::refreshWindowTitle()
{
    if (!m_mainWindow)
        return;
    const bool unsaved = existingSaveStatus() && existingSaveStatus()->isFailing();
    m_mainWindow->setWindowTitle(
        StoreAlerts::windowTitle(QCoreApplication::applicationName(), isStoreReadOnly(), unsaved));
}

// ---- Termination ----

void ApplicationDelegate::handleQuitRequest(const QuitRequest& request)
{
    switch (shouldTerminate(request)) {
    case TerminateReply::Now:
        finish();
        break;
    case TerminateReply::Cancel:
        m_quitRouter->cancelQuit();
        break;
    // The answer comes through replyToApplicationShouldTerminate(), now or when the session has
    // been recorded, so nothing more is to be done here.
    case TerminateReply::Later:
        break;
    }
}

// Decides about a quit. With no running session the saving follows directly. A running one is
// stopped first, and its completion saves and answers later, so the result is Later even when the
// answer has already been given.
ApplicationDelegate::TerminateReply ApplicationDelegate::shouldTerminate(const QuitRequest& request)
{
    const std::shared_ptr<TavrinWork> work = TavrinManager::shared().existingTavrinWork();
    if (!work || work->state() != TavrinWork::State::running)
        return shouldTerminateAfterSaving(request);

    struct Pending {
        bool replied = false;
    };
    // Shared by the completion and the wait below. Whichever comes first sets replied, so one
    // request gets one answer.
    auto pending = std::make_shared<Pending>();
    const std::weak_ptr<bool> alive = m_alive;
    // Captured on its own, so that the quit can still be finished when this object is gone and its
    // members can no longer be read.
    QuitRouter* quitRouter = m_quitRouter;
    auto completion = [this, alive, quitRouter, pending, request] {
        if (pending->replied)
            return;
        pending->replied = true;
        if (alive.expired()) {
            quitRouter->finishQuit(0);
            return;
        }
        // The run has been recorded: save it with a dated copy, then decide. The session
        // control saves the run itself, so the copy cannot wait for pending changes.
        if (!persistentContainer().viewContext().hasChanges()) {
            // An empty path means there is no file to copy. A copy that fails is logged and does
            // not hold up the quit.
            const QString path = storeFilePath();
            if (!path.isEmpty())
                logMessage(backupStore(path) ? QStringLiteral("Backup completed successfully")
                                             : QStringLiteral("Warning: Backup failed"));
        }
        saveContext();
        // shouldTerminateAfterSaving() answers Now or Cancel, not Later, so anything other than
        // Now cancels the quit.
        replyToApplicationShouldTerminate(
            shouldTerminateAfterSaving(request) == TerminateReply::Now);
    };
    // Without a delegate no one records a run, and the engine would never call back.
    const bool reportsStop = work->delegate() != nullptr;
    // Copies of the completion share the same pending state. If the direct call below and the
    // engine should both run it, the second run returns at once.
    work->stop(completion);
    if (!reportsStop)
        completion();
    // A request that must finish now cannot wait for a later turn of the event loop, so events are
    // run here until the session has been recorded or the pump gives up.
    if (request.mustFinishNow() && !pending->replied) {
        m_pump([pending] { return pending->replied; });
        if (!pending->replied) {
            logMessage(QStringLiteral("The session could not be recorded before ")
                + request.description());
            // Marks the request as answered, so that a completion arriving late does nothing. What
            // the context holds is then saved without the run, and the outcome is not asked for,
            // since this request cannot be refused.
            pending->replied = true;
            shouldTerminateAfterSaving(request);
            return TerminateReply::Now;
        }
    }
    // If the completion has already run, it has also finished or cancelled the quit. Returning Now
    // here would make handleQuitRequest() finish it a second time.
    return TerminateReply::Later;
}

// Commits open edits, saves the store and writes the settings. When both writes succeed the quit
// goes on; when one fails, the user decides if the request allows a question.
ApplicationDelegate::TerminateReply ApplicationDelegate::shouldTerminateAfterSaving(
    const QuitRequest& request)
{
    if (!commitEditing()) {
        logMessage(qualifiedClassName() + QStringLiteral(" unable to commit editing to terminate"));
        // A signal or the end of the session cannot be refused: save what is there.
        if (request.canAskUser())
            return TerminateReply::Cancel;
    }
    ObjectContext& context = persistentContainer().viewContext();
    // Told at start that nothing of this run can be saved, the user chose to quit.
    if (m_quitChosenAtStart && isStoreReadOnly())
        return TerminateReply::Now;
    // With nothing changed the save is skipped and this default result stands.
    StoreResult result;
    if (context.hasChanges())
        result = context.save();
    // The settings go out here too, so that a failed write is part of the question.
    const bool settingsWritten = writeSettings();
    // Both writes have been tried by now: a store that cannot be saved does not keep the settings
    // from being written.
    if (result && settingsWritten)
        return TerminateReply::Now;

    // The context keeps every change: a cancelled quit loses nothing.
    if (!result)
        logMessage(QStringLiteral("Error during save: ") + result.message);
    // A signal or the end of the desktop session leaves nobody to ask, so the loss is logged and
    // the quit goes on.
    if (!request.canAskUser()) {
        logMessage(QStringLiteral("Quitting on ") + request.description()
            + QStringLiteral(" with unsaved changes"));
        return TerminateReply::Now;
    }
    // A true answer from presentError() stops the quit, and a false one leads on. With both writes
    // failed the user meets up to three steps: the store's error, the settings' error and the
    // final question. Each of them can still cancel.
    if (!result && Presenters::presentError(result.message, {}, sheetParent()))
        return TerminateReply::Cancel;
    if (!settingsWritten
        && Presenters::presentError(localized("Your settings could not be saved.",
                                        "Alert title: a write of the settings failed"),
            UserDefaults::standard().lastError(), sheetParent()))
        return TerminateReply::Cancel;

    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    alert.messageText = localized("Could not save changes while quitting. Quit anyway?",
        "Quit without saves error question message");
    alert.informativeText = localized(
        "Quitting now will lose any changes you have made since the last successful save",
        "Quit without saves error question info");
    alert.buttons = {
        { QStringLiteral("quitAnyway"), localized("Quit anyway", "Quit anyway button title") },
        { QStringLiteral("cancel"), localized("Cancel", "Cancel button title"), true },
    };
    alert.parent = sheetParent();
    // Waits for the answer, because this function has to return the decision. An answer other than
    // "cancel" lets the quit go on.
    const QString answer = Presenters::current().runAlert(alert);
    return answer == QLatin1String("cancel") ? TerminateReply::Cancel : TerminateReply::Now;
}

// The late answer to a request that shouldTerminate() left open. It must come once for each
// request, which the replied flag there sees to.
void ApplicationDelegate::replyToApplicationShouldTerminate(bool terminate)
{
    if (terminate)
        finish();
    else
        m_quitRouter->cancelQuit();
}

void ApplicationDelegate::applicationWillTerminate()
{
    savePreferences();
    UserDefaults::standard().flush();
}

void ApplicationDelegate::finish()
{
    // The settings are written first. The state report reads the tray, the window and the timer,
    // so it has to be done before finishQuit() can start to take the program down.
    applicationWillTerminate();
    writeStateReport();
    m_quitRouter->finishQuit(0);
}

// ---- Menu commands ----

void ApplicationDelegate::showMainWindow()
{
    if (!m_mainWindow)
        return;
    // Whatever the screen and its scale: the whole window on it.
    if (!m_mainWindow->isVisible())
        m_mainWindow->fitIntoScreen();
    // A minimized window would stay minimized with show(). The others do go through show(), since
    // showNormal() would undo a maximized state.
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void ApplicationDelegate::toggleMainWindow(QObject*)
{
    // Hides the window when it is in front and the program is active. A window that is visible
    // behind others is brought forward instead of disappearing.
    if (m_mainWindow && m_mainWindow->isVisible() && m_mainWindow->isActiveWindow()
        && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        // Hiding keeps the window: the next toggle brings the same one back.
        m_mainWindow->hide();
        // Hiding takes the window from the screen just as closing does, so without a tray the user
        // is told here too how to get it back.
        tellWhereTheProgramWent();
        return;
    }
    showMainWindow();
}

void ApplicationDelegate::unhideMe()
{
    // If another window of the program is active, such as a log or the preferences, that one is
    // raised and the main window is left alone.
    QWidget* active = QApplication::activeWindow();
    if (active && active != m_mainWindow.data()) {
        active->raise();
        active->activateWindow();
        return;
    }
    showMainWindow();
}

void ApplicationDelegate::confirmResetRecentDescriptions()
{
    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    alert.messageText = localized("alertResetRecentDescriptionsTitle",
        "Title of the alert when resetting recent descriptions");
    alert.informativeText = localized("alertResetRecentDescriptionsMessage",
        "Message of the alert when resetting recent descriptions");
    alert.buttons = {
        { QStringLiteral("reset"),
            localized("alertResetRecentDescriptionsReset", "Reset button in the alert") },
        { QStringLiteral("cancel"),
            localized("alertResetRecentDescriptionsCancel", "Cancel button in the alert"), true },
    };
    alert.parent = sheetParent();
    // Goes to the presenter directly, so this alert is not listed in the state report. The
    // callback uses nothing of this object and therefore needs no test of m_alive.
    Presenters::current().showAlert(alert, [](const QString& answer) {
        if (answer == QLatin1String("reset"))
            RecentTaskDescriptions::shared().reset();
    });
}

// ---- Export and import ----

void ApplicationDelegate::exportTasks()
{
    // The list as it is when the command is chosen; the file is written from it when a place
    // is chosen, task by task straight into the file.
    const std::vector<std::shared_ptr<TavrinTask>> tasks = TavrinManager::shared().tasks();

    FilePanelRequest panel;
    panel.mode = FilePanelMode::Save;
    panel.message = localized(
        "Choose a location for the export file", "Choose a location for the export file");
    panel.proposedName = QCoreApplication::applicationName() + QStringLiteral(" export.xml");
    panel.allowedTypes = { QStringLiteral("xml") };
    panel.parent = sheetParent();
    const std::weak_ptr<bool> alive = m_alive;
    // The captured vector shares ownership of the tasks, so those removed from the list while the
    // panel is open still exist when the file is written.
    Presenters::current().showFilePanel(
        panel, [this, alive, tasks](const std::optional<QString>& path) {
            // A cancelled panel gives no path.
            if (!path || path->isEmpty() || alive.expired())
                return;
            // Through a temporary file: a failed write leaves an older export as it was.
            const StoreResult result = TavrinManager::shared().writeXML(tasks, *path);
            if (result)
                return;
            logMessage(result.message);
            Presenters::showError(
                localized("The export file could not be written.", "Alert: the export failed"),
                result.message, sheetParent());
        });
}

void ApplicationDelegate::importTasks()
{
    FilePanelRequest panel;
    panel.mode = FilePanelMode::Open;
    panel.message = localized("Select an XML file to import", "Select an XML file to import");
    panel.allowedTypes = { QStringLiteral("xml") };
    panel.parent = sheetParent();
    const std::weak_ptr<bool> alive = m_alive;
    Presenters::current().showFilePanel(panel, [alive](const std::optional<QString>& path) {
        if (!path || path->isEmpty())
            return;
        // Copied, because path refers to a value of the panel that may be gone when the posted
        // call runs.
        const QString file = *path;
        // After the panel has gone: the import's own panel takes its place.
        RunLoop::main().post([alive, file] {
            if (!alive.expired())
                TavrinManager::shared().importFile(file);
        });
    });
}

void ApplicationDelegate::presentImportPanel(const std::shared_ptr<ImportReport>& report)
{
    ImportPanel::present(report, sheetParent());
}

// ---- Web pages and documents ----

void ApplicationDelegate::openUrl(QObject* sender)
{
    // The page is told by the sender's tag. A sender without one, or with a number that stands for
    // no page, opens nothing.
    const std::optional<int> tag = senderTag(sender);
    if (!tag)
        return;
    if (const std::optional<WebPage> page = webPageFromRawValue(*tag))
        openWebPage(*page);
}

void ApplicationDelegate::showMessage(QObject* sender)
{
    const QString failure = QStringLiteral("Cannot instantiate Message View controller");
    const std::optional<int> tag = senderTag(sender);
    const std::optional<Message> message
        = tag ? MessageViewController::messageFromTag(*tag) : std::nullopt;
    // Unlike in openUrl(), a missing or unknown tag is fatal here, so each control bound to this
    // command needs a valid one. The code below dereferences the message and relies on fatal() not
    // returning.
    if (!message)
        fatal(failure);
    std::unique_ptr<MessageViewController> controller
        = SceneRegistry::main().instantiateAs<MessageViewController>(
            MessageViewController::sceneIdentifier(), failure);
    controller->setMessage(*message);
    controller->setMessageUrl(MessageViewController::resourceUrl(*message));
    controller->setWindowTitle(MessageViewController::localizedTitle(*message));
    // A window of its own each time: an open one is not reused.
    MessageViewController* window = controller.release();
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // From here the window deletes itself when closed. The list holds a guarded pointer, through
    // which the destructor deletes a window that is still open at the end.
    keepWindow(window);
    window->show();
    window->raise();
    window->activateWindow();
}

QString ApplicationDelegate::appName() const
{
    return BundleInfo::appName();
}

void ApplicationDelegate::keepWindow(QWidget* window)
{
    // Drops the entries of windows that are gone, so the list does not grow with each message
    // shown and closed.
    std::erase_if(m_shellWindows, [](const QPointer<QWidget>& w) { return w.isNull(); });
    m_shellWindows.emplace_back(window);
}

// ---- Preferences ----

QWidget* ApplicationDelegate::preferencesWindow()
{
    // The window is searched for instead of being kept in a member, and hidden ones are found too.
    // It is not set to delete itself on closing, so a later call can find the same window with its
    // state.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (qobject_cast<PreferencesController*>(window))
            return window;
    std::unique_ptr<QTabWidget> controller = SceneRegistry::main().instantiateAs<QTabWidget>(
        preferencesSceneId(), QStringLiteral("Can't instantiate preferences controller"));
    QTabWidget* window = controller.release();
    window->setWindowFlag(Qt::Window);
    keepWindow(window);
    return window;
}

void ApplicationDelegate::showPreferences(QObject* sender)
{
    const std::optional<int> tag = senderTag(sender);
    // Tag 0 is the general pane and tag 1 the updates pane. Other tags, and senders without one,
    // are ignored.
    if (tag && (*tag == 0 || *tag == 1))
        showPreferencesPane(*tag);
}

void ApplicationDelegate::showPreferencesPane(int pane)
{
    QWidget* window = preferencesWindow();
    window->show();
    window->raise();
    preferencesWindow()->activateWindow();
    // The registry promises no more than a QTabWidget, but selecting a pane needs the program's
    // own controller, so another kind of window is fatal here.
    auto* preferences = qobject_cast<PreferencesController*>(preferencesWindow());
    if (!preferences)
        fatal("Can't instantiate preferences controller");
    preferences->selectTab(pane == 1 ? PreferencesController::updatesPaneIdentifier()
                                     : PreferencesController::generalPaneIdentifier());
}

// ---- Update timer ----

void ApplicationDelegate::setUpdateTimerEnabled(bool enabled)
{
    if (!enabled) {
        // Invalidated before it is let go, so that the timer stops even if someone else still
        // holds it.
        if (m_versionCheckTimer)
            m_versionCheckTimer->invalidate();
        m_versionCheckTimer.reset();
        return;
    }
    // One timer at most: a second "on" keeps the one there, with its schedule.
    if (hasUpdateTimer())
        return;
    const std::weak_ptr<bool> alive = m_alive;
    // Each firing ends in updateTimerFired(), which sets the next one from the date of the last
    // check. The repeating interval given here therefore decides when the first firing comes, not
    // how often updates are checked.
    m_versionCheckTimer = RunLoop::main().repeating(60, 6, [this, alive] {
        if (!alive.expired())
            checkTimerAction();
    });
}

bool ApplicationDelegate::hasUpdateTimer() const
{
    return m_versionCheckTimer && m_versionCheckTimer->isValid();
}

void ApplicationDelegate::checkTimerAction()
{
    updateTimerFired();
}

void ApplicationDelegate::updateTimerFired()
{
    const std::optional<Date> last = Settings::lastUpdatesCheck();
    // The seconds until the next check is due. With an interval of 1000, a check 400 seconds ago
    // leaves 600, and one 1500 seconds ago gives -500, so it is made now. Without an earlier check
    // the result is 0, which also means now.
    double left = last ? *last - RunLoop::main().now() + updateCheckInterval : 0;
    if (left <= 0) {
        checkForUpdates(this);
        left = updateCheckInterval;
    }
    // The time left replaces the timer's own interval, 600 seconds in the example above. The timer
    // is tested because the switch may have been turned off.
    if (m_versionCheckTimer)
        m_versionCheckTimer->setNextFire(left);
}

void ApplicationDelegate::checkForUpdates(QObject* sender)
{
    const QUrl url = webPageQUrl(WebPage::updateFeed);
    if (!url.isValid())
        return;
    if (!UrlOpener::isAllowed(url)) {
        logMessage(QStringLiteral("Refused to check for updates at ") + url.toDisplayString());
        return;
    }
    // A check by the timer passes this object as the sender and does not set the delegate, so its
    // failure brings no alert. For a check the user asked for, this object is the delegate until
    // versionCheckDidFinish().
    if (sender != this)
        m_versionCheck->setDelegate(this);
    m_versionCheck->check(url);
}

void ApplicationDelegate::versionCheckDidFinish(const Notification& notification)
{
    const auto* shared
        = notification.info<std::shared_ptr<const AppError>>(VersionCheck::errorKey());
    // The entry may be absent, or present with a null error. Both mean there is no failure to
    // show.
    if (shared && *shared) {
        const ShellError error = (*shared)->shellError();
        AlertRequest alert;
        alert.style = AlertStyle::Informational;
        alert.messageText = shellText(ShellTextKind::errorMessage, error);
        alert.informativeText = shellText(ShellTextKind::errorInformation, error);
        alert.buttons = { { QStringLiteral("ok"), shellText(ShellTextKind::okButton), true } };
        showAlert(alert, {});
    }
    // Cleared after success and failure alike, so that the next check by the timer is a quiet one
    // again.
    m_versionCheck->setDelegate(nullptr);
}

// ---- Diagnostics ----

void ApplicationDelegate::writeStateReport() const
{
    // The report is written when this variable names a file; unset or empty, it turns the report
    // off.
    const QString path = qEnvironmentVariable("VELMORA_STATE_REPORT");
    if (path.isEmpty())
        return;
    QJsonObject tray;
    tray[QStringLiteral("exists")] = hasStatusItem();
    // Tells whether the tray object exists, which stays true after its icon has been removed;
    // "exists" above speaks of the icon.
    tray[QStringLiteral("models")] = m_statusItem ? 1 : 0;
    tray[QStringLiteral("icons")] = StatusItemTray::liveIconCount();
    if (m_statusItem) {
        tray[QStringLiteral("imageName")] = m_statusItem->model().imageName();
        tray[QStringLiteral("title")] = m_statusItem->model().title();
    }
    QJsonObject window;
    window[QStringLiteral("exists")] = m_mainWindow != nullptr;
    if (m_mainWindow)
        window[QStringLiteral("title")] = m_mainWindow->windowTitle();
    const ViewController* list
        = m_windowController ? m_windowController->listController() : nullptr;
    if (list && list->totalAndSearchBackgroundView())
        window[QStringLiteral("totalHidden")] = list->totalAndSearchBackgroundView()->totalHidden();
    QJsonObject root;
    root[QStringLiteral("statusItem")] = tray;
    root[QStringLiteral("mainWindow")] = window;
    root[QStringLiteral("updateTimer")] = hasUpdateTimer();
    // Entries that have no value are left out: without a timer there is no time of its next
    // firing, not a zero.
    if (hasUpdateTimer())
        root[QStringLiteral("updateTimerNextFire")] = m_versionCheckTimer->secondsUntilNextFire();
    const VersionCheckWindowController* update = m_versionCheck->existingWindowController();
    root[QStringLiteral("updateWindowShown")] = update && update->isVisible();
    root[QStringLiteral("alerts")] = QJsonArray::fromStringList(m_shownAlerts);
    // QSaveFile writes to a temporary file and puts it in place at commit(). If a step fails, the
    // chain stops there, an older report stays as it was and the error goes to the log.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0
        || !file.flush() || !file.commit())
        logMessage(QStringLiteral("Cannot write the state report ") + path + QStringLiteral(": ")
            + file.errorString());
}
