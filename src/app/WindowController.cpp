/*
 * Builds the main window with its toolbar and connects both to the command chain. The constructor
 * makes the window, attaches this object as its responder and fills the toolbar;
 * setContentViewController() later adds the task list, reshaped into a sidebar and a list pane
 * when its controller is a MainViewController. Toolbar commands start at the focused content
 * widget or the content view, looked up anew for each use because focus and content change after
 * the toolbar is made. Teardown order matters, since the router, the window and the content
 * controllers refer to one another.
 */
#include "app/WindowController.h"

#include "app/ApplicationDelegate.h"
#include "app/ControlToolbarItem.h"
#include "app/MainMenu.h"
#include "app/MainViewController.h"
#include "app/MainViewSplitViewController.h"
#include "app/MainWindow.h"
#include "app/OverTableBackgroundView.h"
#include "desktop/ActionRouter.h"
#include "kit/PopUpButton.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/PersistentContainer.h"
#include "platform/UndoManager.h"
#include "store/TaskFilter.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFrame>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>

namespace {

// The shared delegate as the program's own class. The cast is checked because the reference
// returned here is used without further tests; a delegate of another class ends in fatal().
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
    // An empty action name gives the base alone, without a trailing space: "Undo" with "Add Task"
    // gives "Undo Add Task", with "" just "Undo".
    return actionName.isEmpty() ? base : base + QLatin1Char(' ') + actionName;
}

const QString filterMenuCommand = QStringLiteral("filterMenuAction:");

// The sidebar's width: the two circles side by side with room around them.
constexpr int sidebarWidth = 280;

} // namespace

