#pragma once

#include "platform/CommandHandlers.h"

#include <QObject>
#include <QPointer>

#include <memory>

class ActionRouter;
class MainWindow;
class MenuBarModel;
class QAction;
class UndoManager;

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
    QObject* contentViewController() const { return m_contentController.get(); }

    // The filter pop-up of the window's toolbar (a button with a menu of filter items), or
    // null while the window has none.
    QWidget* toolbarFilterItem() const { return m_toolbarFilterItem; }
    void setToolbarFilterItem(QWidget* item) { m_toolbarFilterItem = item; }

    // The undo manager every window uses: that of the store's view context.
    static std::shared_ptr<UndoManager> windowWillReturnUndoManager();

private:
    void windowDidLoad();
    void setMainWindowItemState(bool on);

    ActionRouter& m_router;
    QPointer<MainWindow> m_window;
    QAction* m_mainWindowItem = nullptr;
    std::unique_ptr<QObject> m_contentController;
    QPointer<QWidget> m_toolbarFilterItem;
};
