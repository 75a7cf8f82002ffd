#pragma once

#include "desktop/CommandHandlers.h"
#include "platform/NotificationCenter.h"
#include "platform/QuitRouter.h"
#include "store/AppDelegate.h"

#include <QObject>
#include <QPointer>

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
class ApplicationDelegate : public QObject, public AppDelegate, public CommandHandlers {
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
    // Writes the manager's timer settings under "tavrinSet".
    void savePreferences() override;
    // Opens the "SessionEndedView" panel and returns at once: a sheet on the active window (or
    // on the main window while that is visible), else an application-modal window titled by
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

    // ---- Update timer ----
    // Creates (true) or invalidates (false) the repeating 60 s timer of the update check.
    void setUpdateTimerEnabled(bool enabled);
    bool hasUpdateTimer() const;
    const std::shared_ptr<Timer>& versionCheckTimer() const { return m_versionCheckTimer; }
    // The update timer's action.
    void checkTimerAction();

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
    // The window a sheet of the application goes on: the main window while it is visible,
    // else null (application-modal).
    QWidget* sheetParent() const;

    // For the end-to-end tests: with VELMORA_STATE_REPORT naming a file, what the tray item
    // and the main window show is written there as JSON when the program ends.
    void writeStateReport() const;

private:
    void registerCommands();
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
    std::vector<QPointer<QWidget>> m_shellWindows;
    std::unique_ptr<Rateme> m_rateme;
    std::shared_ptr<Timer> m_versionCheckTimer;
    Observation m_autoCheckObservation;
    Observation m_powerOffObservation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Pump m_pump;
};
