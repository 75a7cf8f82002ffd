/*
 * Runs four kinds of controls that hand user choices to closures or to a named method on a target:
 * menu items, a pop-up list, segmented buttons and a stack of switches. Menu items and the pop-up
 * store a closure by becoming their own target with the action name "handleAction", so setting or
 * clearing a closure also changes the target and action. Tests count calls in captured locals or
 * in a spy object and compare them after programmatic choices, clicks and key presses. Selecting
 * by tag is expected to be silent, while choosing or clicking sends the action.
 */
#include "kit/ActionTagHolder.h"
#include "kit/ComboBoxTagProvider.h"
#include "kit/MenuItem.h"
#include "kit/PopUpButton.h"
#include "kit/SegmentedControl.h"
#include "kit/SwitchStackView.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

// A target for the target–action path.
class ActionSpy : public QObject {
    Q_OBJECT
public:
    int calls = 0;
    QObject* lastSender = nullptr;
    // Targets are called by method name, here "record", so the method has to be invokable through
    // Qt's meta-object system. That in turn needs Q_OBJECT and the moc include at the end.
    Q_INVOKABLE void record(QObject* sender)
    {
        ++calls;
        lastSender = sender;
    }
};

// MARK: MenuItem

TEST(MenuItem, CompleteInitialiserWithAHandlerConnectsTheItemToItself)
{
    int calls = 0;
    Actionable* seen = nullptr;
    MenuItem item(QStringLiteral("Comma"), QStringLiteral(","), QVariant(QStringLiteral(",")),
        [&](Actionable& sender) {
            ++calls;
            seen = &sender;
        });
    EXPECT_EQ(item.text(), QStringLiteral("Comma"));
    EXPECT_EQ(item.keyEquivalent(), QStringLiteral(","));
    // The one-character key equivalent gains Ctrl, so "," becomes Ctrl+Comma.
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item.representedObject().toString(), QStringLiteral(","));
    EXPECT_EQ(item.target(), &item);
    EXPECT_EQ(item.action(), QByteArray("handleAction"));

    item.trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, static_cast<Actionable*>(&item));
    // The closure receives the general Actionable, so a caller that wants the item's own data
    // casts back. The reference form of dynamic_cast throws if the sender is of another type.
    EXPECT_EQ(dynamic_cast<MenuItem&>(*seen).representedObject().toString(), QStringLiteral(","));
}

TEST(MenuItem, NoHandlerMeansNoTargetAndNoAction)
{
    MenuItem item(QStringLiteral("Tab"), QString(), QVariant(42));
    EXPECT_EQ(item.target(), nullptr);
    EXPECT_TRUE(item.action().isEmpty());
    EXPECT_FALSE(item.actionHandler());
    EXPECT_EQ(item.representedObject().toInt(), 42);
    // An empty key equivalent has to give an empty shortcut, not a bare Ctrl.
    EXPECT_TRUE(item.shortcut().isEmpty());
    item.trigger(); // sends nothing, and does not fail

    MenuItem plain;
    EXPECT_EQ(plain.target(), nullptr);
    EXPECT_TRUE(plain.action().isEmpty());
    EXPECT_FALSE(plain.actionHandler());
    EXPECT_EQ(plain.tag(), 0);
}

