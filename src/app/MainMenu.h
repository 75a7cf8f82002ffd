#pragma once

#include <QString>

class ActionRouter;
class CommandResponder;
class MenuBarModel;

// The program's menu bar: its commands (one QAction each, owned by the router) and the
// description every window's QMenuBar is built from. The top-level menus are, in order:
//
//     Velmora  Preferences…, —, Quit Velmora
//     File     New Task, Close Window, Save, Export…, Import…
//     Edit     Undo, Redo, —, Cut, Copy, Paste, Select All
//     Window   Velmora (checked while the main window is the active one)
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
inline const QString addTask = QStringLiteral("addTask:");
inline const QString performClose = QStringLiteral("performClose:");
inline const QString terminate = QStringLiteral("terminate:");
inline const QString undo = QStringLiteral("undo:");
inline const QString redo = QStringLiteral("redo:");
inline const QString cut = QStringLiteral("cut:");
inline const QString copy = QStringLiteral("copy:");
inline const QString paste = QStringLiteral("paste:");
inline const QString selectAll = QStringLiteral("selectAll:");
} // namespace Command

// Registers the commands with `router` and sets `model`'s menus as listed above.
void build(ActionRouter& router, MenuBarModel& model);

// Into the second top-level menu: a separator at 2, then the "menuResetRecentDescriptions"
// item (selector resetTaskDescriptions, sent straight to `target`) at 6, then a separator at
// 7, each position counted after the insertions before it. Nothing without a second menu.
// Returns whether the command was inserted.
bool insertResetCommand(ActionRouter& router, MenuBarModel& model, CommandResponder* target);

} // namespace MainMenu
