#pragma once

#include "app/ToolbarIcons.h"
#include "desktop/CommandHandlers.h"

#include <QObject>
#include <QPointer>
#include <QToolBar>

#include <memory>
#include <vector>

class ActionRouter;
class ControlToolbarItem;
class QKeySequence;
class QToolButton;
class MainViewSplitViewController;
class MainWindow;
class MenuBarModel;
class PopUpButton;
class QAction;
class UndoManager;
class ViewController;

// The controller of the main window. It makes the window, hands it to the application
// delegate (AppDelegate::mainWindow() from then on, also while the window is closed), titles
// it with the program's name, keeps the Window menu's check mark on while the window is the
// active one, and answers Undo and Redo with the view context's undo manager, the one every
// window shares.
//
// The content (the task list) is a view with an optional controller: setContentViewController()
// puts the view in the window and the controller into the responder chain right after the
// view, so commands from the content's widgets reach the controller, then this one, then the
// application.
//
// A MainViewController as content gets the window's frame: its header becomes the sidebar and
// the list the content pane of a MainViewSplitViewController, which is the window's content
// controller from then on. The toolbar's items are ControlToolbarItems: the session settings
// ("showSessionSettings:"), the task filter ("All", "In Progress", "Completed", whose choice
// goes as "filterMenuAction:") and a new task ("addTask:"), each sent along the content's chain
// and enabled as its handler says whenever the menu commands are validated.
class WindowController : public QObject, public CommandHandlers {
    Q_OBJECT

public:
    WindowController(ActionRouter& router, MenuBarModel& menus, QObject* parent = nullptr);
    ~WindowController() override;

    MainWindow* window() const { return m_window.data(); }

    // `view` becomes the window's content (owned by the window); `controller` (owned by this
    // object, may be null) joins the responder chain after the view when it is a
    // CommandResponder. Replaces the content before.
    void setContentViewController(std::unique_ptr<QObject> controller, QWidget* view);
    // The split view controller once the frame is installed, else the content's controller.
    QObject* contentViewController() const;
    MainViewSplitViewController* splitViewController() const { return m_splitViewController.get(); }
    // The window's task list controller: the split view's list, or the content itself.
    ViewController* listController() const;

    QToolBar* toolbar() const { return m_toolbar; }
    static QString sessionSettingsItemIdentifier() { return QStringLiteral("SessionSettingsItem"); }
    static QString newTaskItemIdentifier() { return QStringLiteral("NewTaskItem"); }
    // The toolbar's item of `identifier`, or null.
    ControlToolbarItem* toolbarItem(const QString& identifier) const;
    // Where a chain from the toolbar starts: the focused widget when it lies in the content,
    // else the content view (the window without one).
    QWidget* contentChainStart() const;
    // The task filter's pop-up in the toolbar (a PopUpButton with tags 1, 2, 3).
    QWidget* toolbarFilterItem() const;
    // Sends `selector` along the chain of the window's content: from the focused widget when
    // it lies in the content, else from the content view itself.
    bool sendToContent(const QString& selector, QObject* sender);

    // Puts another control in the filter item's place (for tests); the toolbar keeps its own.
    void setToolbarFilterItem(QWidget* item) { m_toolbarFilterItem = item; }

    // The undo manager every window uses: that of the store's view context.
    static std::shared_ptr<UndoManager> windowWillReturnUndoManager();
    // Undo and Redo with that manager, titled with its action names, for a window's controller.
    static void answerUndoCommands(CommandHandlers& handlers);

private:
    void windowDidLoad();
    void makeToolbar();
    static QToolButton* toolbarButton(
        ToolbarIcons::Kind icon, const QString& title, const QKeySequence& shortcut);
    ControlToolbarItem* addToolbarItem(
        const QString& identifier, const QString& command, const QString& label, QWidget* control);
    void validateToolbarItems();
    void installFrame(ViewController& list, QWidget* view);
    void setMainWindowItemState(bool on);

    ActionRouter& m_router;
    QPointer<MainWindow> m_window;
    QAction* m_mainWindowItem = nullptr;
    std::unique_ptr<QObject> m_contentController;
    std::unique_ptr<MainViewSplitViewController> m_splitViewController;
    QPointer<QToolBar> m_toolbar;
    QPointer<QWidget> m_toolbarFilterItem;
    std::vector<QPointer<ControlToolbarItem>> m_toolbarItems;
};
