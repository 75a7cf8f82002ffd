/*
 * Carries a command, named by its selector string, to whatever object answers it at that moment.
 * links() builds an ordered chain from the focus outwards, and sending, validating and canHandle()
 * all walk that chain, so the handler that greys a command is also the one that would perform it.
 * Focus changes record a start in m_lastStart, which serves while an open menu holds the focus. An
 * event filter on the application refreshes the states before a key is matched. Fixed targets and
 * the list of live routers are shared by the whole process, so that a dying responder can be
 * removed from all of them.
 */
#include "desktop/ActionRouter.h"

#include "desktop/CommandResponder.h"
#include "platform/Log.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>

namespace {
// The dynamic property that makes a QAction a command. An action without it has an empty selector
// and is left alone by validation.
const char* const kSelectorProperty = "velmoraCommand";

// The live routers: the constructor adds one and the destructor takes it out. forgetResponder() is
// static and reaches them through this list.
std::vector<ActionRouter*>& routers()
{
    static std::vector<ActionRouter*> all;
    return all;
}

// Judges the window that holds the widget, so a child inside a popup counts as well. Null is not a
// popup.
bool isPopup(const QWidget* widget)
{
    if (!widget)
        return false;
    const Qt::WindowType type = widget->window()->windowType();
    return type == Qt::Popup || type == Qt::ToolTip;
}

// The edit commands a text field answers by itself.
bool isTextWidget(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w);
}

// Whether the field claims the command, which is not the same as being able to do it now. The five
// plain edit commands are claimed even with nothing selected, which keeps them from reaching a
// controller further along. Undo and redo are claimed only while the field's own history has a
// step to take.
bool textHandles(QWidget* w, const QString& selector)
{
    if (selector == QLatin1String("cut:") || selector == QLatin1String("copy:")
        || selector == QLatin1String("paste:") || selector == QLatin1String("selectAll:")
        || selector == QLatin1String("delete:"))
        return true;
    const bool undo = selector == ActionRouter::undoCommand();
    const bool redo = selector == ActionRouter::redoCommand();
    if (!undo && !redo)
        return false;
    // Without a history of its own the field leaves undo to the window.
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return undo ? line->isUndoAvailable() : line->isRedoAvailable();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return text->isUndoRedoEnabled()
            && (undo ? text->document()->isUndoAvailable() : text->document()->isRedoAvailable());
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->isUndoRedoEnabled()
            && (undo ? plain->document()->isUndoAvailable() : plain->document()->isRedoAvailable());
    return false;
}

// Whether a command claimed by textHandles() can act now. A line edit is not asked about the
// clipboard, so `canPaste` keeps its initial true there. In an editable password field with text
// selected, "copy:" gives false while "paste:" and "selectAll:" give true.
bool textEnabled(QWidget* w, const QString& selector)
{
    bool selection = false;
    bool readOnly = false;
    bool empty = true;
    bool canPaste = true;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        // A password field never hands its text out.
        const bool secret = line->echoMode() != QLineEdit::Normal;
        selection = line->hasSelectedText() && !secret;
        readOnly = line->isReadOnly();
        empty = line->text().isEmpty();
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
        selection = text->textCursor().hasSelection();
        readOnly = text->isReadOnly();
        empty = text->document()->isEmpty();
        canPaste = text->canPaste();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        selection = plain->textCursor().hasSelection();
        readOnly = plain->isReadOnly();
        empty = plain->document()->isEmpty();
        canPaste = plain->canPaste();
    }
    if (selector == QLatin1String("cut:") || selector == QLatin1String("delete:"))
        return selection && !readOnly;
    if (selector == QLatin1String("copy:"))
        return selection;
    if (selector == QLatin1String("paste:"))
        return !readOnly && canPaste;
    if (selector == QLatin1String("selectAll:"))
        return !empty;
    return true; // undo and redo are offered only while there is something to do
}

void textPerform(QWidget* w, const QString& selector)
{
    // A generic lambda, because the three field classes share these method names without a common
    // base that declares them; it is instantiated once for each class.
    auto run = [&](auto* edit) {
        if (selector == QLatin1String("cut:"))
            edit->cut();
        else if (selector == QLatin1String("copy:"))
            edit->copy();
        else if (selector == QLatin1String("paste:"))
            edit->paste();
        else if (selector == QLatin1String("selectAll:"))
            edit->selectAll();
        else if (selector == ActionRouter::undoCommand())
            edit->undo();
        else if (selector == ActionRouter::redoCommand())
            edit->redo();
    };
    // Handled apart because only the line edit has del(). The other two delete through
    // textCursor(), which returns a copy of the cursor, but an edit made through the copy still
    // changes the document.
    if (selector == QLatin1String("delete:")) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->del();
        else if (auto* text = qobject_cast<QTextEdit*>(w))
            text->textCursor().removeSelectedText();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            plain->textCursor().removeSelectedText();
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(w))
        run(line);
    else if (auto* text = qobject_cast<QTextEdit*>(w))
        run(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        run(plain);
}

