/*
 * Builds the main window's two-pane frame and passes commands on to the list controller.
 * installIn() does the construction in one go: panes into the splitter, splitter into the window,
 * then a separator into the toolbar. The accessors read what it stored and give null before it has
 * run. The command methods share forwardingTarget(), which looks the controller up anew on each
 * call instead of keeping a second pointer.
 */
#include "app/MainViewSplitViewController.h"

#include "app/TrackingSeparatorToolbarItem.h"
#include "platform/Log.h"

#include <QAction>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>

namespace {

// A divider that ignores the mouse: pressing and dragging it moves nothing.
class FixedSplitterHandle : public QSplitterHandle {
public:
    FixedSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent)
    {
        // Replaces the resize cursor that QSplitterHandle sets in its constructor.
        setCursor(Qt::ArrowCursor);
    }

protected:
    // The base handlers, which would move the divider, are not called; an ignored event goes on to
    // the parent widget.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseMoveEvent(QMouseEvent* event) override { event->ignore(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->ignore(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Mid));
    }
};

} // namespace

FixedSplitter::FixedSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
    setHandleWidth(1);
    setOpaqueResize(true);
}

// QSplitter calls this for the panes it is given. The handle is a child of the splitter and is
// deleted with it.
QSplitterHandle* FixedSplitter::createHandle()
{
    return new FixedSplitterHandle(orientation(), this);
}

MainViewSplitViewController::MainViewSplitViewController(QObject* viewController, QObject* parent)
    : QObject(parent)
    , m_viewController(viewController)
{
}

MainViewSplitViewController::~MainViewSplitViewController() = default;

void MainViewSplitViewController::installIn(
    QMainWindow& window, QWidget* leftPane, QWidget* rightPane)
{
    // A repeated call changes nothing while the split view exists, and its arguments are ignored.
    if (m_splitView)
        return;
    if (!leftPane)
        fatal("The main view has no left pane view");
    if (!rightPane)
        fatal("The main view has no right pane view");

    auto* split = new FixedSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("mainSplitView"));
    m_splitView = split;
    // The sidebar keeps its width; the content takes what the window gains or loses.
    split->addWidget(leftPane);
    split->addWidget(rightPane);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    split->setStretchFactor(0, 0);
    // With factors 0 and 1, a window made 100 pixels wider gives all 100 to the content.
    split->setStretchFactor(1, 1);
    // Stretch factors alone would still let the sidebar be resized; the fixed policy holds it to
    // the width of its size hint.
    leftPane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // The window deletes the content it had before; the list's view has been taken out of it.
    window.setCentralWidget(split);
    CommandResponder::attach(split, this);

    auto* separator = new TrackingSeparatorToolbarItem(separatorIdentifier(), split, 0);
    m_separators.insert(separatorIdentifier(), separator);

    // Only the window's direct children are searched, so a toolbar inside one of the panes is not
    // taken for the window's own.
    QToolBar* toolbar = window.findChild<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
    if (!toolbar) {
        toolbar = new QToolBar(&window);
        toolbar->setObjectName(QStringLiteral("mainToolbar"));
        window.addToolBar(Qt::TopToolBarArea, toolbar);
    }
    m_toolbar = toolbar;
    // One bar with the title, as far as the platform merges them.
    window.setUnifiedTitleAndToolBarOnMac(true);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);

    // Right after the first "ShowToolbarItem", else first.
    const QList<QAction*> items = toolbar->actions();
    // A null `before` means append. An empty toolbar starts with null, where appending also puts
    // the separator first.
    QAction* before = items.isEmpty() ? nullptr : items.first();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->objectName() == showToolbarItemIdentifier()) {
            // With the items A, ShowToolbarItem, B the separator goes before B; when
            // ShowToolbarItem is last there is nothing to go before, and it is appended.
            before = i + 1 < items.size() ? items[i + 1] : nullptr;
            break;
        }
    }
    QAction* item
        = before ? toolbar->insertWidget(before, separator) : toolbar->addWidget(separator);
    // The toolbar wraps the widget in an action, and it is the action that carries the identifier,
    // as the search above compares action names.
    item->setObjectName(separatorIdentifier());
}

QWidget* MainViewSplitViewController::sidebar() const
{
    return m_splitView ? m_splitView->widget(0) : nullptr;
}

QWidget* MainViewSplitViewController::contentPane() const
{
    return m_splitView ? m_splitView->widget(1) : nullptr;
}

TrackingSeparatorToolbarItem* MainViewSplitViewController::itemForItemIdentifier(
    const QString& identifier) const
{
    return m_separators.value(identifier, nullptr);
}

// A deleted controller is a fatal stop, while a living one that is no CommandResponder gives null,
// which the callers treat as a command not handled.
CommandResponder* MainViewSplitViewController::forwardingTarget() const
{
    if (!m_viewController)
        fatal("The split view controller has lost its view controller");
    return dynamic_cast<CommandResponder*>(m_viewController.data());
}

bool MainViewSplitViewController::handlesCommand(const QString& command) const
{
    CommandResponder* target = forwardingTarget();
    return target && target->handlesCommand(command);
}

void MainViewSplitViewController::performCommand(const QString& command, QObject* sender)
{
    // Asks the target again before performing, so a command it does not handle is dropped here.
    if (CommandResponder* target = forwardingTarget(); target && target->handlesCommand(command))
        target->performCommand(command, sender);
}

std::optional<bool> MainViewSplitViewController::validateCommand(
    const QString& command, QAction* action)
{
    if (CommandResponder* target = forwardingTarget(); target && target->handlesCommand(command))
        return target->validateCommand(command, action);
    // No value means that this object has no answer for the command, which differs from a false
    // returned by the target.
    return std::nullopt;
}
