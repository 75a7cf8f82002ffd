#pragma once

#include <QString>

#include <vector>

class ActionRouter;
class CommandResponder;
class MenuBarModel;
class QAction;

// The program's menu bar: its commands (one QAction each, owned by the router) and the
// description every window's QMenuBar is built from. The top-level menus are, in order:
//
//     Velmora  Preferences…, —, Quit Velmora
//     File     New Task, Close Window, Save, Export…, Import…
//     Edit     Undo, Redo, —, Cut, Copy, Paste, Select All, —, Find Task, Filter ▸ (tag 101:
//              All, In Progress, Completed)
//     Window   Velmora (checked while the main window is the active one)
//     Help     Velmora Help, Velmora Support, Velmora Home Page, —, Terms of Use, Privacy
//              Policy, —, Acknowledgments, License Agreement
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
inline const QString addTask = QStringLiteral("addTask:");
inline const QString performClose = QStringLiteral("performClose:");
inline const QString terminate = QStringLiteral("terminate:");
inline const QString undo = QStringLiteral("undo:");
inline const QString redo = QStringLiteral("redo:");
inline const QString cut = QStringLiteral("cut:");
inline const QString copy = QStringLiteral("copy:");
inline const QString paste = QStringLiteral("paste:");
inline const QString selectAll = QStringLiteral("selectAll:");
// One command per filter, tagged 1, 2 and 3 like the filters.
inline const QString filterMenuAction = QStringLiteral("filterMenuAction:");
inline const QString focusFilter = QStringLiteral("focusFilter:");
} // namespace Command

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