// Fixed targets by action, for the commands that skip the chain. An action that is not in the
// table yields null, which links() reads as "walk the chain".
QHash<const QAction*, CommandResponder*>& targets()
{
    static QHash<const QAction*, CommandResponder*> all;
    return all;
}
} // namespace

// One step of a chain. Exactly one of the two pointers is set; the loops test `text` first and
// otherwise use `responder` without a null check.
struct ActionRouter::Link {
    CommandResponder* responder = nullptr;
    QWidget* text = nullptr;
};

QList<QKeySequence> ActionRouter::standardShortcuts(const QString& selector)
{
    struct Entry {
        const char* selector;
        QKeySequence::StandardKey key;
        const char* fallback;
    };
    // The fallback serves platforms whose theme has no binding for the key (offscreen, some
    // desktops have none for Quit).
    static const Entry table[] = {
        { "saveAction:", QKeySequence::Save, "Ctrl+S" },
        { "terminate:", QKeySequence::Quit, "Ctrl+Q" },
        { "undo:", QKeySequence::Undo, "Ctrl+Z" },
        { "redo:", QKeySequence::Redo, "Ctrl+Shift+Z" },
        { "cut:", QKeySequence::Cut, "Ctrl+X" },
        { "copy:", QKeySequence::Copy, "Ctrl+C" },
        { "paste:", QKeySequence::Paste, "Ctrl+V" },
        { "selectAll:", QKeySequence::SelectAll, "Ctrl+A" },
    };
    for (const Entry& e : table) {
        if (selector != QLatin1String(e.selector))
            continue;
        // A platform may return several bindings, and all are kept. Empty sequences are dropped
        // first, so that a list holding nothing else still gets the fallback.
        QList<QKeySequence> keys = QKeySequence::keyBindings(e.key);
        keys.removeAll(QKeySequence());
        if (keys.isEmpty())
            keys << QKeySequence(QString::fromLatin1(e.fallback));
        return keys;
    }
    return {};
}

QKeySequence ActionRouter::standardShortcut(const QString& selector)
{
    // value(0) gives an empty sequence when the list is empty, where at(0) would need a check.
    return standardShortcuts(selector).value(0);
}

ActionRouter::ActionRouter(QObject* parent)
    : QObject(parent)
{
    routers().push_back(this);
    // Without an application object the router still sends commands, but follows neither focus nor
    // keys. In both handlers noteFocus() comes first, because validateAll() may build its chains
    // from m_lastStart.
    if (qApp) {
        connect(qApp, &QApplication::focusChanged, this, [this] {
            noteFocus();
            validateAll();
        });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
            noteFocus();
            validateAll();
        });
        qApp->installEventFilter(this);
    }
}

ActionRouter::~ActionRouter()
{
    // The actions are children and are deleted later, by the QObject destructor. Their targets
    // must go as well: the table is keyed by pointer, and a new action at the same memory address
    // would inherit a stale target.
    auto& all = routers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    for (QAction* action : m_actions)
        targets().remove(action);
}

