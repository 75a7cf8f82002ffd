#pragma once

#include <QKeySequence>
#include <QString>

#include <vector>

class ActionRouter;
class CommandResponder;
class MenuBarModel;
class QAction;

// The program's menu bar: its commands (one QAction each, owned by the router) and the
// description every window's QMenuBar is built from. The top-level menus are, in order:
//
//     Velmora  Preferences…, Session Settings…, —, Quit Velmora
//     File     New Task, Close Window, Save, Export…, Import…
//     Edit     Undo, Redo, —, Cut, Copy, Paste, Delete, Select All, —, Find Task, Filter ▸
//              (tag 101: All, In Progress, Completed)
//     Session  Start Work (or Pause, Resume, as the session stands), Pause, Stop, —, Switch to
//              Break (or Work), —, Reset Completed Sessions
//     Window   Velmora (checked while the main window is the active one)
//     Help     Velmora Help, Velmora Support, Velmora Home Page, —, Terms of Use, Privacy
//              Policy, —, Acknowledgments, License Agreement, —, Check for Updates…
//
// Each menu is one entry of the list in build().
//
// At launch insertResetCommand() adds the reset of the recent descriptions to the second
// menu. A command nobody handles is greyed by the router, so a menu may name the commands of
// windows that are not written yet.
namespace MainMenu {

// Selectors of the commands the application and its main window answer.
namespace Command {
inline const QString save = QStringLiteral("saveAction:");
inline const QString exportTasks = QStringLiteral("export:");
inline const QString importXML = QStringLiteral("importXML:");
inline const QString resetTaskDescriptions = QStringLiteral("resetTaskDescriptions");
inline const QString showMainWindow = QStringLiteral("showMainWindow:");
inline const QString unhideMe = QStringLiteral("unhideMe:");
inline const QString showPreferences = QStringLiteral("showPreferences:");
// The same as showPreferences: (no menu item sends it).
inline const QString showSettingsWindow = QStringLiteral("showSettingsWindow:");
// One command per web page, tagged like the pages (WebPage).
inline const QString openUrl = QStringLiteral("openUrl:");
// One command per document, tagged like the documents (Message).
inline const QString showMessage = QStringLiteral("showMessage:");
// A manual update check.
inline const QString checkVersion = QStringLiteral("checkVersion:");
inline const QString addTask = QStringLiteral("addTask:");
inline const QString performClose = QStringLiteral("performClose:");
inline const QString terminate = QStringLiteral("terminate:");
inline const QString undo = QStringLiteral("undo:");
inline const QString redo = QStringLiteral("redo:");
inline const QString cut = QStringLiteral("cut:");
inline const QString copy = QStringLiteral("copy:");
inline const QString paste = QStringLiteral("paste:");
// Text fields delete their selection; an activity log its selected sessions.
inline const QString deleteSelection = QStringLiteral("delete:");
inline const QString selectAll = QStringLiteral("selectAll:");
// One command per filter, tagged 1, 2 and 3 like the filters.
inline const QString filterMenuAction = QStringLiteral("filterMenuAction:");
inline const QString focusFilter = QStringLiteral("focusFilter:");
inline const QString showSessionSettings = QStringLiteral("showSessionSettings:");
// The session commands, answered by the main window's circles (and, from any other window or
// the tray, passed to them by the application).
inline const QString startOrPauseSession = QStringLiteral("startOrPauseSession:");
inline const QString pauseSession = QStringLiteral("pauseSession:");
inline const QString stopSession = QStringLiteral("stopSession:");
inline const QString modeButtonPressed = QStringLiteral("modeButtonPressed:");
inline const QString resetSessions = QStringLiteral("resetSessions:");
} // namespace Command

// Keys of commands that other controls name too. The session commands' keys are none a
// text field takes for itself.
namespace Shortcut {
inline const QKeySequence addTask { QStringLiteral("Ctrl+N") };
inline const QKeySequence startOrPauseSession { QStringLiteral("Ctrl+Return") };
inline const QKeySequence pauseSession { QStringLiteral("Ctrl+P") };
inline const QKeySequence stopSession { QStringLiteral("Ctrl+.") };
inline const QKeySequence modeButtonPressed { QStringLiteral("Ctrl+B") };
inline const QKeySequence resetSessions { QStringLiteral("Ctrl+Shift+R") };
inline const QKeySequence showSessionSettings { QStringLiteral("Ctrl+Shift+S") };
} // namespace Shortcut

// The tag of the submenu that holds the task filters.
inline constexpr int filterMenuTag = 101;

// Registers the commands with `router` and sets `model`'s menus as listed above.
void build(ActionRouter& router, MenuBarModel& model);

// Into the second top-level menu: a separator at 2, then the "menuResetRecentDescriptions"
// item (selector resetTaskDescriptions, sent straight to `target`) at 6, then a separator at
// 7, each position counted after the insertions before it. Nothing without a second menu.
// Returns whether the command was inserted.
bool insertResetCommand(ActionRouter& router, MenuBarModel& model, CommandResponder* target);

// The command items of the submenu tagged `tag` anywhere in `model`, in menu order; empty
// when there is no such submenu.
std::vector<QAction*> submenuItems(
    const ActionRouter& router, const MenuBarModel& model, int tag = filterMenuTag);

} // namespace MainMenu
