/*
 * Keeps a tree of menu entries as the single description and builds real Qt menus from it, one set
 * for each bar. setMenus() and insert() change the tree and then rebuild all living bars from
 * scratch, so menus are replaced rather than patched and pointers to the old ones go stale. The
 * actions come from the router and are shared between bars, while the menus belong to their bar.
 */
#include "desktop/MenuBarModel.h"

#include "desktop/ActionRouter.h"
#include "platform/Log.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>

MenuEntry MenuEntry::command(const QString& selector, int tag)
{
    MenuEntry e;
    e.kind = Kind::Command;
    e.selector = selector;
    e.tag = tag;
    return e;
}

MenuEntry MenuEntry::separator()
{
    return MenuEntry {};
}

MenuEntry MenuEntry::submenu(const QString& title, std::vector<MenuEntry> children)
{
    MenuEntry e;
    e.kind = Kind::Submenu;
    e.title = title;
    e.children = std::move(children);
    return e;
}

MenuBarModel::MenuBarModel(ActionRouter& router, QObject* parent)
    : QObject(parent)
    , m_router(router)
{
}

void MenuBarModel::setMenus(std::vector<MenuEntry> menus)
{
    m_menus = std::move(menus);
    rebuild();
}

// The static empty list gives an unknown index something valid to refer to. A reference from here
// should not be kept across setMenus() or insert(), which can move or replace the entries.
const std::vector<MenuEntry>& MenuBarModel::items(int menu) const
{
    static const std::vector<MenuEntry> none;
    if (menu < 0 || menu >= topLevelCount())
        return none;
    return m_menus[static_cast<size_t>(menu)].children;
}

// The index counts every entry of the description, including a top-level one that is not a submenu
// and so is not shown. Such an entry is refused here, as its children would never appear.
bool MenuBarModel::insert(int menu, int position, MenuEntry entry)
{
    if (menu < 0 || menu >= topLevelCount()
        || m_menus[static_cast<size_t>(menu)].kind != MenuEntry::Kind::Submenu)
        return false;
    auto& children = m_menus[static_cast<size_t>(menu)].children;
    // With three children, position 10 becomes 3 (append) and -1 becomes 0.
    const auto at = std::clamp<qsizetype>(position, 0, static_cast<qsizetype>(children.size()));
    children.insert(children.begin() + at, std::move(entry));
    rebuild();
    return true;
}

QMenuBar* MenuBarModel::makeMenuBar(QWidget* window)
{
    auto* bar = new QMenuBar(window);
    fill(bar);
    // Held through a QPointer: the window owns the bar and may delete it at any time, which turns
    // the entry null.
    m_bars.append(bar);
    return bar;
}

QList<QMenuBar*> MenuBarModel::menuBars() const
{
    QList<QMenuBar*> out;
    for (const QPointer<QMenuBar>& bar : m_bars) {
        if (bar)
            out.append(bar.data());
    }
    return out;
}

void MenuBarModel::fill(QMenuBar* bar)
{
    // The old menus are the bar's children: drop them with the actions that lead to them.
    const QList<QMenu*> old = bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    // Clearing takes the actions off the bar but does not delete the menus, hence the explicit
    // deletion after it. Without that, each rebuild would leave another set of hidden menus
    // behind.
    bar->clear();
    qDeleteAll(old);
    for (const MenuEntry& top : m_menus) {
        if (top.kind != MenuEntry::Kind::Submenu)
            continue;
        auto* menu = new QMenu(top.title, bar);
        fill(menu, top.children);
        bar->addMenu(menu);
        m_router.watchMenu(menu);
    }
}

void MenuBarModel::fill(QMenu* menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Submenu: {
            auto* sub = new QMenu(e.title, menu);
            // The recursion follows the nesting of the description, so submenus can be of any
            // depth.
            fill(sub, e.children);
            menu->addMenu(sub);
            m_router.watchMenu(sub);
            break;
        }
        case MenuEntry::Kind::Command: {
            QAction* action = m_router.action(e.selector, e.tag);
            // The same selector and tag are looked up for each bar, which is how the bars come to
            // share an action.
            if (!action)
                fatal(QStringLiteral("No command for menu item ") + e.selector);
            // Adding an existing action does not make the menu its owner, so deleting the menu in
            // a rebuild leaves the action alive for the other bars.
            menu->addAction(action);
            break;
        }
        }
    }
}

void MenuBarModel::rebuild()
{
    // Bars that went with their windows are dropped first, because fill() uses the pointer without
    // a check.
    m_bars.removeAll(nullptr);
    for (const QPointer<QMenuBar>& bar : m_bars)
        fill(bar.data());
}