QAction* ActionRouter::addCommand(const MenuCommand& spec)
{
    // The pair of selector and tag is the identity: one selector may be added with tags 1 and 2,
    // but not twice with tag 1.
    if (action(spec.selector, spec.tag))
        fatal(QStringLiteral("Duplicate command ") + spec.selector);
    auto* action = new QAction(spec.title, this);
    action->setProperty(kSelectorProperty, spec.selector);
    action->setData(spec.tag);
    action->setCheckable(spec.checkable);
    // A shortcut given in the spec replaces the whole standard list; it is not added to it.
    const QList<QKeySequence> shortcuts = spec.shortcut.isEmpty()
        ? standardShortcuts(spec.selector)
        : QList<QKeySequence> { spec.shortcut };
    if (!shortcuts.isEmpty()) {
        action->setShortcuts(shortcuts);
        // Menus are per window here, but their commands act in every window, as with a
        // global menu bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (spec.target)
        targets().insert(action, spec.target);
    connect(action, &QAction::triggered, this, [this, action] {
        // The handler may delete the action, or the router that owns it and with it the action. In
        // both cases the guard is null and validateAll() is not called on a dead router. The
        // target is looked up at each trigger, so a command whose target has been destroyed goes
        // along the chain instead.
        const QPointer<QAction> guard(action);
        if (sendFrom(selectorOf(action), action, nullptr, targets().value(action), action) && guard)
            validateAll();
    });
    m_actions.push_back(action);
    // Gives the new action its real state at once instead of QAction's default of enabled.
    validate(action);
    return action;
}

QAction* ActionRouter::action(const QString& selector, int tag) const
{
    for (QAction* a : m_actions) {
        if (selectorOf(a) == selector && tagOf(a) == tag)
            return a;
    }
    return nullptr;
}

QString ActionRouter::selectorOf(const QAction* action)
{
    return action ? action->property(kSelectorProperty).toString() : QString();
}

int ActionRouter::tagOf(const QAction* action)
{
    return action ? action->data().toInt() : 0;
}

void ActionRouter::setApplicationResponders(std::vector<CommandResponder*> responders)
{
    m_applicationResponders = std::move(responders);
    validateAll();
}

namespace {
// A chain that would start at the window itself or at its menu bar (after a menu closed with
// Escape, or when no widget has the focus) starts at the window's content instead, so that
// the content's commands stay available.
QWidget* contentStart(QWidget* w)
{
    if (!w)
        return nullptr;
    QWidget* window = w->window();
    if (w != window && !qobject_cast<QMenuBar*>(w))
        return w;
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        return main->centralWidget();
    return window;
}
} // namespace

void ActionRouter::noteFocus()
{
    // When both the focus widget and the active window belong to a popup, nothing is stored, so
    // m_lastStart keeps the widget that was in use before the menu opened.
    QWidget* w = QApplication::focusWidget();
    if (!w || isPopup(w))
        w = QApplication::activeWindow();
    if (w && !isPopup(w))
        m_lastStart = contentStart(w);
}

QWidget* ActionRouter::chainStart() const
{
    QWidget* w = QApplication::focusWidget();
    if (w && !isPopup(w))
        return contentStart(w);
    // The window remembers its own focus child even when the application reports no focus widget
    // or one inside a popup, so the chain can still start deep in the content.
    QWidget* window = QApplication::activeWindow();
    if (window && !isPopup(window))
        return contentStart(window->focusWidget() ? window->focusWidget() : window);
    // A menu is up (it took the focus): its commands are meant for the window under it.
    if (isPopup(w) || isPopup(window)) {
        // The stored widget may have been deleted, which clears the QPointer, or hidden since.
        // Then the result is null and the chain consists of the application responders alone.
        if (m_lastStart && m_lastStart->isVisible())
            return m_lastStart.data();
    }
    return nullptr;
}

std::vector<ActionRouter::Link> ActionRouter::links(QWidget* start, CommandResponder* target) const
{
    // A fixed target is a chain of one: if it does not handle the command, nobody else is asked.
    if (target)
        return { Link { target, nullptr } };
    if (!start)
        start = chainStart();
    std::vector<Link> out;
    // Skips null and responders already in the list, so one that is reachable twice, such as a
    // controller attached to a view and also listed for the application, is asked once, at its
    // earliest place.
    auto add = [&](CommandResponder* r) {
        if (r && std::none_of(out.begin(), out.end(), [r](const Link& l) {
                return l.responder == r;
            }))
            out.push_back(Link { r, nullptr });
    };
    // A window ends the widget part of the chain: a sheet does not pass commands to the
    // window it is attached to.
    for (QWidget* w = start; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // The field comes before its own responder and its parents, so typing commands reach the
        // text ahead of any controller.
        if (isTextWidget(w))
            out.push_back(Link { nullptr, w });
        // A cross cast: QWidget and CommandResponder are unrelated bases, and a widget class may
        // inherit both.
        add(dynamic_cast<CommandResponder*>(w));
        add(CommandResponder::attached(w));
    }
    for (CommandResponder* r : m_applicationResponders)
        add(r);
    return out;
}

std::vector<CommandResponder*> ActionRouter::responderChain(QWidget* start) const
{
    std::vector<CommandResponder*> out;
    for (const Link& link : links(start, nullptr)) {
        if (link.responder)
            out.push_back(link.responder);
    }
    return out;
}

bool ActionRouter::canHandle(const QString& selector, QWidget* start) const
{
    // Asks only who claims the command. A handler that would disable it right now still counts, so
    // true does not promise that send() will succeed.
    for (const Link& link : links(start, nullptr)) {
        if (link.text ? textHandles(link.text, selector) : link.responder->handlesCommand(selector))
            return true;
    }
    return false;
}

bool ActionRouter::send(const QString& selector, QObject* sender, QWidget* start)
{
    // A sender that is null or no QAction gives a null action, so validators must be ready for
    // null.
    return sendFrom(selector, sender, start, nullptr, qobject_cast<QAction*>(sender));
}

bool ActionRouter::sendFrom(const QString& selector, QObject* sender, QWidget* start,
    CommandResponder* target, QAction* action)
{
    if (selector.isEmpty())
        return false;
    // The first link that claims the command settles the matter. If it is disabled there, the
    // result is false and the search stops, since passing it on would let another object act on a
    // command that the menu shows as greyed.
    for (const Link& link : links(start, target)) {
        if (link.text) {
            if (!textHandles(link.text, selector))
                continue;
            if (!textEnabled(link.text, selector))
                return false;
            textPerform(link.text, selector);
            return true;
        }
        if (!link.responder->handlesCommand(selector))
            continue;
        // Validated again right before performing, as the state shown may be stale. No answer from
        // the validator means enabled.
        const std::optional<bool> enabled = link.responder->validateCommand(selector, action);
        if (enabled.has_value() && !*enabled)
            return false;
        link.responder->performCommand(selector, sender);
        return true;
    }
    return false;
}

bool ActionRouter::validate(QAction* action)
{
    const QString selector = selectorOf(action);
    // Not a command: the action's state is reported and left untouched; null gives false.
    if (selector.isEmpty())
        return action && action->isEnabled();
    bool enabled = false;
    // Takes the same path as sendFrom(). With the focus in a line edit that has no selection,
    // "copy:" is claimed by the field and found disabled, so it is greyed even if a parent's
    // controller handles "copy:" too. If no link claims the command, `enabled` stays false.
    for (const Link& link : links(nullptr, targets().value(action))) {
        if (link.text) {
            if (!textHandles(link.text, selector))
                continue;
            enabled = textEnabled(link.text, selector);
            break;
        }
        if (!link.responder->handlesCommand(selector))
            continue;
        enabled = link.responder->validateCommand(selector, action).value_or(true);
        break;
    }
    action->setEnabled(enabled);
    return enabled;
}

void ActionRouter::validateAll()
{
    // A copy: a validator may add commands.
    const std::vector<QAction*> all = m_actions;
    for (QAction* a : all)
        validate(a);
    // Emitted after the loop, so listeners that read the actions find the new states.
    emit commandsValidated();
}

void ActionRouter::watchMenu(QMenu* menu)
{
    // The mark on the menu keeps a second call from connecting it twice.
    if (!menu || menu->property("velmoraWatched").toBool())
        return;
    menu->setProperty("velmoraWatched", true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        const QList<QAction*> items = menu->actions();
        for (QAction* item : items) {
            // Submenus are picked up when their parent is about to show, which also covers those
            // added since the last time. Their items are validated when the submenu itself opens.
            if (item->menu())
                watchMenu(item->menu());
            else if (!selectorOf(item).isEmpty())
                validate(item);
        }
    });
}

