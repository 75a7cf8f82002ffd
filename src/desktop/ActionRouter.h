#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class CommandResponder;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;

// What a menu command is: the selector it sends, its title and tag, and its shortcut.
struct MenuCommand {
    MenuCommand(QString selector_, QString title_, int tag_ = 0, QKeySequence shortcut_ = {})
        : selector(std::move(selector_))
        , title(std::move(title_))
        , tag(tag_)
        , shortcut(std::move(shortcut_))
    {
    }

    QString selector;
    QString title;
    // The choice the command stands for (a preferences pane, a web page); readable through
    // the action's data, as the kit's ActionTagHolder does.
    int tag = 0;
    // Empty: the platform's standard shortcut for the selector, if it has one.
    QKeySequence shortcut;
    bool checkable = false;
    // Sent straight to this responder instead of along the chain (not owned).
    CommandResponder* target = nullptr;
};

// Owns one QAction per command, shared by the menu bars of every window (there is no global
// menu bar on Linux), and sends each triggered command to the first responder of the chain
// that handles it: the focused widget and its parents up to its window, each followed by the
// controller attached to it, then the application responders. A command no one handles is
// greyed; the handler may validate it (enable, disable, check mark).
//
// Validation runs when the focus or the active window changes, before a watched menu shows,
// before a key press is matched against the shortcuts (so a shortcut never acts on a stale
// state), and right before a command is performed.
//
// Text fields (QLineEdit, QTextEdit, QPlainTextEdit) answer the standard edit commands
// themselves: "cut:", "copy:", "paste:", "delete:", "selectAll:", and "undo:" / "redo:" while they
// have their own history (otherwise these two go on to the window's undo). The shortcut of any
// other enabled command wins over a key binding of the focused text field.
class ActionRouter : public QObject {
    Q_OBJECT
public:
    static QString saveCommand() { return QStringLiteral("saveAction:"); }
    static QString quitCommand() { return QStringLiteral("terminate:"); }
    static QString undoCommand() { return QStringLiteral("undo:"); }
    static QString redoCommand() { return QStringLiteral("redo:"); }

    // The platform's shortcuts for a standard selector (Save, Quit, Undo, Redo, Cut, Copy,
    // Paste, Select All), the usual Ctrl ones where the platform has none; empty for any other.
    static QList<QKeySequence> standardShortcuts(const QString& selector);
    static QKeySequence standardShortcut(const QString& selector);

    explicit ActionRouter(QObject* parent = nullptr);
    ~ActionRouter() override;

    // A new action for the command (owned by the router). A second command with the same
    // selector and tag is a programming error and stops the program.
    QAction* addCommand(const MenuCommand& spec);
    // Null when there is no such command.
    QAction* action(const QString& selector, int tag = 0) const;
    const std::vector<QAction*>& actions() const { return m_actions; }
    // The selector of a command action; empty for any other action.
    static QString selectorOf(const QAction* action);
    static int tagOf(const QAction* action);

    // The end of every chain, in order (typically the application, then its delegate). Not
    // owned; a destroyed responder leaves the list by itself.
    void setApplicationResponders(std::vector<CommandResponder*> responders);

    // Where chains start now: the focused widget, else the active window, else the last one
    // of these (while a menu pops up, the menu itself holds the focus). A start at a window
    // or at its menu bar becomes the window's content (a main window's central widget).
    QWidget* chainStart() const;
    // The responders from `start` (null: chainStart()) to the application responders. Text
    // fields, which answer for themselves, are not listed.
    std::vector<CommandResponder*> responderChain(QWidget* start = nullptr) const;
    // Whether someone along the chain from `start` handles `selector`.
    bool canHandle(const QString& selector, QWidget* start = nullptr) const;
    // Sends `selector` along the chain from `start` (null: chainStart()) to its first handler,
    // unless that handler disables it now. Returns whether it was performed.
    bool send(const QString& selector, QObject* sender = nullptr, QWidget* start = nullptr);

    // Enables, disables (and lets the handler check) one command action; returns its state.
    bool validate(QAction* action);
    void validateAll();
    // Validates the command actions of `menu` each time before it shows.
    void watchMenu(QMenu* menu);

    // Called by ~CommandResponder.
    static void forgetResponder(CommandResponder* responder);

signals:
    // validateAll() has run: controls that follow the commands (toolbar items) check theirs.
    void commandsValidated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Link;
    std::vector<Link> links(QWidget* start, CommandResponder* target) const;
    bool sendFrom(const QString& selector, QObject* sender, QWidget* start,
        CommandResponder* target, QAction* action);
    void noteFocus();
    // The enabled command whose shortcut is this key, or null.
    QAction* commandForKey(const QKeyEvent& key) const;

    std::vector<QAction*> m_actions;
    std::vector<CommandResponder*> m_applicationResponders;
    QPointer<QWidget> m_lastStart;
};
