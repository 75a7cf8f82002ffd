/*
 * Registers the program's commands with the router and describes the menus that show them. A
 * command is looked up by its selector and tag, and a menu entry names it by that pair, so the two
 * sides must agree on both. build() has to run first: insertResetCommand() changes the menus it
 * has set, and submenuItems() reads them back and turns command entries into the router's actions.
 */
#include "app/MainMenu.h"

#include "app/MessageViewController.h"
#include "app/WebPage.h"
#include "desktop/ActionRouter.h"
#include "desktop/MenuBarModel.h"
#include "platform/Localization.h"
#include "store/TaskFilter.h"

#include <QAction>

namespace MainMenu {

namespace {

// Registers a command under tag 0 and places it in no menu; build() does that afterwards by naming
// the selector.
void add(ActionRouter& router, const QString& selector, const QString& title,
    QKeySequence shortcut = {}, bool checkable = false)
{
    MenuCommand spec(selector, title, 0, std::move(shortcut));
    spec.checkable = checkable;
    router.addCommand(spec);
}

// A command that stands for one of several choices, by its tag.
MenuEntry addTagged(ActionRouter& router, const QString& selector, int tag, const QString& title,
    QKeySequence shortcut = {})
{
    // These commands share a selector, so the tag alone tells their actions apart. The returned
    // entry must carry the same tag or it would name another command.
    router.addCommand(MenuCommand(selector, title, tag, std::move(shortcut)));
    return MenuEntry::command(selector, tag);
}

// Searches depth first, testing a submenu's own tag before its children, so the first match in
// menu order wins. Tags of command entries are passed over and cannot be mistaken for a submenu's.
// The result points into `entries` and is good only until that list changes.
const MenuEntry* findSubmenu(const std::vector<MenuEntry>& entries, int tag)
{
    for (const MenuEntry& e : entries) {
        if (e.kind != MenuEntry::Kind::Submenu)
            continue;
        if (e.tag == tag)
            return &e;
        if (const MenuEntry* inner = findSubmenu(e.children, tag))
            return inner;
    }
    return nullptr;
}

} // namespace

// Registers each command before the menus name it. An entry added to the list at the end needs a
// matching registration above it.
void build(ActionRouter& router, MenuBarModel& model)
{
    using namespace Command;
    add(router, showPreferences, localized("Preferences…", "Menu item: opens the preferences"),
        QKeySequence(QStringLiteral("Ctrl+,")));
    add(router, terminate, localized("Quit Velmora", "Menu item: quits the program"));
    add(router, addTask, localized("New Task", "Menu item: adds a task"), Shortcut::addTask);
    add(router, performClose, localized("Close Window", "Menu item: closes the active window"),
        QKeySequence(QKeySequence::Close));
    add(router, save, localized("Save", "Menu item: saves the store"));
    add(router, exportTasks,
        localized("Export…", "Menu item: exports the listed tasks to an XML file"),
        QKeySequence(QStringLiteral("Ctrl+E")));
    add(router, importXML, localized("Import…", "Menu item: imports tasks from an XML file"),
        QKeySequence(QStringLiteral("Ctrl+I")));
    add(router, undo, localized("Undo", "Menu item: undoes the last change"));
    add(router, redo, localized("Redo", "Menu item: redoes the last undone change"));
    add(router, cut, localized("Cut", "Menu item: cuts the selection"));
    add(router, copy, localized("Copy", "Menu item: copies the selection"));
    add(router, paste, localized("Paste", "Menu item: pastes the clipboard"));
    add(router, deleteSelection, localized("Delete", "Menu item: deletes the selection"),
        QKeySequence(QKeySequence::Delete));
    add(router, selectAll, localized("Select All", "Menu item: selects everything"));
    add(router, showMainWindow,
        localized("Velmora", "Window menu item: shows or hides the main window"),
        QKeySequence(QStringLiteral("Ctrl+0")), true);
    add(router, focusFilter,
        localized("Find Task", "Menu item: puts the cursor in the search field"),
        QKeySequence(QKeySequence::Find));
    std::vector<MenuEntry> filters;
    // One pass makes both the command and its entry, so the two tags cannot drift apart: the
    // filter tagged 2 gives the command (filterMenuAction, 2) and an entry with the same pair. The
    // order of allCases() becomes the menu order and so the order submenuItems() returns.
    for (const TaskFilter filter : TaskFilter::allCases()) {
        MenuCommand spec(filterMenuAction, filter.title(), filter.tag());
        spec.checkable = true;
        router.addCommand(spec);
        filters.push_back(MenuEntry::command(filterMenuAction, filter.tag()));
    }
    MenuEntry filterMenu = MenuEntry::submenu(
        localized("Filter Tasks", "Menu title: the task filters"), std::move(filters));
    // Lets submenuItems() find this menu wherever it is nested. It must be set before the entry is
    // copied into the Edit menu below, as a later change would not reach that copy.
    filterMenu.tag = filterMenuTag;
    add(router, showSessionSettings,
        localized("Session Settings…", "Menu item: opens the work and break settings"),
        Shortcut::showSessionSettings);
    add(router, startOrPauseSession,
        localized("Start Work", "Menu item: starts a work session on the active task"),
        Shortcut::startOrPauseSession);
    add(router, pauseSession, localized("Pause", "Menu item: pauses the running session"),
        Shortcut::pauseSession);
    add(router, stopSession, localized("Stop", "Stop"), Shortcut::stopSession);
    add(router, modeButtonPressed,
        localized("Switch to Break", "Menu item: makes the next session a break"),
        Shortcut::modeButtonPressed);
    add(router, resetSessions,
        localized("Reset Completed Sessions",
            "Menu item: counts the work sessions before a rest from zero again"),
        Shortcut::resetSessions);
    // No menu item sends it; the tray and other launches do.
    add(router, unhideMe, localized("Show Velmora", "Command: brings the program forward"));

    add(router, checkVersion,
        localized("Check for Updates…", "Menu item: asks the update feed for a newer version"));
    // The enum value serves as the tag. A page and a document may have the same number without a
    // clash, because their selectors differ.
    auto page = [&router](WebPage page, const QString& title, QKeySequence shortcut = {}) {
        return addTagged(router, openUrl, static_cast<int>(page), title, std::move(shortcut));
    };
    auto document = [&router](Message message, const QString& title) {
        return addTagged(router, showMessage, static_cast<int>(message), title);
    };
    // Building this list also registers the page and document commands, since both helpers return
    // the entry of a command they have just added. The update check was registered above and is
    // only named here.
    std::vector<MenuEntry> help {
        page(WebPage::help, localized("Velmora Help", "Menu item: opens the help pages"),
            QKeySequence(QKeySequence::HelpContents)),
        page(WebPage::support, localized("Velmora Support", "Menu item: opens the support page")),
        page(WebPage::homePage,
            localized("Velmora Home Page", "Menu item: opens the program's home page")),
        MenuEntry::separator(),
        page(WebPage::termsOfUse, localized("Terms of Use", "Menu item: opens the terms of use")),
        page(WebPage::privacyPolicy,
            localized("Privacy Policy", "Menu item: opens the privacy policy")),
        MenuEntry::separator(),
        document(Message::acknowledgments, localized("Acknowledgments", "Acknowledgments title")),
        document(Message::licenseAgreement,
            localized("License Agreement", "License Agreement Window Title")),
        MenuEntry::separator(),
        MenuEntry::command(checkVersion),
    };

    using E = MenuEntry;
    // The order matters to insertResetCommand(), which finds the File menu by its index, 1, and
    // places its entries by fixed positions.
    model.setMenus({
        E::submenu(localized("&Velmora", "Menu title: the program's menu"),
            { E::command(showPreferences), E::command(showSessionSettings), E::separator(),
                E::command(terminate) }),
        E::submenu(localized("&File", "Menu title"),
            { E::command(addTask), E::command(performClose), E::command(save),
                E::command(exportTasks), E::command(importXML) }),
        E::submenu(localized("&Edit", "Menu title"),
            { E::command(undo), E::command(redo), E::separator(), E::command(cut), E::command(copy),
                E::command(paste), E::command(deleteSelection), E::command(selectAll),
                E::separator(), E::command(focusFilter), filterMenu }),
        E::submenu(localized("&Session", "Menu title: the work and break session"),
            { E::command(startOrPauseSession), E::command(pauseSession), E::command(stopSession),
                E::separator(), E::command(modeButtonPressed), E::separator(),
                E::command(resetSessions) }),
        E::submenu(localized("&Window", "Menu title"), { E::command(showMainWindow) }),
        E::submenu(localized("&Help", "Menu title"), std::move(help)),
    });
}

// Meant to be called once, after build(): a further call would not register the command twice, but
// it would insert the three entries again.
bool insertResetCommand(ActionRouter& router, MenuBarModel& model, CommandResponder* target)
{
    constexpr int menu = 1;
    // The count is tested first, so the index into menus() is in range when the kind is read.
    if (model.topLevelCount() < 2 || model.menus()[menu].kind != MenuEntry::Kind::Submenu)
        return false;
    // A command that is already registered keeps the target it was given then, and `target` goes
    // unused.
    if (!router.action(Command::resetTaskDescriptions)) {
        MenuCommand spec(Command::resetTaskDescriptions,
            localized("menuResetRecentDescriptions", "Menu item to reset recent descriptions"));
        spec.target = target;
        router.addCommand(spec);
    }
    // Traced on the File menu of build(), which has five entries: the separator at 2 comes between
    // Close Window and Save and moves Import to 5, so 6 is the end of the list for the command and
    // 7 the end after it. Inserting in another order would shift these positions.
    model.insert(menu, 2, MenuEntry::separator());
    model.insert(menu, 6, MenuEntry::command(Command::resetTaskDescriptions));
    model.insert(menu, 7, MenuEntry::separator());
    return true;
}

std::vector<QAction*> submenuItems(const ActionRouter& router, const MenuBarModel& model, int tag)
{
    std::vector<QAction*> items;
    const MenuEntry* submenu = findSubmenu(model.menus(), tag);
    if (!submenu)
        return items;
    // Looks at direct children only: separators and nested submenus are left out, and so is an
    // entry the router has no action for. The result can therefore be shorter than the menu, and
    // an index into it is not a menu position.
    for (const MenuEntry& e : submenu->children) {
        if (e.kind != MenuEntry::Kind::Command)
            continue;
        if (QAction* action = router.action(e.selector, e.tag))
            items.push_back(action);
    }
    return items;
}

} // namespace MainMenu
