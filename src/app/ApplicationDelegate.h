#pragma once

#include "app/VersionCheck.h"
#include "desktop/CommandHandlers.h"
#include "desktop/Presenter.h"
#include "platform/NotificationCenter.h"
#include "platform/QuitRouter.h"
#include "store/AppDelegate.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class ActionRouter;
class DesktopQuitSources;
class MainWindow;
class Rateme;
class MenuBarModel;
class QWidget;
class StatusItemPopover;
class StatusItemTray;
class Timer;
class VQVersionCheck;
class UndoManager;
class WindowController;

// The application: the services the store and the timer call (AppDelegate), the owner of the
// process-wide objects of the shell (menus and their commands, the main window, the tray
// item, the update timer) and the last link of every responder chain, where the commands of
// the menu bar end.
//
// main() makes one, calls launch() and runs the event loop. Every way out (the Quit command,
// SIGTERM, SIGINT, SIGHUP, logout, shutdown) reaches handleQuitRequest() through the quit
// router. Main thread only.
class ApplicationDelegate : public QObject,
                            public AppDelegate,
                            public CommandHandlers,
                            public VersionCheckDelegate {
    Q_OBJECT

public:
    enum class TerminateReply { Now, Cancel, Later };

    // Registers itself as the shared AppDelegate and builds the menu commands. `quitRouter`
    // (default: the shared one) receives every quit request; not owned.
    explicit ApplicationDelegate(QuitRouter* quitRouter = nullptr, QObject* parent = nullptr);
    ~ApplicationDelegate() override;

    // The whole start: the main window (under its controller), finishLaunching(), the quit
    // sources, then the window is shown.
    void launch();
    // The start-up steps proper: value transformers, the reset command in the second menu,
    // first-launch settings, the update timer and its observation, minimumRunTime 60 and
    // roundToMinimum true, the tray item, the store and the manager with its active task.
    void finishLaunching();

    // ---- AppDelegate ----
    QObject* mainWindow() const override;
    bool hasStatusItem() const override;
    void createStatusItem() override;
    void removeStatusItem() override;
    void updateStatusItem(std::optional<double> remaining) override;
    // Writes the manager's timer settings under "tavrinSet" and the settings file.
    void savePreferences() override;
    // Tells the user of the first failed save of a series (StoreAlerts) unless a quit is
    // under way (it reports its own), and marks the window title and the tray's tooltip
    // while saves fail.
    void saveStatusChanged(const SaveStatus::Change& change) override;
    // Opens the "SessionEndedView" panel and returns at once, modeless: above the active
    // window (or the main window while that is visible), else a window of its own titled by
    // "BreakAdviceTitle". Nothing when no such scene is registered.
    void presentSessionEnded() override;
    TaskLogView* taskLogWindow(const std::shared_ptr<TavrinTask>& task) const override;
    std::vector<TaskLogView*> openTaskLogControllers() const override;
    bool commitEditing() override;
    // The import panel: a sheet on the visible main window, else a window of its own.
    void presentImportPanel(const std::shared_ptr<ImportReport>& report) override;
    QString qualifiedClassName() const override
    {
        return QStringLiteral("Velmora.ApplicationDelegate");
    }
    // Tells what opening the store found (StoreAlerts) in an alert on the main window. For a
    // store opened read-only the user chooses: "Open Read-Only" goes on, "Quit" quits at once
    // (the store cannot take a save, so there is nothing to ask about).
    void notifyStoreNotice(const StoreNotice& notice) override;
    // Tells the user in an alert and ends the program with status 1: nothing can go on
    // without the store, and a crash would say nothing.
    void storeCannotOpen(const QString& storePath, const QString& reason) override;

    // The main window's title: the program's name, marked while the store is read-only.
    void refreshWindowTitle();

    // ---- Termination ----
    // The handler of the quit router: the should-terminate logic, then the loop ends (exit 0)
    // or, for a cancelled quit the user could answer, the program goes on.
    void handleQuitRequest(const QuitRequest& request);
    // Defers the quit while the timer engine runs: the engine stops, the run is recorded, the
    // store saved with a dated copy, and the pending quit is answered through the router.
    TerminateReply shouldTerminate(const QuitRequest& request);
    // Commits and saves the view context. A failed save keeps every change; a quit the user
    // can answer shows the error, then "Could not save changes while quitting. Quit anyway?".
    TerminateReply shouldTerminateAfterSaving(const QuitRequest& request);
    // The last step before the loop ends: the timer settings and the user defaults written.
    void applicationWillTerminate();
    // Logout and shutdown cannot wait for a later turn of the loop: their deferred quit runs
    // the loop here until `done` answers true. Tests replace it with their virtual loop.
    using Pump = std::function<void(const std::function<bool()>& done)>;
    void setPumpForTesting(Pump pump) { m_pump = std::move(pump); }

    // ---- Menu commands ----
    void toggleMainWindow(QObject* sender = nullptr);
    void unhideMe();
    // Asks first (a sheet on the visible main window); "Reset" puts the default recent
    // descriptions back.
    void confirmResetRecentDescriptions();
    // Asks where to write the tasks the list shows (in list order) and writes them there as
    // a tasks XML file; a failed write is shown with the path and the reason.
    void exportTasks();
    // Asks for a tasks XML file and imports it once the panel has closed.
    void importTasks();
    // "showSessionSettings:": the session settings in a window of their own, one at a time
    // (a second command brings the open one forward). The settings are written when it goes.
    void showSessionSettings();
    QWidget* sessionSettingsWindow() const { return m_sessionSettings.data(); }

    // ---- Web pages and documents ----
    // Opens the web page of the sender's tag (WebPage); nothing without a tag or for a tag
    // that names no page.
    void openUrl(QObject* sender);
    // Opens a new read-only window on the document of the sender's tag (0 acknowledgments, 1
    // licence agreement), every time a new one. Any other sender, or no "MessageViewController"
    // scene, is the fatal stop "Cannot instantiate Message View controller".
    void showMessage(QObject* sender);
    // The program's name, from its information dictionary.
    QString appName() const;

    // ---- Preferences ----
    // The scene the preferences window is made from.
    static QString preferencesSceneId() { return QStringLiteral("PreferencesController"); }
    // The preferences window: the one that exists (closed windows are kept), else a new one,
    // not shown yet. A scene that makes no tab widget is the fatal stop "Can't instantiate
    // preferences controller".
    QWidget* preferencesWindow();
    // Tag 0 opens the General pane, tag 1 the Updates pane; any other tag, or none, nothing.
    void showPreferences(QObject* sender);
    // Brings the preferences window forward on pane 0 (General) or 1 (Updates).
    void showPreferencesPane(int pane);

    // Counts this launch for the rating prompt.
    Rateme& rateme() const { return *m_rateme; }

    // ---- The update check ----
    // Seven days between automatic checks.
    static constexpr double updateCheckInterval = 7 * 86400.0;
    VQVersionCheck& versionCheck() const { return *m_versionCheck; }
    // Checks the feed at the "versionCheckURL" setting (https, or http on a loopback host;
    // anything else starts nothing). A sender other than this delegate (a menu item, a
    // button) makes it a manual check, whose outcome is also shown in an alert.
    void checkForUpdates(QObject* sender);
    // A manual check's answer: an alert with the error's texts and OK when the result is an
    // "Error" (up to date, or failed); then the next check is silent again.
    void versionCheckDidFinish(const Notification& notification) override;
    // Creates (true) or invalidates (false) the repeating 60 s timer of the update check; a
    // timer already there is kept, so there is one at most.
    void setUpdateTimerEnabled(bool enabled);
    bool hasUpdateTimer() const;
    const std::shared_ptr<Timer>& versionCheckTimer() const { return m_versionCheckTimer; }
    // The update timer's action: updateTimerFired().
    void checkTimerAction();
    // Checks when seven days have passed since "lastUpdatesCheck" (at once without one), and
    // moves the timer's next firing to when the next check is due.
    void updateTimerFired();

    // ---- The shell's objects ----
    ActionRouter& router() const { return *m_router; }
    MenuBarModel& menus() const { return *m_menus; }
    QuitRouter& quitRouter() const { return *m_quitRouter; }
    WindowController* windowController() const { return m_windowController.get(); }
    // The tray item; null before the first createStatusItem().
    StatusItemTray* statusItemTray() const { return m_statusItem.get(); }

    // ---- The tray's popover ----
    // A new popover around the "StatusItemViewController" scene, which must make a
    // StatusItemViewController ("Can't instantiate the status item popover" otherwise). The
    // delegate makes its own once, when it is made.
    static std::unique_ptr<StatusItemPopover> makeStatusItemPopover();
    StatusItemPopover* statusItemPopover() const { return m_statusItemPopover.get(); }
    // Shows the popover at `sender`: a widget (its whole rectangle) or the tray item (its icon,
    // or the mouse pointer where the panel tells no place). Its list is refreshed first when it
    // was loaded before. Nothing while it is shown, or without a sender.
    void showStatusItemPopover(QObject* sender);
    // Called once by the main window's controller when its window exists.
    void setMainWindow(MainWindow* window);
    // Whether the desktop shows tray items (a StatusNotifier host or a system tray); by
    // default the platform's answer. Tests answer for their desktop.
    void setTrayCheck(std::function<bool()> check) { m_trayCheck = std::move(check); }
    // With no tray item to bring it back, the main window closed or hidden leaves no trace
    // of the program: the first time in a run, an alert says where it went and how it comes
    // back, and offers to quit instead.
    void tellWhereTheProgramWent();
    // The window a sheet of the application goes on: the main window while it is visible,
    // else null (application-modal).
    QWidget* sheetParent() const;

    // For the end-to-end tests: with VELMORA_STATE_REPORT naming a file, what the tray item
    // and the main window show is written there as JSON when the program ends.
    void writeStateReport() const;

private:
    void registerCommands();
    // savePreferences(); false when the settings file could not be written.
    bool writeSettings();
    // The main window's list when it answers `command`, else null.
    CommandResponder* sessionCommandsResponder(const QString& command) const;
    // Shows `alert` without waiting, as a sheet on the visible main window, and keeps its
    // texts for the state report.
    void showAlert(AlertRequest alert, std::function<void(const QString&)> completion = {});
    void replyToApplicationShouldTerminate(bool terminate);
    void finish();
    void showMainWindow();
    // Keeps `window` (a window of the shell's own) until it goes or the delegate does.
    void keepWindow(QWidget* window);

    QuitRouter* m_quitRouter;
    DesktopQuitSources* m_quitSources;
    ActionRouter* m_router;
    MenuBarModel* m_menus;
    std::unique_ptr<WindowController> m_windowController;
    QPointer<MainWindow> m_mainWindow;
    std::unique_ptr<StatusItemTray> m_statusItem;
    std::unique_ptr<StatusItemPopover> m_statusItemPopover;
    QPointer<QWidget> m_sessionSettings;
    std::function<bool()> m_trayCheck;
    bool m_toldWhereTheProgramWent = false;
    std::vector<QPointer<QWidget>> m_shellWindows;
    std::unique_ptr<Rateme> m_rateme;
    std::unique_ptr<VQVersionCheck> m_versionCheck;
    std::shared_ptr<Timer> m_versionCheckTimer;
    Observation m_autoCheckObservation;
    Observation m_powerOffObservation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Pump m_pump;
    // The user chose "Quit" at the read-only question: the quit asks nothing more.
    bool m_quitChosenAtStart = false;
    // The texts of the alerts shown through showAlert(), for the state report.
    QStringList m_shownAlerts;
};
