#include "app/WindowController.h"

#include "app/ApplicationDelegate.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "platform/ActionRouter.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PersistentContainer.h"
#include "platform/UndoManager.h"

#include <QAction>
#include <QCoreApplication>

namespace {

ApplicationDelegate& applicationDelegate()
{
    auto* delegate = dynamic_cast<ApplicationDelegate*>(&AppDelegate::shared());
    if (!delegate)
        fatal("Invalid app delegate");
    return *delegate;
}

// "Undo" or "Undo <action>", as the menu shows it.
QString undoTitle(const QString& base, const QString& actionName)
{
    return actionName.isEmpty() ? base : base + QLatin1Char(' ') + actionName;
}

} // namespace

WindowController::WindowController(ActionRouter& router, MenuBarModel& menus, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_window(new MainWindow(menus))
{
    m_mainWindowItem = router.action(MainMenu::Command::showMainWindow);
    if (!m_mainWindowItem)
        fatal("The Window menu has no item for the main window");
    CommandResponder::attach(m_window.data(), this);

    on(
        MainMenu::Command::undo,
        [](QObject*) {
            if (auto undo = windowWillReturnUndoManager())
                undo->undo();
        },
        [](QAction* action) -> std::optional<bool> {
            auto undo = windowWillReturnUndoManager();
            if (action)
                action->setText(undoTitle(localized("Undo", "Menu item: undoes the last change"),
                    undo ? undo->undoActionName() : QString()));
            return undo && undo->canUndo();
        });
    on(
        MainMenu::Command::redo,
        [](QObject*) {
            if (auto undo = windowWillReturnUndoManager())
                undo->redo();
        },
        [](QAction* action) -> std::optional<bool> {
            auto undo = windowWillReturnUndoManager();
            if (action)
                action->setText(
                    undoTitle(localized("Redo", "Menu item: redoes the last undone change"),
                        undo ? undo->redoActionName() : QString()));
            return undo && undo->canRedo();
        });

    connect(m_window.data(), &MainWindow::keyChanged, this,
        [this](bool key) { setMainWindowItemState(key); });
    windowDidLoad();
}

WindowController::~WindowController()
{
    CommandResponder::attach(m_window.data(), nullptr);
    // The controller goes before the view it is attached to.
    m_contentController.reset();
    delete m_window.data();
}

void WindowController::windowDidLoad()
{
    applicationDelegate().setMainWindow(m_window.data());
    const QString name = QCoreApplication::applicationName();
    m_window->setWindowTitle(name);
}

void WindowController::setMainWindowItemState(bool on)
{
    m_mainWindowItem->setChecked(on);
}

void WindowController::setContentViewController(std::unique_ptr<QObject> controller, QWidget* view)
{
    if (m_contentController && m_window->contentView())
        CommandResponder::attach(m_window->contentView(), nullptr);
    m_contentController = std::move(controller);
    m_window->setContentView(view);
    if (view)
        CommandResponder::attach(view, dynamic_cast<CommandResponder*>(m_contentController.get()));
    m_router.validateAll();
}

std::shared_ptr<UndoManager> WindowController::windowWillReturnUndoManager()
{
    return applicationDelegate().persistentContainer().undoManager();
}
