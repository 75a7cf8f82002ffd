/*
 * Checks that closures registered in groups run back in reverse order and that what they register
 * while running becomes the opposite step. Registration has to be enabled before anything is
 * recorded, so the tests switch it on first. Setters that register their own inverse let one
 * closure serve both undo and redo. Menu titles follow the current language, which is shared by
 * the whole process.
 */
#include "platform/Localization.h"
#include "platform/UndoManager.h"

#include <gtest/gtest.h>

#include <vector>

TEST(UndoManager, RegistrationStartsDisabledAndIsSwitchedExplicitly)
{
    UndoManager undo;
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    int calls = 0;
    undo.beginUndoGrouping();
    undo.registerUndo([&] { ++calls; });
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canUndo()) << "ignored while disabled";
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    // Two disables against one enable leave one disable outstanding, so registration stays off.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled()) << "disabling nests";
}

TEST(UndoManager, NamedGroupsUndoInReverseAndRedo)
{
    Localization::setLanguage(QStringLiteral("en"));
    UndoManager undo;
    undo.enableUndoRegistration();
    std::vector<int> log;
    int value = 0;
    // A setter that registers its own inverse, as the object store does.
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        log.push_back(v);
        // The old value is copied because value moves on, while set is held by reference and must
        // still exist when the closure runs. Calling set again from undo registers the way back.
        undo.registerUndo([&set, old] { set(old); });
    };
    undo.beginUndoGrouping();
    undo.setActionName(QStringLiteral("Delete Task"));
    set(1);
    set(2);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Undo Delete Task"));
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo"));

    log.clear();
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log, (std::vector<int> { 1, 0 })) << "reverse order";
    EXPECT_FALSE(undo.canUndo());
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoMenuItemTitle(), QStringLiteral("Redo Delete Task"));

    // Undo ran set(1) and set(0), which registered 2 and then 1 as old values. Redo runs these in
    // reverse, 1 and then 2, and so ends at 2.
    undo.redo();
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(value, 0);

    // A new change drops what could be redone.
    undo.beginUndoGrouping();
    set(5);
    undo.endUndoGrouping();
    EXPECT_FALSE(undo.canRedo());
    Localization::setLanguage(QStringLiteral("it"));
    // The last group was given no action name, so the title is the bare verb.
    EXPECT_EQ(undo.undoMenuItemTitle(), QStringLiteral("Annulla"));
    Localization::setLanguage(QString());
}

TEST(UndoManager, UndoAndRedoWorkWhileRegistrationIsOtherwiseDisabled)
{
    UndoManager undo;
    int value = 0;
    std::function<void(int)> set = [&](int v) {
        const int old = value;
        value = v;
        undo.registerUndo([&set, old] { set(old); });
    };
    undo.enableUndoRegistration();
    undo.beginUndoGrouping();
    set(3);
    undo.endUndoGrouping();
    undo.disableUndoRegistration();
    // Undo has to record the redo step even though registration is off at this point.
    undo.undo();
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(value, 3);
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
}

TEST(UndoManager, NestedGroupsMakeOneStepAndRemoveAllClears)
{
    UndoManager undo;
    undo.enableUndoRegistration();
    int calls = 0;
    undo.beginUndoGrouping();
    undo.setActionName(QStringLiteral("Outer"));
    undo.registerUndo([&] { ++calls; });
    undo.beginUndoGrouping();
    undo.registerUndo([&] { ++calls; });
    undo.endUndoGrouping();
    // Closing the inner group only lowers the level; the step is complete when the outer one
    // closes.
    EXPECT_EQ(undo.groupingLevel(), 1);
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Outer"));
    undo.undo();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(undo.canUndo());

    // Outside any group a registration is a step of its own; empty groups are no step.
    undo.registerUndo([&] { ++calls; });
    EXPECT_TRUE(undo.canUndo());
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, UndoClosesAnOpenTopLevelGroupFirst)
{
    UndoManager undo;
    undo.enableUndoRegistration();
    int calls = 0;
    undo.beginUndoGrouping();
    undo.registerUndo([&] { ++calls; });
    // No endUndoGrouping comes before this: undo closes the group itself, then runs it.
    undo.undo();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(undo.groupingLevel(), 0);
}