TEST(MenuItem, ClearingTheHandlerAlsoDropsAnEarlierTargetAndAction)
{
    ActionSpy spy;
    // This constructor takes an action name and then the key equivalent, with no closure. The
    // capital "E" adds Shift to the shortcut, giving Ctrl+Shift+E.
    MenuItem item(QStringLiteral("Export"), QByteArray("record"), QStringLiteral("E"));
    EXPECT_EQ(item.shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    item.trigger(); // an action without a target goes nowhere
    EXPECT_EQ(spy.calls, 0);
    item.setTarget(&spy);
    item.trigger();
    EXPECT_EQ(spy.calls, 1);
    EXPECT_EQ(spy.lastSender, &item);

    int handled = 0;
    // Setting a closure redirects the item to itself, which is why the spy's count stays at 1 from
    // here on.
    item.setActionHandler([&](Actionable&) { ++handled; });
    item.trigger();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(spy.calls, 1);

    // An empty closure clears target and action together. The spy set earlier does not come back,
    // so the last trigger reaches nobody.
    item.setActionHandler({});
    EXPECT_EQ(item.target(), nullptr);
    EXPECT_TRUE(item.action().isEmpty());
    item.trigger();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(spy.calls, 1);
}

TEST(MenuItem, HandleActionIgnoresTheSenderAndDoesNothingWithoutAHandler)
{
    MenuItem item;
    item.handleAction(nullptr);
    MenuItem other;
    Actionable* seen = nullptr;
    item.setActionHandler([&](Actionable& sender) { seen = &sender; });
    // Passing another item as sender makes the difference visible: the closure must still be given
    // the item that owns it.
    item.handleAction(&other);
    EXPECT_EQ(seen, static_cast<Actionable*>(&item));
}

TEST(MenuItem, AHandlerMayReplaceItselfWhileRunning)
{
    MenuItem item;
    int first = 0;
    int second = 0;
    // The assignment inside replaces the very closure that is running, so the item must keep the
    // running one alive until it returns. The first trigger raises first and installs the
    // replacement; the second raises second alone, leaving 1 and 1.
    item.setActionHandler([&](Actionable& sender) {
        ++first;
        sender.setActionHandler([&](Actionable&) { ++second; });
    });
    item.trigger();
    item.trigger();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(MenuItem, TagIsTheOneEveryActionTagHolderReads)
{
    MenuItem item(QStringLiteral("Tab"), QString(), QVariant(QStringLiteral("\t")));
    item.setTag(4);
    TagHolder& holder = item;
    EXPECT_EQ(holder.tag(), 4);
    // The adapter wraps the item as an ordinary action. It must read the 4 set on the item and
    // write the 6 back to the same place, without disturbing the represented object.
    ActionTagHolder plain(&item);
    EXPECT_EQ(plain.tag(), 4);
    plain.setTag(6);
    EXPECT_EQ(item.tag(), 6);
    EXPECT_EQ(item.representedObject().toString(), QStringLiteral("\t"));
}

TEST(MenuItem, AnItemInAMenuIsChosenThroughTheMenu)
{
    QMenu menu;
    int calls = 0;
    // The menu is passed as parent, so it deletes the item.
    auto* item = new MenuItem(
        QStringLiteral("Semicolon"), QString(), {}, [&](Actionable&) { ++calls; }, &menu);
    menu.addAction(item);
    item->activate(QAction::Trigger);
    EXPECT_EQ(calls, 1);
}

// MARK: PopUpButton

namespace {
// Index 0 carries tag 1 and index 1 carries tag 2. Tests that add entries count on the next free
// index being 2.
struct PopUpFixture : ::testing::Test {
    PopUpFixture()
    {
        popUp.addItemWithTitle(QStringLiteral("Comma"), 1);
        popUp.addItemWithTitle(QStringLiteral("Tab"), 2);
    }
    PopUpButton popUp;
};
} // namespace

TEST_F(PopUpFixture, ChoosingTheSameItemAgainStillCallsTheHandler)
{
    int calls = 0;
    popUp.setActionHandler([&](Actionable& sender) {
        ++calls;
        EXPECT_EQ(&dynamic_cast<PopUpButton&>(sender), &popUp);
    });
    EXPECT_EQ(popUp.target(), &popUp);
    EXPECT_EQ(popUp.action(), QByteArray("handleAction"));
    popUp.choose(1);
    // The second choice leaves the current index at 1, so a closure driven by index changes would
    // run once. The expected 2 requires the action to follow the choice itself.
    popUp.choose(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(popUp.selectedTag(), 2);
}

TEST_F(PopUpFixture, TheUsersChoiceByKeyboardCallsTheHandler)
{
    int calls = 0;
    popUp.setActionHandler([&](Actionable&) { ++calls; });
    popUp.show();
    // Key events need a window that is really on screen, so the test stops here if it does not
    // appear.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popUp));
    popUp.setFocus();
    QTest::keyClick(&popUp, Qt::Key_Down);
    EXPECT_EQ(popUp.currentIndex(), 1);
    EXPECT_EQ(calls, 1);
}

TEST_F(PopUpFixture, ClearedHandlerSendsNothing)
{
    ActionSpy spy;
    popUp.setTarget(&spy);
    popUp.setAction("record");
    popUp.choose(0);
    EXPECT_EQ(spy.calls, 1);
    popUp.setActionHandler([](Actionable&) {});
    // A null closure counts as an empty one. The closure set just before has already displaced the
    // spy, so clearing leaves no target at all.
    popUp.setActionHandler(nullptr);
    EXPECT_EQ(popUp.target(), nullptr);
    EXPECT_TRUE(popUp.action().isEmpty());
    popUp.choose(1);
    EXPECT_EQ(spy.calls, 1);
}

TEST_F(PopUpFixture, TagsSelectWithoutSendingAnAction)
{
    int calls = 0;
    popUp.setActionHandler([&](Actionable&) { ++calls; });
    EXPECT_TRUE(popUp.selectItemWithTag(2));
    EXPECT_EQ(popUp.currentIndex(), 1);
    // An unknown tag returns false and keeps the current selection; it does not deselect.
    EXPECT_FALSE(popUp.selectItemWithTag(9));
    EXPECT_EQ(popUp.currentIndex(), 1);
    EXPECT_EQ(calls, 0);
    popUp.clear();
    // With no entries left the answer is -1, which differs from 0, the tag of an item that was
    // given none.
    EXPECT_EQ(popUp.selectedTag(), -1);
}

TEST_F(PopUpFixture, AnswersAsASelectionTagProviderLikeAPlainComboBox)
{
    auto* item = new MenuItem(QStringLiteral("Semicolon"), QString());
    item->setTag(3);
    popUp.addMenuItem(item);
    SelectionTagProvider& provider = popUp;
    ComboBoxTagProvider plain(&popUp);
    EXPECT_TRUE(plain.selectItemWithTag(3));
    EXPECT_EQ(provider.selectedTag(), 3);
    // The tag changes after the item joined the list, and the combo box adapter must see 8 at
    // once. A copy taken in addMenuItem and not refreshed would still answer 3.
    item->setTag(8);
    EXPECT_EQ(plain.selectedTag(), 8);
    EXPECT_TRUE(provider.selectItemWithTag(1));
    EXPECT_EQ(plain.selectedTag(), 1);
}

TEST_F(PopUpFixture, AMenuItemWithItsOwnHandlerIsSentInsteadOfThePopUps)
{
    int popUpCalls = 0;
    QVariant chosen;
    popUp.setActionHandler([&](Actionable&) { ++popUpCalls; });
    auto* item = new MenuItem(QStringLiteral("Semicolon"), QString(), QVariant(QStringLiteral(";")),
        [&](Actionable& sender) { chosen = dynamic_cast<MenuItem&>(sender).representedObject(); });
    item->setTag(3);
    popUp.addMenuItem(item);
    auto* plainItem
        = new MenuItem(QStringLiteral("Space"), QString(), QVariant(QStringLiteral(" ")));
    popUp.addMenuItem(plainItem);
    // Adding an item hands it to the pop-up, which becomes its parent and so deletes it.
    EXPECT_EQ(item->parent(), &popUp);
    EXPECT_EQ(popUp.menuItem(2), item);
    EXPECT_EQ(popUp.itemTag(2), 3);

    popUp.choose(2);
    EXPECT_EQ(chosen.toString(), QStringLiteral(";"));
    EXPECT_EQ(popUpCalls, 0);
    popUp.choose(3); // no action of its own: the pop-up's
    EXPECT_EQ(popUpCalls, 1);
    EXPECT_EQ(popUp.selectedMenuItem(), plainItem);

    item->setText(QStringLiteral("Semi"));
    EXPECT_EQ(popUp.itemText(2), QStringLiteral("Semi"));
    // Deleting an item from outside must leave no dangling pointer behind. Row 2 stays in the list
    // without an item, so the later item keeps index 3.
    delete item;
    EXPECT_EQ(popUp.menuItem(2), nullptr);
    EXPECT_EQ(popUp.menuItem(3), plainItem);
}

TEST_F(PopUpFixture, TheListIsBroughtUpToDateBeforeItOpensAndCanBeEmptied)
{
    // The guarded pointer turns null when the item is deleted, which lets the last check observe
    // ownership.
    QPointer<MenuItem> item = new MenuItem(QStringLiteral("Old"), QString());
    // A separator takes up a row: two fixture entries, the separator and the item make 4, and the
    // item sits at index 3.
    popUp.addSeparator();
    popUp.addMenuItem(item);
    EXPECT_EQ(popUp.count(), 4);
    int opened = 0;
    popUp.setMenuWillOpen([&](PopUpButton& sender) {
        ++opened;
        EXPECT_EQ(&sender, &popUp);
        // The text is changed at the last moment, inside the callback, and must be in the list by
        // the time showPopup returns.
        item->setText(QStringLiteral("New"));
    });
    popUp.showPopup();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(popUp.itemText(3), QStringLiteral("New"));
    popUp.hidePopup();
    popUp.removeAllItems();
    EXPECT_EQ(popUp.count(), 0);
    EXPECT_FALSE(item) << "the items it owned go with the entries";
}

// MARK: SegmentedControl

TEST(SegmentedControl, AClickSelectsItsSegmentAndActsUnlessTheSegmentIsDisabled)
{
    SegmentedControl control(2);
    QMenu back;
    control.setSegmentMenu(0, &back);
    EXPECT_EQ(control.segmentMenu(0), &back);
    EXPECT_EQ(control.segmentMenu(1), nullptr);
    EXPECT_EQ(control.button(0)->popupMode(), QToolButton::MenuButtonPopup);
    std::vector<int> acted;
    // The closure reads the selection from the sender, so the selection has to be updated before
    // the action is sent.
    control.setActionHandler(
        [&acted](SegmentedControl& sender) { acted.push_back(sender.selectedSegment()); });
    EXPECT_EQ(control.selectedSegment(), -1);
    QTest::mouseClick(control.button(1), Qt::LeftButton, {}, QPoint(4, 4));
    control.performClick(0);
    control.setSegmentEnabled(1, false);
    EXPECT_FALSE(control.isSegmentEnabled(1));
    EXPECT_TRUE(control.isSegmentEnabled(0));
    // Segment 1 is disabled by now, so this click adds nothing and the record stays at 1, 0.
    control.performClick(1);
    EXPECT_EQ(acted, (std::vector<int> { 1, 0 }));
    // A disabled control leaves its segments' own state alone.
    control.setEnabled(false);
    // A child widget's isEnabled() turns false along with its parent, so that value alone could
    // not answer this question.
    EXPECT_TRUE(control.isSegmentEnabled(0));
    control.setSegmentToolTip(0, QStringLiteral("Previous day"));
    EXPECT_EQ(control.button(0)->accessibleName(), QStringLiteral("Previous day"));
}

// MARK: SwitchStackView

namespace {
// Tag 2 occurs twice so that the first match can be told from a later one. The label at position 0
// shifts the buttons by one, so a view's position is not its button index.
struct SwitchFixture : ::testing::Test {
    SwitchFixture()
    {
        for (int tag : { 1, 2, 2 }) {
            auto* button = new QPushButton(QString::number(tag));
            SwitchStackView::setTag(button, tag);
            stack.addArrangedSubview(button);
            added.append(button);
        }
        stack.insertArrangedSubview(new QLabel(QStringLiteral("Range")), 0);
        stack.setAction([this](SwitchStackView& sender) {
            ++actions;
            EXPECT_EQ(&sender, &stack);
        });
    }
    // Reads the button itself, not the stack's idea of the selection. A plain QPushButton is not
    // checkable, so adding it to the stack has to make it so.
    bool on(int i) const { return added[i]->isChecked(); }
    SwitchStackView stack;
    QList<QAbstractButton*> added;
    int actions = 0;
};
} // namespace

TEST_F(SwitchFixture, ButtonsSkipOtherViews)
{
    EXPECT_EQ(stack.buttons(), added);
    EXPECT_EQ(stack.selectedTag(), -1);
    EXPECT_EQ(stack.selectedItem(), nullptr);
}

TEST_F(SwitchFixture, SelectItemWithTagTurnsTheFirstMatchOnAndTheOthersOff)
{
    // Two buttons are set on directly to give the selection something to tidy up: tag 2 must leave
    // just the middle one on.
    added[0]->setChecked(true);
    added[2]->setChecked(true);
    EXPECT_TRUE(stack.selectItemWithTag(2));
    EXPECT_FALSE(on(0));
    EXPECT_TRUE(on(1));
    EXPECT_FALSE(on(2));
    EXPECT_EQ(stack.selectedItem(), added[1]);
    EXPECT_EQ(stack.selectedTag(), 2);

    EXPECT_FALSE(stack.selectItemWithTag(9));
    EXPECT_TRUE(on(1));
    EXPECT_FALSE(on(0));
    EXPECT_EQ(stack.selectedItem(), added[1]);
    EXPECT_EQ(actions, 0);
}

TEST_F(SwitchFixture, ClickingAnotherButtonSwitchesAndCallsTheActionOnce)
{
    stack.selectItemWithTag(1);
    stack.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&stack));
    QTest::mouseClick(added[2], Qt::LeftButton);
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(on(0));
    EXPECT_FALSE(on(1));
    EXPECT_TRUE(on(2));
    // Both later buttons have tag 2, so the tag cannot show which one was clicked; the item can.
    EXPECT_EQ(stack.selectedItem(), added[2]);
    EXPECT_EQ(stack.selectedTag(), 2);
}

TEST_F(SwitchFixture, ClickingTheButtonThatIsOnLeavesItOnAndCallsNothing)
{
    stack.selectItemWithTag(1);
    // Clicking a checkable button that is on would normally turn it off. The stack has to keep it
    // on and treat the click as no change.
    added[0]->click();
    EXPECT_TRUE(on(0));
    EXPECT_EQ(stack.selectedItem(), added[0]);
    EXPECT_EQ(actions, 0);
}

TEST_F(SwitchFixture, ExclusiveButtonsAreMadeIndependent)
{
    // Radio buttons are auto-exclusive by default, which would swallow the click on the
    // button that is on.
    auto* radio = new QRadioButton(QStringLiteral("r"));
    SwitchStackView::setTag(radio, 7);
    stack.addArrangedSubview(radio);
    EXPECT_FALSE(radio->autoExclusive());
    radio->click();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(stack.selectedTag(), 7);
    EXPECT_FALSE(on(0));
    radio->click();
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(actions, 1);
}

TEST_F(SwitchFixture, ARemovedSelectedButtonLeavesNoSelection)
{
    stack.selectItemWithTag(1);
    delete added[0];
    // The deleted button's pointer is taken out before the lists are compared, since the stack
    // must have dropped it too.
    added.removeFirst();
    EXPECT_EQ(stack.selectedTag(), -1);
    EXPECT_EQ(stack.buttons(), added);
}

TEST_F(SwitchFixture, AnswersAsASelectionTagProvider)
{
    SelectionTagProvider& provider = stack;
    EXPECT_EQ(provider.selectedTag(), -1);
    EXPECT_TRUE(provider.selectItemWithTag(1));
    EXPECT_EQ(provider.selectedTag(), 1);
    EXPECT_FALSE(provider.selectItemWithTag(9));
    EXPECT_EQ(provider.selectedTag(), 1);
}

TEST(SwitchStackView, WithoutAnActionASwitchStillSwitches)
{
    SwitchStackView stack(Qt::Vertical);
    auto* a = new QPushButton;
    auto* b = new QPushButton;
    SwitchStackView::setTag(b, 5);
    stack.addArrangedSubview(a);
    stack.addArrangedSubview(b);
    EXPECT_EQ(SwitchStackView::tag(a), 0);
    // With no closure set, the click must still move the selection and must not call an empty one.
    b->click();
    EXPECT_EQ(stack.selectedTag(), 5);
}

#include "test_ClosureControls.moc"
