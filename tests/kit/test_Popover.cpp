// The program's popover: where it goes beside its anchor, what it tells when it closes and in
// which order, the content made once, and a popover made for one showing going away with its
// controller.
#include "kit/Popover.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PlacementCase {
    const char* label;
    // The control or pointer the popover belongs to, in the same coordinates as the screen.
    QRect anchor;
    QPoint topLeft;
};

class PopoverPlacement : public ::testing::TestWithParam<PlacementCase> { };

TEST_P(PopoverPlacement, StaysOnTheScreenBesideItsAnchor)
{
    const QRect screen(0, 0, 1000, 800);
    // Worked for PanelAtTheTop: the anchor's centre is x 511 in whole pixels, and 511 − 150 = 361
    // centres the 300 wide frame; its top is the anchor's lower edge 24 plus a gap of 4, which is
    // 28.
    const QRect frame = Popover::placement(GetParam().anchor, QSize(300, 400), screen);
    EXPECT_EQ(frame.topLeft(), GetParam().topLeft);
    // Checked apart from the corner, so that a frame with the right corner but a wrong size cannot
    // reach over the edge unnoticed.
    EXPECT_TRUE(screen.contains(frame));
}

// At the bottom the frame sits above its anchor: 776 − 4 − 400 = 372. In the right corner centring
// would give x 844, so it is held at 1000 − 300 = 700; on the left it is held at 0. For
// ButtonLowDown the space below is too short, as 630 + 4 + 400 = 1034 is more than 800, so it goes
// to 600 − 4 − 400 = 196.
INSTANTIATE_TEST_SUITE_P(Table, PopoverPlacement,
    ::testing::Values(PlacementCase { "PanelAtTheTop", QRect(500, 0, 24, 24), QPoint(361, 28) },
        PlacementCase { "PanelAtTheBottom", QRect(500, 776, 24, 24), QPoint(361, 372) },
        PlacementCase { "RightCorner", QRect(990, 0, 10, 24), QPoint(700, 28) },
        PlacementCase { "LeftCorner", QRect(0, 776, 10, 24), QPoint(0, 372) },
        PlacementCase { "PointerMidScreen", QRect(400, 300, 1, 1), QPoint(250, 305) },
        // A control in a window's header: under it, centred on it.
        PlacementCase { "ButtonInAWindow", QRect(600, 90, 30, 30), QPoint(464, 124) },
        // A control low in a window: above it.
        PlacementCase { "ButtonLowDown", QRect(600, 600, 30, 30), QPoint(464, 196) }),
    [](const auto& info) { return std::string(info.param.label); });

// A content controller that records its own end.
class Content : public QObject {
public:
    explicit Content(std::vector<std::string>& log)
        : m_log(log)
    {
    }
    ~Content() override { m_log.push_back("controller gone"); }

private:
    // Kept by reference, so the list must outlive the controller. The tests declare the list
    // before the popover; locals die in reverse order, and the destructor can still write its
    // entry.
    std::vector<std::string>& m_log;
};

TEST(Popover, ClosingTellsTheContentThenTheObserversThenTheSignalOnce)
{
    // All four ways of hearing about a close write into this one list, so a single comparison
    // checks their order and that each came once.
    std::vector<std::string> log;
    Popover popover;
    int loads = 0;
    // The second argument makes the view and is not called yet: isContentLoaded() stays false
    // until the first showing.
    popover.setContentViewController(std::make_unique<Content>(log), [&loads] {
        ++loads;
        return new QLabel(QStringLiteral("content"));
    });
    popover.setWillClose([&log] { log.push_back("content teardown"); });
    const Observation observation = NotificationCenter::defaultCenter().addObserver(
        Popover::willCloseNotification(), nullptr, [&](const Notification& n) {
            // The sender is checked here, so a notification from another object would enter the
            // list under a different word and fail the comparison.
            log.push_back(n.object == &popover ? "notification" : "foreign notification");
        });
    QObject::connect(&popover, &Popover::willClose, &popover, [&log] { log.push_back("signal"); });
    QObject::connect(&popover, &Popover::didClose, &popover, [&log] { log.push_back("closed"); });

    EXPECT_FALSE(popover.isContentLoaded());
    popover.showRelativeTo(QRect(100, 100, 20, 20));
    EXPECT_TRUE(popover.isShown());
    EXPECT_TRUE(popover.isContentLoaded());
    EXPECT_EQ(popover.size(), popover.sizeHint().expandedTo(popover.minimumSizeHint()))
        << "without a size of its own it takes its content's";
    // Showing an open popover again must not count as a closing, or the list below would hold its
    // entries twice.
    popover.showRelativeTo(QRect(300, 300, 20, 20));
    popover.close();
    EXPECT_EQ(
        log, (std::vector<std::string> { "content teardown", "notification", "signal", "closed" }));

    log.clear();
    popover.showRelativeTo(QRect(100, 100, 20, 20));
    popover.hide();
    EXPECT_EQ(
        log, (std::vector<std::string> { "content teardown", "notification", "signal", "closed" }))
        << "hiding is closing too";
    // Three showings and two closings lie behind this count.
    EXPECT_EQ(loads, 1) << "the content view is made once";
}

