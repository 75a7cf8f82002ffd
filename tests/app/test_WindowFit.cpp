// The main window and the tray popover on any screen: long task names end in "…" with the whole
// name in a tooltip, the popover takes the size its content needs at a large font and stays on
// the screen, its header counts the running session like the main window's, and on a small
// screen at twice the scale both fit the screen. The last two tests photograph them on a real
// X server at 2x (artefacts/main-window-2x.png, artefacts/popover-2x.png).
#include "Artefacts.h"
#include "test_ApplicationLaunchSupport.h"

#include "XvfbRerun.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/StatusItemPopover.h"
#include "app/StatusItemViewController.h"
#include "app/TaskTableCellView.h"
#include "app/TotalWorkedTimeStackView.h"
#include "app/WindowController.h"
#include "kit/ElidingLabel.h"
#include "kit/ElidingLineEdit.h"
#include "platform/Localization.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolTip>

namespace {

// It has to stay wider than the header label and the list cell, or the checks for a shortened name
// fail.
const QString longName = QStringLiteral(
    "Prepare the quarterly report for the board with every figure checked twice over");

// Every test starts with a launched application, the main list open and a small widget in place of
// the tray icon.
class WindowFitTest : public AppTest {
protected:
    void SetUp() override
    {
        // Set before the launch, so texts and their widths do not depend on the language of the
        // machine.
        Localization::setLanguage(QStringLiteral("en"));
        launch();
        main = openMainList();
        anchor.setGeometry(0, 0, 24, 24);
    }
    void TearDown() override
    {
        // popover() gives null when there is no application or no popover, so this also holds for
        // tests that never opened one.
        if (popover())
            popover()->close();
        // The font belongs to the whole application, so the enlarged one must not reach the next
        // test.
        QApplication::setFont(QFont());
        Localization::setLanguage(QString());
    }
    MainWindow* window() const { return app->windowController()->window(); }
    StatusItemPopover* popover() const { return app ? app->statusItemPopover() : nullptr; }
    // Must not be called while popover() is null, so the tests show the popover first.
    StatusItemViewController* tray() const { return popover()->contentViewController(); }
    void settle()
    {
        // Layout and painting can queue further events, so one pass may not be enough. Ten rounds
        // with a wait of 10 ms give them about a tenth of a second before anything is measured.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(10);
        }
    }
    // Sends the event that a resting pointer would cause, aimed at the middle of the widget. If a
    // tip is on show afterwards, its text is the answer; otherwise it is the widget's plain
    // tooltip.
    static QString toolTipShownFor(QWidget* w)
    {
        QToolTip::hideText();
        QHelpEvent ask(QEvent::ToolTip, w->rect().center(), w->mapToGlobal(w->rect().center()));
        QApplication::sendEvent(w, &ask);
        return QToolTip::isVisible() ? QToolTip::text() : w->toolTip();
    }

    MainViewController* main = nullptr;
    // The popover is placed against this widget, so a test chooses the screen corner by moving it.
    QWidget anchor;
};

