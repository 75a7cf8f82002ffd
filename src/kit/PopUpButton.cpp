/*
 * Fills a combo box with plain titles or menu items and routes the user's choice to the item's own
 * action or the pop-up's. Each menu item is held in its row's data, and its signals carry later
 * changes back to that row. Changing the selection in code sends nothing; choose() does send, by
 * emitting the signal a user's choice emits.
 */
#include "kit/PopUpButton.h"

#include "kit/MenuItem.h"

#include <QMetaObject>

PopUpButton::PopUpButton(QWidget* parent)
    : QComboBox(parent)
{
    // `activated` comes for every choice by the user, also of the current item.
    connect(this, &QComboBox::activated, this, [this](int index) {
        MenuItem* item = menuItem(index);
        if (item && !item->action().isEmpty())
            item->trigger();
        else
            sendAction();
    });
}

PopUpButton::~PopUpButton()
{
    // The items die with the widget part, after the combo box's model is gone.
    for (MenuItem* item : findChildren<MenuItem*>(Qt::FindDirectChildrenOnly))
        disconnect(item, nullptr, this, nullptr);
}

void PopUpButton::choose(int index)
{
    if (index < 0 || index >= count())
        return;
    // Selected before the signal, so that an action asking for selectedTag() gets the new choice.
    setCurrentIndex(index);
    emit activated(index);
}

void PopUpButton::addMenuItem(MenuItem* item)
{
    item->setParent(this);
    addItem(item->icon(), item->text());
    // Stored as a QObject pointer because the destroyed handler receives only that and must find
    // the row by an equal value.
    setItemData(count() - 1, QVariant::fromValue<QObject*>(item), MenuItemRole);
    setItemData(count() - 1, item->tag(), TagRole);
    // The entry forgets an item that goes away and follows a renamed or retagged one.
    connect(item, &QObject::destroyed, this, [this](QObject* gone) {
        const int index = findData(QVariant::fromValue(gone), MenuItemRole);
        if (index >= 0)
            setItemData(index, QVariant(), MenuItemRole);
    });
    connect(item, &QAction::changed, this, [this, item] {
        const int index = findData(QVariant::fromValue<QObject*>(item), MenuItemRole);
        if (index >= 0) {
            setItemText(index, item->text());
            setItemData(index, item->tag(), TagRole);
        }
    });
}

void PopUpButton::addSeparator()
{
    insertSeparator(count());
}

void PopUpButton::removeAllItems()
{
    clear();
    for (MenuItem* item : findChildren<MenuItem*>(Qt::FindDirectChildrenOnly)) {
        disconnect(item, nullptr, this, nullptr);
        delete item;
    }
}

void PopUpButton::showPopup()
{
    if (m_menuWillOpen) {
        // Runs a copy, so a handler that calls setMenuWillOpen() does not destroy the closure
        // being executed.
        const auto handler = m_menuWillOpen;
        handler(*this);
    }
    QComboBox::showPopup();
}

void PopUpButton::addItemWithTitle(const QString& title, int tag)
{
    addItem(title);
    setItemTag(count() - 1, tag);
}

MenuItem* PopUpButton::menuItem(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    // Null as well for a plain title, a separator or a row whose item has been destroyed.
    return qobject_cast<MenuItem*>(itemData(index, MenuItemRole).value<QObject*>());
}

int PopUpButton::itemTag(int index) const
{
    return itemData(index, TagRole).toInt();
}

void PopUpButton::setItemTag(int index, int tag)
{
    // Setting the item's tag makes it emit changed, and the connection from addMenuItem() then
    // copies the tag into the row.
    if (MenuItem* item = menuItem(index))
        item->setTag(tag);
    else
        setItemData(index, tag, TagRole);
}

int PopUpButton::selectedTag() const
{
    return currentIndex() < 0 ? -1 : itemTag(currentIndex());
}

bool PopUpButton::selectItemWithTag(int tag)
{
    for (int i = 0; i < count(); ++i) {
        // The first match wins: with tags 3, 5 and 5, asking for 5 selects index 1.
        if (itemTag(i) == tag) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}
