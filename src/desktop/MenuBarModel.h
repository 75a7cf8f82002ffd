#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class ActionRouter;
class QMenu;
class QMenuBar;
class QWidget;

// One entry of a menu: a command (by selector and tag, its QAction owned by the router), a
// separator, or a submenu.
struct MenuEntry {
    enum class Kind { Command, Separator, Submenu };

    static MenuEntry command(const QString& selector, int tag = 0);
    static MenuEntry separator();
    static MenuEntry submenu(const QString& title, std::vector<MenuEntry> children);

    Kind kind = Kind::Separator;
    QString selector;
    int tag = 0;
    QString title;
    std::vector<MenuEntry> children;
};

// The menu bar of the program, described once and built into every window's own QMenuBar (there
// is no global menu bar on Linux). Every bar shows the same QActions, so a command's state is
// the same in every window; a change of the description (an insertion at start-up) rebuilds
// every bar that exists.
class MenuBarModel : public QObject {
    Q_OBJECT
public:
    explicit MenuBarModel(ActionRouter& router, QObject* parent = nullptr);

    // The top-level menus (submenu entries).
    const std::vector<MenuEntry>& menus() const { return m_menus; }
    void setMenus(std::vector<MenuEntry> menus);
    int topLevelCount() const { return static_cast<int>(m_menus.size()); }
    // The entries of top-level menu `menu`; empty when there is no such menu.
    const std::vector<MenuEntry>& items(int menu) const;
    // Inserts into top-level menu `menu` at `position` (0-based, clamped to the end). False
    // when there is no such menu.
    bool insert(int menu, int position, MenuEntry entry);

    // A menu bar for `window` (owned by it), kept in step with the description. Commands not
    // registered with the router stop the program: a menu that names them is broken.
    QMenuBar* makeMenuBar(QWidget* window);
    // The menu bars alive now.
    QList<QMenuBar*> menuBars() const;

private:
    void fill(QMenuBar* bar);
    void fill(QMenu* menu, const std::vector<MenuEntry>& entries);
    void rebuild();

    ActionRouter& m_router;
    std::vector<MenuEntry> m_menus;
    QList<QPointer<QMenuBar>> m_bars;
};
