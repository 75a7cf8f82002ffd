/*
 * Fills the given combo boxes and menus, or builds a new menu, with the choices for session
 * length, rest frequency and sound. The fill functions clear their target first, so a second call
 * replaces the items instead of doubling them.
 */
#include "timerui/TimerMenus.h"

#include "platform/Localization.h"
#include "timer/RestFrequency.h"
#include "timer/SessionDurations.h"
#include "timer/Sound.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

void fillDurationPopup(QComboBox* popup)
{
    popup->clear();
    for (int minutes : sessionDurationMinutes)
        popup->addItem(QString::number(minutes) + QStringLiteral(" min"));
}

void fillRestFrequencyMenu(QMenu* menu)
{
    menu->clear();
    // The separator comes first because the numbers are inserted before it: each lands just above
    // it, after the earlier ones, giving 1 to 8 in order.
    QAction* separator = menu->addSeparator();
    QAction* none = menu->addAction(localized("No Rest", "No Rest"));
    none->setData(rawValue(RestFrequency::None));
    for (int raw = 1; raw <= 8; ++raw) {
        // insertAction() takes no ownership; with the menu as parent, clear() deletes these
        // actions on the next fill.
        auto* item = new QAction(QString::number(raw), menu);
        item->setData(raw);
        menu->insertAction(separator, item);
    }
}

QMenu* makeSoundMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (Sound sound : allSounds())
        menu->addAction(rawValue(sound))->setData(rawValue(sound));
    menu->addSeparator();
    menu->addAction(localized("No Sound", "No Sound"));
    return menu;
}

void fillRestFrequencyPopup(QComboBox* popup)
{
    popup->clear();
    for (int raw = 1; raw <= 8; ++raw)
        popup->addItem(QString::number(raw), raw);
    // In a combo box the separator takes an index: the numbers have 0 to 7, the separator 8 and
    // "No Rest" 9.
    popup->insertSeparator(popup->count());
    popup->addItem(localized("No Rest", "No Rest"), rawValue(RestFrequency::None));
}

void fillSoundPopup(QComboBox* popup)
{
    popup->clear();
    for (Sound sound : allSounds())
        popup->addItem(rawValue(sound), rawValue(sound));
    popup->insertSeparator(popup->count());
    popup->addItem(localized("No Sound", "No Sound"));
}
