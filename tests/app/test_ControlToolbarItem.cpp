// A toolbar item whose view is a control: its command goes to its target or along the chain,
// its enabled state follows the handler's rule, and its menu form is made when it wakes.
#include "app/ControlToolbarItem.h"

#include "kit/PopUpButton.h"
#include "desktop/ActionRouter.h"
#include "desktop/CommandHandlers.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A responder that records what it performed and answers its rule when it has one.
class Handler : public QObject, public CommandHandlers {
public:
    explicit Handler(const QString& command, std::optional<bool> rule = std::nullopt)
    {
        on(
            command, [this](QObject* sender) { performed.push_back(sender); },
            rule ? Validate([rule](QAction*) { return rule; }) : Validate());
    }
    std::vector<QObject*> performed;
};

class ControlToolbarItemTest : public ::testing::Test {
protected:
    ControlToolbarItemTest() { CommandResponder::attach(&content, &chain); }
    ~ControlToolbarItemTest() override { CommandResponder::attach(&content, nullptr); }

    // An item with a button, whose chain starts at `content`.
    std::unique_ptr<ControlToolbarItem> item(const QString& command, QWidget* control = nullptr)
    {
        auto made = std::make_unique<ControlToolbarItem>(
            QStringLiteral("Item"), control ? control : new QToolButton);
        made->setLabel(QStringLiteral("Do It"));
        made->setAction(command);
        made->setRouter(&router, [this] { return &content; });
        return made;
    }

    ActionRouter router;
    QWidget content;
    Handler chain { QStringLiteral("chained:") };
};

TEST_F(ControlToolbarItemTest, IsEnabledByTheRuleOfWhoGetsItsCommand)
{
    struct Case {
        const char* label;
        QString command;
        std::optional<bool> targetRule; // none: no target
        bool enabled;
    };
    const Case cases[] = {
        { "NoCommand", QString(), std::nullopt, false },
        { "NobodyHandlesIt", QStringLiteral("unknown:"), std::nullopt, true },
        { "TheChainHasNoRule", QStringLiteral("chained:"), std::nullopt, true },
        { "TheTargetSaysNo", QStringLiteral("targeted:"), false, false },
        { "TheTargetSaysYes", QStringLiteral("targeted:"), true, true },
    };
    for (const Case& c : cases) {
        auto tested = item(c.command);
        std::unique_ptr<Handler> target;
        if (c.targetRule) {
            target = std::make_unique<Handler>(c.command, *c.targetRule);
            tested->setTarget(target.get());
        }
        EXPECT_EQ(tested->validate(), c.enabled) << c.label;
        EXPECT_EQ(tested->isEnabled(), c.enabled) << c.label;
        EXPECT_EQ(tested->view()->isEnabled(), c.enabled) << c.label;
    }
    // A rule along the chain decides as well.
    Handler ruled(QStringLiteral("ruled:"), false);
    CommandResponder::attach(&content, &ruled);
    EXPECT_FALSE(item(QStringLiteral("ruled:"))->validate());
}

TEST_F(ControlToolbarItemTest, TheControlSendsTheCommandToTheTargetElseAlongTheChain)
{
    auto chained = item(QStringLiteral("chained:"));
    QTest::mouseClick(qobject_cast<QToolButton*>(chained->view()), Qt::LeftButton);
    ASSERT_EQ(chain.performed.size(), 1u);
    EXPECT_EQ(chain.performed.front(), chained->view()) << "the control is the sender";

    Handler target(QStringLiteral("chained:"));
    chained->setTarget(&target);
    QTest::mouseClick(qobject_cast<QToolButton*>(chained->view()), Qt::LeftButton);
    EXPECT_EQ(target.performed.size(), 1u);
    EXPECT_EQ(chain.performed.size(), 1u);

    // A pop-up sends it when an item is chosen.
    auto* popUp = new PopUpButton;
    popUp->addItemWithTitle(QStringLiteral("One"), 1);
    popUp->addItemWithTitle(QStringLiteral("Two"), 2);
    auto chosen = item(QStringLiteral("chained:"), popUp);
    popUp->choose(1);
    ASSERT_EQ(chain.performed.size(), 2u);
    EXPECT_EQ(chain.performed.back(), popUp);
}

TEST_F(ControlToolbarItemTest, WakingMakesTheMenuFormUnlessOneAimsElsewhere)
{
    Handler target(QStringLiteral("chained:"));
    auto plain = item(QStringLiteral("chained:"));
    plain->setTarget(&target);
    plain->awakeFromNib();
    QAction* form = plain->menuFormRepresentation();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->text(), QStringLiteral("Do It"));
    EXPECT_TRUE(form->shortcut().isEmpty());
    EXPECT_EQ(form->menu(), nullptr);
    EXPECT_EQ(ControlToolbarItem::menuFormTarget(form), &target);
    form->trigger();
    EXPECT_EQ(target.performed.size(), 1u);

    // A control with a menu gives the menu form that menu as its submenu.
    auto* button = new QPushButton;
    QMenu menu;
    button->setMenu(&menu);
    auto withMenu = item(QStringLiteral("chained:"), button);
    withMenu->awakeFromNib();
    ASSERT_NE(withMenu->menuFormRepresentation(), nullptr);
    EXPECT_EQ(withMenu->menuFormRepresentation()->menu(), &menu);
    EXPECT_EQ(ControlToolbarItem::menuFormTarget(withMenu->menuFormRepresentation()), nullptr);

    // A menu form aimed at another object stays; one aimed at the item itself is made anew.
    auto kept = item(QStringLiteral("chained:"));
    auto* own = new QAction(QStringLiteral("Own"));
    ControlToolbarItem::setMenuFormTarget(own, &target);
    kept->setMenuFormRepresentation(own);
    kept->awakeFromNib();
    EXPECT_EQ(kept->menuFormRepresentation(), own);
    auto remade = item(QStringLiteral("chained:"));
    auto* self = new QAction(QStringLiteral("Self"));
    ControlToolbarItem::setMenuFormTarget(self, remade.get());
    remade->setMenuFormRepresentation(self);
    remade->awakeFromNib();
    EXPECT_NE(remade->menuFormRepresentation(), self);
    EXPECT_EQ(remade->menuFormRepresentation()->text(), QStringLiteral("Do It"));
}

TEST(ControlToolbarItemDeathTest, AViewThatIsNoControlStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ControlToolbarItem item(QStringLiteral("Label"), new QLabel);
            item.awakeFromNib();
        },
        "No valid control for Control Toolbar Item");
}

} // namespace