TEST_F(WindowFitTest, ALongTaskNameEndsInAnEllipsisWithTheWholeNameInItsTooltip)
{
    auto task = makeTask(longName, 0);
    TavrinManager::shared().activate(task);
    clock.loop.drain();
    main->refreshAll();
    window()->show();
    // Whether a name is cut depends on real widths, so the window must be on the screen and laid
    // out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    settle();

    auto* header = qobject_cast<ElidingLabel*>(main->taskNameLabel());
    ASSERT_NE(header, nullptr);
    // text() keeps the full name while shownText() is what is drawn, so the shortening never
    // changes the name itself.
    EXPECT_EQ(header->text(), longName);
    EXPECT_TRUE(header->isElided());
    EXPECT_TRUE(header->shownText().endsWith(QChar(0x2026)));
    // A long name must be cut and must not push the label beyond its parent.
    EXPECT_LE(header->width(), header->parentWidget()->width());
    EXPECT_EQ(toolTipShownFor(header), longName);

    auto* name = qobject_cast<ElidingLineEdit*>(main->cellView(task)->textField());
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isElided());
    EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(toolTipShownFor(name), longName);
    // Edited, the whole name is there.
    name->setFocus();
    // Focus alone lifts the shortening, so what gets edited is the real name and not the cut one.
    EXPECT_FALSE(name->isElided());
    EXPECT_EQ(name->shownText(), longName);

    // A short name is shown whole, with the label's own tooltip.
    TavrinManager::shared().renameTask(task, QStringLiteral("Mail"));
    clock.loop.drain();
    // refreshAll is not called after the renaming, so the header has to follow the task by itself.
    EXPECT_FALSE(header->isElided());
    EXPECT_EQ(toolTipShownFor(header), localized("Task name"));
}