TEST(Popover, APopoverForOneShowingGoesWithItsControllerOnceClosed)
{
    std::vector<std::string> log;
    // QPointer turns null when its object is destroyed, which lets the test watch a popover that
    // deletes itself.
    QPointer<Popover> popover = new Popover;
    popover->setReleasedWhenClosed(true);
    popover->setContentViewController(
        std::make_unique<Content>(log), [] { return new QLabel(QStringLiteral("once")); });
    popover->resize(200, 120);
    popover->showRelativeTo(QRect(50, 50, 10, 10));
    EXPECT_EQ(popover->size(), QSize(200, 120)) << "a size set is kept";
    popover->close();
    EXPECT_TRUE(popover) << "not inside its own close";
    // close() leaves the deletion for later, because an object destroyed inside its own method
    // would leave that method running on freed memory. No event loop runs here, so the posted
    // deletion is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popover);
    // Destroying the popover also destroyed the controller it was given.
    EXPECT_EQ(log, (std::vector<std::string> { "controller gone" }));
}

TEST(Popover, ATransientPopoverIsAPopupAndOneThatStaysIsAToolWindow)
{
    Popover transient;
    EXPECT_EQ(transient.windowType(), Qt::Popup);
    EXPECT_TRUE(transient.windowFlags() & Qt::FramelessWindowHint);
    Popover stays(Popover::Behavior::stays);
    EXPECT_EQ(stays.windowType(), Qt::Tool);
    // Escape closes a transient popover.
    transient.showRelativeTo(QRect(10, 10, 10, 10));
    ASSERT_TRUE(transient.isShown());
    QTest::keyClick(&transient, Qt::Key_Escape);
    EXPECT_FALSE(transient.isShown());
}

TEST(Popover, APressOnItsOwnControlClosesItWithoutReachingTheControlAgain)
{
    Popover popover;
    popover.resize(120, 80);
    const QRect anchor(300, 100, 20, 20);
    popover.showRelativeTo(anchor);
    ASSERT_TRUE(popover.isShown());
    // The point lies inside the anchor, which spans x 300 to 319 and y 100 to 119, and outside the
    // popover. A popup receives such presses too. WA_NoMouseReplay stops Qt from handing the press
    // on to the control, which could open the popover again.
    QTest::mousePress(&popover, Qt::LeftButton, {}, popover.mapFromGlobal(QPoint(310, 110)));
    EXPECT_FALSE(popover.isShown());
    EXPECT_TRUE(popover.testAttribute(Qt::WA_NoMouseReplay));
    // Elsewhere the press goes on to what is under it.
    popover.showRelativeTo(anchor);
    QTest::mousePress(&popover, Qt::LeftButton, {}, popover.mapFromGlobal(QPoint(600, 500)));
    EXPECT_FALSE(popover.isShown());
    // The attribute must not stay set from the press before, or this press would be lost to the
    // widget under it.
    EXPECT_FALSE(popover.testAttribute(Qt::WA_NoMouseReplay));
}

TEST(Popover, ADragOnADetachablePopoverMakesItAWindowOfItsOwnWithoutClosingIt)
{
    std::vector<std::string> log;
    Popover popover;
    popover.setContentViewController(
        std::make_unique<QObject>(), [] { return new QLabel(QStringLiteral("range")); });
    popover.resize(200, 120);
    popover.setWillClose([&log] { log.push_back("closing"); });
    QObject::connect(&popover, &Popover::detached, [&log] { log.push_back("detached"); });

    // Not detachable: a drag does nothing.
    popover.showRelativeTo(QRect(300, 100, 20, 20));
    QTest::mousePress(&popover, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&popover, QPoint(80, 60));
    QTest::mouseRelease(&popover, Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_FALSE(popover.isDetached());
    EXPECT_EQ(popover.windowType(), Qt::Popup);

    popover.setDetachable(true);
    // Taken before the drag; only its size is compared later, since a drag may move the window.
    const QRect frame = popover.geometry();
    QTest::mousePress(&popover, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&popover, QPoint(80, 60));
    QTest::mouseRelease(&popover, Qt::LeftButton, {}, QPoint(80, 60));
    // Changing the window flags of a visible QWidget hides it, and hiding this popover normally
    // counts as closing. So the checks ask that it is shown again and that the list holds no
    // "closing".
    EXPECT_TRUE(popover.isDetached());
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(popover.windowType(), Qt::Tool);
    EXPECT_FALSE(popover.windowFlags() & Qt::FramelessWindowHint) << "it has a title bar now";
    EXPECT_EQ(popover.behavior(), Popover::Behavior::stays);
    EXPECT_EQ(popover.geometry().size(), frame.size());
    EXPECT_EQ(log, (std::vector<std::string> { "detached" })) << "detaching is no closing";

    // Once detached it still reports its real closing, exactly once.
    popover.close();
    EXPECT_EQ(log, (std::vector<std::string> { "detached", "closing" }));
}

} // namespace