void ActionRouter::forgetResponder(CommandResponder* responder)
{
    // Runs from the responder's destructor, when its derived part is already gone, so the pointer
    // is only compared and nothing is called on it.
    for (ActionRouter* router : routers()) {
        auto& list = router->m_applicationResponders;
        list.erase(std::remove(list.begin(), list.end(), responder), list.end());
    }
    auto& t = targets();
    for (auto it = t.begin(); it != t.end();) {
        if (it.value() == responder)
            it = t.erase(it);
        else
            ++it;
    }
}

QAction* ActionRouter::commandForKey(const QKeyEvent& key) const
{
    const QKeySequence pressed(key.keyCombination());
    for (QAction* action : m_actions) {
        // Disabled commands are passed over, so two commands may share a key as long as one of
        // them is enabled at a time. If both are, the one added first is returned.
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            // The first chord of a sequence with several chords is only a partial match and does
            // not count.
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch)
                return action;
        }
    }
    return nullptr;
}

bool ActionRouter::eventFilter(QObject* watched, QEvent* event)
{
    // Shortcuts are matched right after this event, against the enabled state of the actions:
    // bring it up to date once per key press (the event also travels up the parents).
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        // Of the widgets this event passes through, only the focused one, or the window when
        // nothing has the focus, triggers the update.
        if (w == focus || (!focus && w->isWindow()))
            validateAll();
        // A text field claims keys of its own (Ctrl+E is the end of the line on X11); the
        // commands' shortcuts win, as menu shortcuts do, except for the edit commands the
        // field answers itself.
        if (w == focus && isTextWidget(w)) {
            QAction* command = commandForKey(*static_cast<QKeyEvent*>(event));
            // Returning true keeps the event from the field, which could otherwise accept it and
            // claim the key; leaving it ignored lets the shortcut match. For Ctrl+Z in a line edit
            // with history, textHandles() is true and the field sees the event. With no history,
            // an enabled undo command of the window takes the key.
            if (command && !textHandles(w, selectorOf(command))) {
                event->ignore();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
