#pragma once

#include "desktop/CommandHandlers.h"
#include "platform/Binder.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QAction;
class QMenu;
class TotalAndSearchBar;

// The task filter, the search text and the total of a task list. The filter is chosen from
// three menus that always show the same choice: the search field's menu, the filter pop-up
// of the main window's toolbar and the main menu's submenu tagged 101; the search text is
// typed into the search field. Both are stored in the user defaults ("filterTag",
// "filterString") and applied by the manager, whose searchPerformed event the list answers
// with updateSearchField(), updateFilterMenus() and a new total.
class TaskFilterMenus : public QObject, public CommandHandlers {
    Q_OBJECT

public:
    // The selectors answered here: "filterMenuAction:" and "focusFilter:".
    static QStringList commands();

    // `bar` holds the search field and the total; it must outlive this object's use.
    explicit TaskFilterMenus(TotalAndSearchBar& bar, QObject* parent = nullptr);
    ~TaskFilterMenus() override;

    // Registers the commands in `handlers`, forwarding to this object.
    void installIn(CommandHandlers& handlers);

    TotalAndSearchBar* bar() const { return m_bar; }
    QMenu* searchMenu() const { return m_searchMenu; }
    bool searchFieldMenuInited() const { return m_searchFieldMenuInited; }

    // "filterMenuAction:": `sender` is a filter item (a QAction whose data is its tag, or a
    // pop-up button whose selected item carries it). A tag other than 1, 2 or 3 is the fatal
    // stop "wrong tag in filter menu item".
    void selectFilter(QObject* sender);
    // The search field's action: stores its text and applies it.
    void filterAction();
    // "focusFilter:"
    void focusFilter();

    // The stored search text, the placeholder and the search button's filter state.
    void updateSearchField();
    // The check mark on the chosen filter in every filter menu there is.
    void updateFilterMenus();

    // The total worked time of the listed tasks, in seconds.
    static double computeTotalWorkedTime();
    // get: computeTotalWorkedTime(); set and update show a value in the total.
    const RequiredBinder<double>& totalWorkedTimeBinder();
    void updateTotalWorkedTime();
    void setTotalVisible(bool show);

    // The filter pop-up of the main window's toolbar, when the application has one: a
    // button with a menu, or a pop-up button of filter items. Null otherwise.
    static QWidget* toolbarFilterPopUp();
    // The items of the main menu's filter submenu; empty without the application's menus.
    static std::vector<QAction*> mainMenuFilterItems();

private:
    void makeSearchMenu();

    QPointer<TotalAndSearchBar> m_bar;
    QPointer<QMenu> m_searchMenu;
    bool m_searchFieldMenuInited = false;
    std::optional<RequiredBinder<double>> m_totalWorkedTimeBinder;
};