TEST_F(WindowFitTest, AtALargeFontThePopoverTakesTheSizeItsContentNeedsOnTheScreen)
{
    makeTask(longName, 0);
    makeTask(QStringLiteral("Mail"), 1);
    QFont big = QApplication::font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    // Enlarged before the popover is opened, so the larger letters count when it works out its
    // size.
    QApplication::setFont(big);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen->availableGeometry();
    // The tray icon in the bottom right corner.
    anchor.setGeometry(free.right() - 30, free.bottom() - 30, 24, 24);
    app->showStatusItemPopover(&anchor);
    ASSERT_TRUE(popover()->isShown());
    settle();
    const QRect frame = popover()->frameGeometry();
    EXPECT_TRUE(free.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    // The screen limits the demand: if the content needed a height of 900 and only 800 were free,
    // 800 would be enough.
    const QSize needed = popover()->minimumSizeHint().boundedTo(free.size());
    EXPECT_GE(frame.width(), needed.width());
    EXPECT_GE(frame.height(), needed.height());
    EXPECT_GT(frame.width(), 380) << "larger letters, a larger popover";
}

TEST_F(WindowFitTest, ThePopoverHeaderCountsTheRunningSessionAndFollowsItsTask)
{
    auto mail = makeTask(QStringLiteral("Mail"), 0);
    auto report = makeTask(QStringLiteral("Report"), 1);
    main->refreshAll();
    app->showStatusItemPopover(&anchor);
    ASSERT_TRUE(popover()->isShown());
    TavrinManager::shared().startWork(report);
    // With this half second the clock stands at 125.5 s after the loop, between two whole seconds
    // and not on one.
    clock.loop.advance(0.5);
    for (int second = 0; second < 125; ++second)
        clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(tray()->taskNameLabel()->text(), QStringLiteral("Report"));
    // The tolerance takes readings from 123.5 to 126.5, so a tick more or less does not matter.
    EXPECT_NEAR(tray()->taskWorkedTimeStackView()->objectValue().toDouble(), 125, 1.5);
    // The session moves to another task: the header follows it.
    TavrinManager::shared().moveSession(mail);
    for (int second = 0; second < 3; ++second)
        clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(tray()->taskNameLabel()->text(), QStringLiteral("Mail"));
    // Moving the session must not stop it.
    EXPECT_EQ(TavrinManager::shared().state(), TavrinWork::State::running);
    // Only growth is checked after the move, so the test does not fix how much time the move
    // credits to the new task.
    const double before = tray()->taskWorkedTimeStackView()->objectValue().toDouble();
    for (int second = 0; second < 5; ++second)
        clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_GT(tray()->taskWorkedTimeStackView()->objectValue().toDouble(), before);
}

// On a real X server of 1366 x 768 pixels at twice the scale: 683 x 384 to lay out in.
XvfbPart atTwiceTheScale(const char* child, const QString& filter, const QString& picture)
{
    // The variable marks the inner run, where the test body has to go on. In the outer run it is
    // not set, and the named test is started again under Xvfb.
    if (qEnvironmentVariableIsSet(child))
        return XvfbPart::Child;
    // Qt reads this variable when an application starts, so it must be set before the child
    // process is launched. The outer process is already running and keeps its own scale. It is
    // unset afterwards so that later children do not inherit it.
    qputenv("QT_SCALE_FACTOR", "2");
    const XvfbPart part = runUnderXvfb(child, QStringLiteral("1366x768x24"), filter, picture);
    qunsetenv("QT_SCALE_FACTOR");
    return part;
}

TEST_F(WindowFitTest, OnASmallScreenAtTwiceTheScaleTheMainWindowFits)
{
    // The filter must be this test's full name, and the variable is its own, or the child would
    // run something else. Only the child goes past the switch; the outer run either skips or
    // returns, as the checks have been made in the child.
    switch (atTwiceTheScale("VELMORA_PHOTOGRAPH_MAIN_WINDOW_2X",
        QStringLiteral("WindowFitTest.OnASmallScreenAtTwiceTheScaleTheMainWindowFits"),
        artefactPath(QStringLiteral("main-window-2x.png")))) {
    case XvfbPart::Missing:
        GTEST_SKIP() << "needs xvfb-run";
    case XvfbPart::Done:
        return;
    case XvfbPart::Child:
        break;
    }
    auto task = makeTask(longName, 0);
    makeTask(QStringLiteral("Mail"), 1);
    TavrinManager::shared().activate(task);
    clock.loop.drain();
    main->refreshAll();
    window()->close();
    // Closed and then toggled open again, so the window goes through the application's own way of
    // showing it on this small screen.
    app->toggleMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    settle();
    QScreen* screen = window()->screen();
    // If the scale had not taken effect, the window would be measured on a screen twice as large
    // in each direction, and fitting would prove little.
    ASSERT_EQ(screen->devicePixelRatio(), 2);
    const QRect free = screen->availableGeometry();
    // Window 0 stands for the whole screen, so the picture also shows how the window lies against
    // the edges.
    const QPixmap shot = screen->grabWindow(0);
    EXPECT_TRUE(shot.save(artefactPath(QStringLiteral("main-window-2x.png"))));
    EXPECT_TRUE(free.contains(window()->frameGeometry()))
        << window()->frameGeometry().width() << "x" << window()->frameGeometry().height() << " on "
        << free.width() << "x" << free.height();
}

TEST_F(WindowFitTest, OnASmallScreenAtTwiceTheScaleThePopoverFits)
{
    switch (atTwiceTheScale("VELMORA_PHOTOGRAPH_POPOVER_2X",
        QStringLiteral("WindowFitTest.OnASmallScreenAtTwiceTheScaleThePopoverFits"),
        artefactPath(QStringLiteral("popover-2x.png")))) {
    case XvfbPart::Missing:
        GTEST_SKIP() << "needs xvfb-run";
    case XvfbPart::Done:
        return;
    case XvfbPart::Child:
        break;
    }
    auto task = makeTask(longName, 0);
    makeTask(QStringLiteral("Mail"), 1);
    makeTask(QStringLiteral("Client meetings"), 2);
    TavrinManager::shared().activate(task);
    clock.loop.drain();
    // The main window is out of the way, so it does not lie behind the popover in the picture.
    window()->hide();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect free = screen->availableGeometry();
    // The icon sits at the top right here, while the large font test has it at the bottom right,
    // so the popover must keep inside the screen from either edge.
    anchor.setGeometry(free.right() - 40, free.top(), 24, 24);
    app->showStatusItemPopover(&anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover()));
    settle();
    EXPECT_TRUE(free.contains(popover()->frameGeometry()));
    const QPixmap shot = screen->grabWindow(0);
    EXPECT_TRUE(shot.save(artefactPath(QStringLiteral("popover-2x.png"))));
}

} // namespace