WindowController::WindowController(ActionRouter& router, MenuBarModel& menus, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_window(new MainWindow(menus))
{
    // The router must already know the Window menu's item when this constructor runs, so the menus
    // are registered first. The pointer is only borrowed and is used at every later change of the
    // key state.
    m_mainWindowItem = router.action(MainMenu::Command::showMainWindow);
    if (!m_mainWindowItem)
        fatal("The Window menu has no item for the main window");
    CommandResponder::attach(m_window.data(), this);

    answerUndoCommands(*this);

    // Passing this object as the context ends the connection with the controller, so the lambda
    // cannot run on a destroyed one.
    connect(m_window.data(), &MainWindow::keyChanged, this,
        [this](bool key) { setMainWindowItemState(key); });
    windowDidLoad();
}

WindowController::~WindowController()
{
    // The window is deleted further down, while this object is already being torn down, so it must
    // stop naming it as responder before that.
    CommandResponder::attach(m_window.data(), nullptr);
    // Deleting the window hides it, which moves the focus and validates the commands: the
    // toolbar must not validate against a window half destroyed.
    disconnect(&m_router, nullptr, this, nullptr);
    // The controller goes before the view it is attached to.
    m_contentController.reset();
    // The QPointer reads null if the window has been deleted elsewhere, and deleting null does
    // nothing.
    delete m_window.data();
}

void WindowController::windowDidLoad()
{
    // The delegate learns of the window before the toolbar exists, so code that reaches the window
    // through the delegate during makeToolbar() finds it untitled at worst, not absent.
    applicationDelegate().setMainWindow(m_window.data());
    const QString name = QCoreApplication::applicationName();
    m_window->setWindowTitle(name);
    makeToolbar();
}

// Creates the three items in the order they appear, then ties their enabled state to the router's
// validation. It needs m_window, and it runs once, from windowDidLoad().
void WindowController::makeToolbar()
{
    m_toolbar = new QToolBar(m_window.data());
    m_toolbar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_window->addToolBar(Qt::TopToolBarArea, m_toolbar);

    // Over the circles: the session settings and the filter; the separator the frame puts
    // after the filter lines up with the divider, so the new-task button sits over the list.
    addToolbarItem(sessionSettingsItemIdentifier(), MainMenu::Command::showSessionSettings,
        localized("Session Settings", "Toolbar: opens the work and break settings"),
        toolbarButton(ToolbarIcons::Kind::SessionSettings,
            localized("Session Settings", "Toolbar: opens the work and break settings"),
            MainMenu::Shortcut::showSessionSettings));

    auto* filter = new PopUpButton;
    filter->setObjectName(QStringLiteral("toolbarFilterItem"));
    filter->setToolTip(localized("Show", "Toolbar: the tasks the list shows"));
    // Each entry carries the filter's tag, so a choice is identified by number and not by its
    // translated title.
    for (TaskFilter::Value value : TaskFilter::allCases()) {
        const TaskFilter taskFilter(value);
        filter->addItemWithTitle(taskFilter.title(), taskFilter.tag());
    }
    // The pop-up starts on the filter in force; otherwise it could show a choice the list does not
    // follow.
    filter->selectItemWithTag(TaskFilter::current().tag());
    m_toolbarFilterItem = filter;
    addToolbarItem(MainViewSplitViewController::showToolbarItemIdentifier(), filterMenuCommand,
        localized("Show", "Toolbar: the tasks the list shows"), filter);

    addToolbarItem(newTaskItemIdentifier(), MainMenu::Command::addTask,
        localized("New Task", "Menu item: adds a task"),
        toolbarButton(ToolbarIcons::Kind::NewTask, localized("New Task", "Menu item: adds a task"),
            MainMenu::Shortcut::addTask));
    // The destructor cuts this connection before it deletes the window.
    connect(
        &m_router, &ActionRouter::commandsValidated, this, &WindowController::validateToolbarItems);
    // Gives the items a correct state at once, without waiting for the router's next validation.
    // No content is installed yet, so the chain starts at the window.
    validateToolbarItems();
}

// Makes a button without a parent; addToolbarItem() hands it to its toolbar item. The shortcut is
// only text in the tooltip here, in the platform's spelling: "New Task" with Ctrl+N reads "New
// Task (Ctrl+N)". The key itself is not bound to the button.
QToolButton* WindowController::toolbarButton(
    ToolbarIcons::Kind icon, const QString& title, const QKeySequence& shortcut)
{
    auto* button = new QToolButton;
    button->setIcon(ToolbarIcons::icon(icon));
    button->setText(title);
    button->setToolTip(title + QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText)
        + QLatin1Char(')'));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Wraps a control in an item whose parent is the toolbar and records it for validation and lookup.
// The control must not be null, and the identifier should be unique, because toolbarItem() returns
// the first match.
ControlToolbarItem* WindowController::addToolbarItem(
    const QString& identifier, const QString& command, const QString& label, QWidget* control)
{
    // Toolbar items take no keyboard focus: the menu's commands keep reaching the list, and
    // every item's command has a key and a menu item of its own.
    control->setFocusPolicy(Qt::NoFocus);
    // The label doubles as the accessible name, which the pop-up needs most, as it has no text of
    // its own that says what it chooses.
    control->setAccessibleName(label);
    auto* item = new ControlToolbarItem(identifier, control, m_toolbar);
    item->setLabel(label);
    item->setAction(command);
    // The chain's start is passed as a function, not as a widget: a widget taken now would be the
    // window, since the content arrives later.
    item->setRouter(&m_router, [this] { return contentChainStart(); });
    item->awakeFromNib();
    m_toolbar->addAction(item);
    m_toolbarItems.push_back(item);
    return item;
}

void WindowController::validateToolbarItems()
{
    // The list holds QPointers, so an item deleted along with the toolbar reads null and is
    // skipped.
    for (const QPointer<ControlToolbarItem>& item : m_toolbarItems) {
        if (item)
            item->validate();
    }
}

ControlToolbarItem* WindowController::toolbarItem(const QString& identifier) const
{
    for (const QPointer<ControlToolbarItem>& item : m_toolbarItems) {
        if (item && item->itemIdentifier() == identifier)
            return item;
    }
    return nullptr;
}

QWidget* WindowController::toolbarFilterItem() const
{
    return m_toolbarFilterItem.data();
}

// A focused widget outside the content, such as one in a dialog, does not count, nor does having
// no focus at all; both give the content view. If the content view itself has the focus, either
// branch yields the same widget.
QWidget* WindowController::contentChainStart() const
{
    QWidget* content = m_window->contentView();
    if (!content)
        return m_window.data();
    QWidget* focus = QApplication::focusWidget();
    return focus && content->isAncestorOf(focus) ? focus : content;
}

bool WindowController::sendToContent(const QString& selector, QObject* sender)
{
    // contentChainStart() would fall back to the window here, so the test keeps a selector meant
    // for the content from going to the window alone.
    if (!m_window->contentView())
        return false;
    return m_router.send(selector, sender, contentChainStart());
}

QObject* WindowController::contentViewController() const
{
    if (m_splitViewController)
        return m_splitViewController.get();
    return m_contentController.get();
}

ViewController* WindowController::listController() const
{
    // With the frame installed the list is asked of the split view controller. In both cases the
    // cast gives null when the object is not a ViewController, or when there is none.
    if (m_splitViewController)
        return qobject_cast<ViewController*>(m_splitViewController->viewController());
    return qobject_cast<ViewController*>(m_contentController.get());
}

// Rearranges a finished list view: its header moves to the sidebar, and what remains becomes the
// content pane. `view` must not be null.
void WindowController::installFrame(ViewController& list, QWidget* view)
{
    // The sidebar: the header with the circles and the active task, one above the other.
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("leftPaneView"));
    sidebar->setFixedWidth(sidebarWidth);
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    // On a screen too low for it (a small one, or at a large scale) the sidebar scrolls, so
    // that the window still fits.
    auto* scroller = new QScrollArea(sidebar);
    scroller->setObjectName(QStringLiteral("sidebarScrollArea"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* sidebarContent = new QWidget;
    sidebarContent->setAutoFillBackground(false);
    auto* sidebarContentLayout = new QVBoxLayout(sidebarContent);
    sidebarContentLayout->setContentsMargins(0, 8, 0, 0);
    scroller->setWidget(sidebarContent);
    sidebarLayout->addWidget(scroller);
    // The header is found by object name at any depth. Renaming it in the list view would leave
    // the window without a sidebar.
    QWidget* header = view->findChild<QWidget*>(QStringLiteral("header"));
    if (header) {
        if (auto* headerLayout = qobject_cast<QBoxLayout*>(header->layout())) {
            // A header laid out in a row becomes a column. The stretches that shared out the width
            // are cleared, or they would now share out the height.
            headerLayout->setDirection(QBoxLayout::TopToBottom);
            for (int i = 0; i < headerLayout->count(); ++i) {
                headerLayout->setStretch(i, 0);
                if (QWidget* part = headerLayout->itemAt(i)->widget())
                    headerLayout->setAlignment(part, Qt::AlignHCenter);
            }
            headerLayout->setSpacing(16);
        }
        // Adding the header to this layout also takes it out of `view`. The stretch after it takes
        // the spare height and keeps the header at the top.
        sidebarContentLayout->addWidget(header);
        sidebarContentLayout->addStretch(1);
    }

    // The content: the list on the content colour. The rule under the header stays behind.
    for (QFrame* rule : view->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Many widgets derive from QFrame, so the shape picks out the rules. Only direct children
        // are searched, which leaves lines inside the list's own parts visible.
        if (rule->frameShape() == QFrame::HLine)
            rule->hide();
    }
    auto* content = new OverTableBackgroundView;
    content->setObjectName(QStringLiteral("rightPaneView"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(view);

    m_splitViewController = std::make_unique<MainViewSplitViewController>(&list);
    m_splitViewController->installIn(*m_window, header ? sidebar : nullptr, content);
    // The minimum width is 280 + 520 = 800. A 700 x 500 window grows to 800 x 600, and a 700 x 900
    // one to 800 x 900; one already 800 wide keeps its size, whatever its height.
    if (m_window->width() < sidebarWidth + 520)
        m_window->resize(sidebarWidth + 520, std::max(m_window->height(), 600));
    // Comes after the resize, which does not look at the screen and may have made the window too
    // large for it.
    m_window->fitIntoScreen();
}

void WindowController::setMainWindowItemState(bool on)
{
    m_mainWindowItem->setChecked(on);
}

void WindowController::setContentViewController(std::unique_ptr<QObject> controller, QWidget* view)
{
    if (m_contentController && m_window->contentView())
        CommandResponder::attach(m_window->contentView(), nullptr);
    // The split view controller was built on the old list controller, so it goes first; the
    // assignment after it destroys that list.
    m_splitViewController.reset();
    m_contentController = std::move(controller);
    if (auto* list = qobject_cast<MainViewController*>(m_contentController.get()); list && view)
        installFrame(*list, view);
    else
        m_window->setContentView(view);
    // Attached to `view` itself, also when the frame has placed it deeper in the window. The cast
    // gives null for a missing controller or one that is no CommandResponder, and the view then
    // has no responder of its own.
    if (view)
        CommandResponder::attach(view, dynamic_cast<CommandResponder*>(m_contentController.get()));
    // Comes last, because which commands are enabled depends on the chain just rebuilt.
    m_router.validateAll();
}

// The handlers capture nothing and look the manager up at each use, so they fit any window's
// controller and do not hold on to an old manager.
void WindowController::answerUndoCommands(CommandHandlers& handlers)
{
    handlers.on(
        MainMenu::Command::undo,
        [](QObject*) {
            if (auto undo = windowWillReturnUndoManager())
                undo->undo();
        },
        [](QAction* action) -> std::optional<bool> {
            auto undo = windowWillReturnUndoManager();
            // The action may be null when only the enabled state is wanted. Without a manager the
            // title falls back to the plain word and the command is disabled.
            if (action)
                action->setText(undoTitle(localized("Undo", "Menu item: undoes the last change"),
                    undo ? undo->undoActionName() : QString()));
            return undo && undo->canUndo();
        });
    handlers.on(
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
}

std::shared_ptr<UndoManager> WindowController::windowWillReturnUndoManager()
{
    return applicationDelegate().persistentContainer().undoManager();
}
