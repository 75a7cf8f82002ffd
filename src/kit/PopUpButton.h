#pragma once

#include "kit/Actionable.h"
#include "kit/SelectionTagProvider.h"

#include <QComboBox>
#include <QPointer>

#include <functional>

class MenuItem;

// A pop-up button that can call a closure when the user chooses an item, even the item that
// was already selected. Its items may be MenuItems: choosing one that has its own action sends
// that instead of the pop-up's. Each item has an integer tag: a MenuItem's own tag, else the
// item's data under TagRole (the role ComboBoxTagProvider reads), 0 when unset.
class PopUpButton : public QComboBox, public Actionable, public SelectionTagProvider {
    Q_OBJECT

public:
    static constexpr int TagRole = Qt::UserRole;
    static constexpr int MenuItemRole = Qt::UserRole + 0x7461; // clear of callers' roles

    explicit PopUpButton(QWidget* parent = nullptr);
    ~PopUpButton() override;

    Q_INVOKABLE void handleAction(QObject* sender) override { Actionable::handleAction(sender); }

    // Appends an entry for `item` titled by its text; the pop-up takes ownership.
    void addMenuItem(MenuItem* item);
    // Appends a separator line.
    void addSeparator();
    // Removes every entry and deletes the menu items the pop-up owns.
    void removeAllItems();
    // Called right before the list opens, so its entries can be brought up to date.
    void setMenuWillOpen(std::function<void(PopUpButton&)> handler)
    {
        m_menuWillOpen = std::move(handler);
    }
    void showPopup() override;
    void addItemWithTitle(const QString& title, int tag = 0);
    MenuItem* menuItem(int index) const;
    MenuItem* selectedMenuItem() const { return menuItem(currentIndex()); }

    int itemTag(int index) const;
    void setItemTag(int index, int tag);
    // The tag of the selected item, -1 when nothing is selected.
    int selectedTag() const override;
    // Selects the first item with the tag without sending any action; false when none has it.
    bool selectItemWithTag(int tag) override;

    // What choosing the item at `index` does: select it, then send the item's or our action.
    void choose(int index);

private:
    std::function<void(PopUpButton&)> m_menuWillOpen;
};
