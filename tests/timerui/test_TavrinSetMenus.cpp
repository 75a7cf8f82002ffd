/*
 * Checks the entries of the duration, rest and sound choices, as menus and as combo boxes. Each
 * test builds its widgets and compares texts, order or attached data by index, so the separators
 * count towards the expected positions. An entry added before filling shows that the old content
 * is replaced.
 */
#include "timerui/TimerMenus.h"

#include "platform/Localization.h"
#include "timer/Sound.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

TEST(TimerMenus, DurationPopupHasTheSessionLengths)
{
    QComboBox popup;
    popup.addItem(QStringLiteral("old"));
    fillDurationPopup(&popup);
    ASSERT_EQ(popup.count(), 23);
    EXPECT_EQ(popup.itemText(0), QStringLiteral("1 min"));
    EXPECT_EQ(popup.itemText(13), QStringLiteral("50 min"));
    EXPECT_EQ(popup.itemText(22), QStringLiteral("180 min"));
    EXPECT_FALSE(popup.itemData(0).isValid());
}

TEST(TimerMenus, RestFrequencyMenuReadsOneToEightThenNoRest)
{
    // The last entry's text is compared in English, so the language is set before the menu is
    // filled.
    Localization::setLanguage(QStringLiteral("en"));
    QMenu menu;
    menu.addAction(QStringLiteral("old"));
    fillRestFrequencyMenu(&menu);
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 10);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(actions[i]->text(), QString::number(i + 1));
        EXPECT_EQ(actions[i]->data().toInt(), i + 1);
    }
    EXPECT_TRUE(actions[8]->isSeparator());
    EXPECT_EQ(actions[9]->text(), QStringLiteral("No Rest"));
    EXPECT_EQ(actions[9]->data().toInt(), 0);
    // toInt() also gives 0 for an invalid QVariant, so this tells a stored 0 from missing data.
    EXPECT_TRUE(actions[9]->data().isValid());
    Localization::setLanguage(QString());
}

TEST(TimerMenus, SoundMenuListsTheSoundsThenNoSound)
{
    Localization::setLanguage(QStringLiteral("en"));
    // The caller owns the returned menu.
    std::unique_ptr<QMenu> menu(makeSoundMenu());
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 24);
    for (int i = 0; i < soundCount; ++i) {
        EXPECT_EQ(actions[i]->text(), rawValue(allSounds()[i]));
        EXPECT_EQ(actions[i]->data().toString(), rawValue(allSounds()[i]));
    }
    EXPECT_EQ(actions[20]->text(), QStringLiteral("Uh oh"));
    EXPECT_TRUE(actions[22]->isSeparator());
    EXPECT_EQ(actions[23]->text(), QStringLiteral("No Sound"));
    EXPECT_FALSE(actions[23]->data().isValid());
    Localization::setLanguage(QString());
}

TEST(TimerMenus, ComboBoxFormsMatchTheMenus)
{
    QComboBox rest;
    fillRestFrequencyPopup(&rest);
    // A combo box counts its separator as an item: 8 + 1 + 1 = 10, which puts the zero entry at
    // index 9.
    EXPECT_EQ(rest.count(), 10);
    EXPECT_EQ(rest.itemData(9).toInt(), 0);
    QComboBox sounds;
    fillSoundPopup(&sounds);
    EXPECT_EQ(sounds.count(), 24);
    EXPECT_FALSE(sounds.itemData(23).isValid());
}
