// The main window for a keyboard and a screen reader: what each control is called, the order
// Tab visits them, Space on the circles, their boxes and the rows' buttons, what the tooltips
// say a click will do, the paused circle, and the contrast of the grey texts in a light and a
// dark palette. The paused window is kept as artefacts/paused.png.
#include "Artefacts.h"
#include "test_ApplicationLaunchSupport.h"

#include "app/ExpandedTaskTableCellView.h"
#include "app/MainViewController.h"
#include "app/MainWindow.h"
#include "app/TaskDescriptionComboBox.h"
#include "app/TaskSearchField.h"
#include "app/TaskTableCellView.h"
#include "app/TasksTableView.h"
#include "app/TotalAndSearchBar.h"
#include "app/WindowController.h"
#include "app/WorkBreakCircles.h"
#include "kit/SecondaryLabel.h"
#include "kit/SliceEditorView.h"
#include "platform/Localization.h"
#include "timer/TavrinSession.h"
#include "timer/TavrinSet.h"
#include "timerui/ModeButton.h"
#include "timerui/RunningTimeStackView.h"
#include "timerui/TavrinButton.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A fixed dark palette, so the contrast test doesn't depend on the desktop's theme. setColor()
// without a colour group sets the active, inactive and disabled groups alike.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x32, 0x32, 0x32), base(0x24, 0x24, 0x24), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    QColor placeholder = text;
    // 128 of 255 is about half see-through, so what the eye gets depends on the background behind
    // the text.
    placeholder.setAlpha(128);
    p.setColor(QPalette::PlaceholderText, placeholder);
    p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
    return p;
}

// Starts the application with two tasks, Report (active) and Mail, and the main list open in an
// active window. Time moves only as far as a test advances clock.loop, and the checks follow a
// drain of that loop, so that what was queued has taken effect.
class AccessibilityTest : public AppTest {
protected:
    void SetUp() override
    {
        // Set before launch(), so that texts made during the launch are already in the language of
        // the literals the tests compare with.
        Localization::setLanguage(QStringLiteral("en"));
        launch();
        report = makeTask(QStringLiteral("Report"), 1);
        mail = makeTask(QStringLiteral("Mail"), 0);
        TavrinManager::shared().activate(report);
        clock.loop.drain();
        list = openMainList();
        window()->resize(760, 620);
        window()->show();
        window()->activateWindow();
        // A widget has keyboard focus only in an active window; without this wait the Tab test
        // could start with no focus widget.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Palette and language belong to the whole process and would otherwise leak into the next
        // test. This also runs when an ASSERT has left a test early, for instance with the dark
        // palette still set.
        QApplication::setPalette(QApplication::style()->standardPalette());
        Localization::setLanguage(QString());
    }

    MainWindow* window() { return app->windowController()->window(); }
    TavrinButton& work() { return *list->circles()->workButton(); }
    TavrinButton& rest() { return *list->circles()->breakButton(); }
    ExpandedTaskTableCellView* cell(const std::shared_ptr<TavrinTask>& task)
    {
        // Null when the list has no view for the task or one of another type, which is why tests
        // assert the cell before using it.
        return qobject_cast<ExpandedTaskTableCellView*>(list->cellView(task));
    }
    static QString name(QWidget* w)
    {
        // A widget without an accessible interface yields an empty name, so EveryControlHasAName
        // reports it as nameless instead of crashing.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    }
    static QAccessibleInterface* accessible(QWidget* w)
    {
        return QAccessible::queryAccessibleInterface(w);
    }
    TavrinWork::State state() { return TavrinManager::shared().state(); }
    // Sends the key straight to `w`, whether or not it has the focus, then lets a second pass and
    // drains the loop, so that the caller can check the outcome at once.
    void space(QWidget* w)
    {
        QTest::keyClick(w, Qt::Key_Space);
        clock.loop.advance(1);
        clock.loop.drain();
    }

    std::shared_ptr<TavrinTask> report;
    std::shared_ptr<TavrinTask> mail;
    // Null until SetUp() has opened the list; the fixture doesn't delete it.
    MainViewController* list = nullptr;
};

TEST_F(AccessibilityTest, EveryControlHasAName)
{
    // Offenders are collected and checked once at the end, so one failure names all of them.
    QStringList nameless;
    for (QWidget* w : window()->findChildren<QWidget*>()) {
        // Two kinds are left out on purpose: scroll bars, which are sliders by inheritance, and
        // the line edit inside an editable combo box, since the combo box around it is checked
        // itself.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
            || (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w))
            || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
            || qobject_cast<TavrinButton*>(w);
        // Hidden controls are skipped, so a control is covered only if it is on screen in the
        // state SetUp() leaves.
        if (!control || !w->isVisible())
            continue;
        if (name(w).trimmed().isEmpty())
            nameless << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ')
                    + w->objectName();
    }
    EXPECT_TRUE(nameless.isEmpty()) << qPrintable(nameless.join(QStringLiteral(", ")));
}

TEST_F(AccessibilityTest, TheNamesAndValuesAScreenReaderHears)
{
    EXPECT_EQ(name(&work()), QStringLiteral("Start work"));
    EXPECT_EQ(name(&rest()), QStringLiteral("Start break"));
    EXPECT_EQ(accessible(&work())->role(), QAccessible::Button);
    EXPECT_EQ(name(work().modeButton()), QStringLiteral("Work mode"));
    EXPECT_EQ(name(rest().modeButton()), QStringLiteral("Break mode"));
    EXPECT_TRUE(accessible(work().modeButton())->state().checked);
    EXPECT_FALSE(accessible(rest().modeButton())->state().checked);
    ASSERT_NE(cell(report), nullptr);
    EXPECT_EQ(name(cell(report)), QStringLiteral("Report"));
    EXPECT_EQ(name(cell(mail)), QStringLiteral("Mail"));
    EXPECT_EQ(name(cell(report)->disclosureButton()), QStringLiteral("Show details"));
    EXPECT_EQ(name(cell(report)->menuButton()), QStringLiteral("Task actions"));
    EXPECT_EQ(name(cell(report)->actionButton()), QStringLiteral("Start"));

    // The time left is the circle's value, as text and as seconds; its description says what
    // a click does.
    QAccessibleInterface* circle = accessible(&work());
    // 50 minutes is 3000 seconds: the text and the number below must tell the same time. Before
    // the start the maximum equals the value.
    EXPECT_EQ(circle->text(QAccessible::Value), QStringLiteral("50:00"));
    EXPECT_EQ(circle->text(QAccessible::Description), QStringLiteral("Double-click to start work"));
    QAccessibleValueInterface* value = circle->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 3000);
    EXPECT_EQ(value->maximumValue().toDouble(), 3000);
    TavrinManager::shared().startWork(report);
    // With this half second, 90.5 seconds pass in all. 3000 - 90 = 2910, which is 48:30; the extra
    // half is within the tolerance of 1 on the numeric value.
    clock.loop.advance(0.5);
    for (int second = 0; second < 90; ++second)
        clock.loop.advance(1);
    clock.loop.drain();
    // `circle` and `value` were fetched before the session began, so this also checks that an
    // interface already handed out follows the running time.
    EXPECT_EQ(circle->text(QAccessible::Value), QStringLiteral("48:30"));
    EXPECT_NEAR(value->currentValue().toDouble(), 2910, 1);
    EXPECT_EQ(circle->text(QAccessible::Description), QStringLiteral("Click to pause"));
    // Its press action is Space's.
    circle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The state is checked only after the loop has moved on, just as space() does it.
    clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(state(), TavrinWork::State::paused);
}

TEST_F(AccessibilityTest, TabVisitsTheCirclesThenEachRowInOrderThenTheSearchField)
{
    work().setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(work().hasFocus());
    std::vector<QWidget*> visited { &work() };
    // The walk ends when the focus comes back to the work circle or is lost. The limit of 40 ends
    // it when Tab gets caught in a loop that never returns to the start.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == &work())
            break;
        visited.push_back(now);
    }
    // Gives a widget's place in the walk, or -1 if Tab never reached it.
    auto at = [&visited](QWidget* w) {
        const auto it = std::find(visited.begin(), visited.end(), w);
        return it == visited.end() ? -1 : int(it - visited.begin());
    };
    ASSERT_NE(cell(report), nullptr);
    ASSERT_NE(cell(mail), nullptr);
    // The row on top first: Report (index 1), then Mail.
    const std::vector<QWidget*> expected { &work(), work().modeButton(), &rest(),
        rest().modeButton(), cell(report)->disclosureButton(), cell(report)->textField(),
        cell(report)->actionButton(), cell(report)->menuButton(),
        cell(report)->descriptionTextField(), cell(mail)->disclosureButton(),
        cell(mail)->textField(), cell(mail)->actionButton(), cell(mail)->menuButton(),
        cell(mail)->descriptionTextField(), list->searchField() };
    // Starting at -1 lets the work circle pass with place 0. Places must rise strictly, but other
    // widgets may stand between the expected ones. A widget that was never reached has -1, which
    // is never greater than `previous`, so it fails too.
    int previous = -1;
    for (QWidget* w : expected) {
        const int place = at(w);
        EXPECT_GT(place, previous)
            << qPrintable(w->objectName()) << " of " << qPrintable(w->parentWidget()->objectName());
        // Keeps the highest place so far, so a missing widget doesn't lower the bar for those
        // after it: with places 4, -1, 6 only the second fails, and the third is still compared
        // with 4.
        previous = std::max(previous, place);
    }
}

TEST_F(AccessibilityTest, SpaceOnTheCirclesTheBoxesAndTheRowsActsAsTheMouseDoes)
{
    using State = TavrinWork::State;
    // The circle is idle here. Single presses take it through running, paused and running again,
    // although its tooltips ask the mouse for a double click to start and to resume.
    work().setFocus(Qt::TabFocusReason);
    space(&work());
    EXPECT_EQ(state(), State::running);
    space(&work());
    EXPECT_EQ(state(), State::paused);
    EXPECT_TRUE(work().pausedLabel()->isVisible());
    space(&work());
    EXPECT_EQ(state(), State::running);
    EXPECT_FALSE(work().pausedLabel()->isVisible());

    // The box of the mode that is on takes no Space; the other's switches the mode.
    space(work().modeButton());
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->session->mode, Mode::Work);
    // Stopped first, so that the next key press meets an idle timer.
    TavrinManager::shared().existingTavrinWork()->stop();
    clock.loop.drain();
    // This Space goes to the break circle itself, not to its box. While Work is selected it only
    // switches the mode: the state stays idle and no break starts. The work circle's box then
    // switches back.
    space(&rest());
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->session->mode, Mode::Break);
    EXPECT_EQ(state(), State::idle);
    space(work().modeButton());
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->session->mode, Mode::Work);

    // A row's Start button, and its menu button.
    QPushButton* start = cell(mail)->actionButton();
    start->setFocus(Qt::TabFocusReason);
    space(start);
    EXPECT_EQ(state(), State::running);
    // SetUp() made Report the active task, so the button in Mail's row must have changed the
    // active task as well as started the session.
    EXPECT_EQ(TavrinManager::shared().activeTask(), mail);
    QToolButton* actions = cell(mail)->menuButton();
    actions->setFocus(Qt::TabFocusReason);
    QTest::keyClick(actions, Qt::Key_Space);
    EXPECT_TRUE(cell(mail)->menu()->isVisible());
    // An open popup takes the keyboard and mouse input of the application, so it isn't left open.
    cell(mail)->menu()->close();
}

TEST_F(AccessibilityTest, TheTooltipsSayWhatAClickWillDo)
{
    EXPECT_EQ(work().toolTip(), QStringLiteral("Double-click to start work"));
    // Work is the selected mode, so the break circle offers the switch and not a start.
    EXPECT_EQ(rest().toolTip(), QStringLiteral("Select Break to switch to breaks"));
    EXPECT_EQ(cell(report)->actionButton()->toolTip(), QStringLiteral("Click to start work"));
    TavrinManager::shared().startWork(report);
    clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(work().toolTip(), QStringLiteral("Click to pause"));
    EXPECT_EQ(cell(report)->actionButton()->toolTip(), QStringLiteral("Click to pause"));
    // The other row hears of the session only when asked.
    QEvent ask(QEvent::ToolTip);
    // sendEvent() returns after the event has been handled, so the tooltip can be read right away.
    QApplication::sendEvent(cell(mail)->actionButton(), &ask);
    EXPECT_EQ(cell(mail)->actionButton()->toolTip(),
        QStringLiteral("Click to move the session to this task"));
    TavrinManager::shared().requestPause();
    clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(work().toolTip(), QStringLiteral("Double-click to resume"));

    // Without a task there is nothing to start.
    TavrinManager::shared().existingTavrinWork()->stop();
    clock.loop.drain();
    TavrinManager::shared().deleteTask(report);
    TavrinManager::shared().deleteTask(mail);
    clock.loop.drain();
    QApplication::sendEvent(&work(), &ask);
    EXPECT_EQ(work().toolTip(), QStringLiteral("Add a task to start work"));
}

// The same label does two things, depending on the mode. In the first click Work is selected, so
// it selects Break; in the second a break is running, so it pauses.
TEST_F(AccessibilityTest, TheModeLabelsAreClickedWithTheirBoxes)
{
    QLabel* label = rest().modeLabel();
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    clock.loop.drain();
    EXPECT_EQ(TavrinManager::shared().tavrinSet()->session->mode, Mode::Break);
    EXPECT_EQ(rest().state(), Qt::Checked);
    // The label of the circle that is on is part of that circle: a click there pauses.
    TavrinManager::shared().startBreak(report);
    clock.loop.advance(1);
    clock.loop.drain();
    QTest::mouseClick(rest().modeLabel(), Qt::LeftButton, {}, rest().modeLabel()->rect().center());
    clock.loop.advance(1);
    clock.loop.drain();
    EXPECT_EQ(state(), TavrinWork::State::paused);
}

TEST_F(AccessibilityTest, GreyTextsReachAContrastOfFourAndAHalfInLightAndDark)
{
    // create() hands the style to the caller, so the unique_ptr deletes it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette light = fusion->standardPalette();
    for (const QPalette& palette : { light, darkPalette() }) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        // The session is started and paused in each round, so that the seconds and the paused
        // label are looked at in the state they are meant for.
        TavrinManager::shared().startWork(report);
        clock.loop.advance(1);
        TavrinManager::shared().requestPause();
        clock.loop.advance(1);
        clock.loop.drain();
        // The list has tasks, so the message is shown by hand for the check and hidden again at
        // the end of the round.
        list->welcomeMessageView()->show();
        // The labels are gathered anew for each palette. findChild() gives null when nothing
        // matches, hence the ASSERT in the loop; without a name it takes the first label it finds.
        const std::vector<QWidget*> greys { list->taskDescriptionLabel(),
            list->welcomeMessageView()->findChild<QLabel*>(QStringLiteral("welcomeMessageText")),
            list->totalAndSearchBackgroundView()->findChild<QLabel*>(),
            work().runningTimeStackView()->secondsLeft(), work().pausedLabel() };
        for (QWidget* grey : greys) {
            ASSERT_NE(grey, nullptr);
            const QColor background = SecondaryLabel::backgroundOf(grey);
            // A see-through colour is seen mixed with its background.
            const QColor paint = grey->palette().color(grey->foregroundRole());
            // Each channel is weighted by the opacity. The half see-through placeholder of the
            // dark palette, 238 at 128/255 on a background of 36, comes out near 137. An opaque
            // colour has a = 1 and stays as it is.
            const double a = paint.alphaF();
            const QColor text
                = QColor::fromRgbF(float(paint.redF() * a + background.redF() * (1 - a)),
                    float(paint.greenF() * a + background.greenF() * (1 - a)),
                    float(paint.blueF() * a + background.blueF() * (1 - a)));
            EXPECT_GE(SecondaryLabel::contrastRatio(text, background), 4.5)
                << qPrintable(grey->objectName()) << " " << qPrintable(text.name()) << " on "
                << qPrintable(background.name());
            // Still a secondary grey, not the text colour itself.
            EXPECT_NE(text.rgb(), palette.color(QPalette::WindowText).rgb())
                << grey->metaObject()->className() << " " << qPrintable(grey->objectName()) << " "
                << qPrintable(grey->property("text").toString());
        }
        list->welcomeMessageView()->hide();
        // Returns to idle, so that the next palette's round can start a session again.
        TavrinManager::shared().existingTavrinWork()->stop();
        clock.loop.drain();
    }
}

TEST(SecondaryLabelColour, KeepsTheRatioForAnyPairOfColours)
{
    // Each pair is text first, then background, with both dark on light and light on dark, since
    // the grey has to move towards the background in either direction.
    const std::pair<QColor, QColor> pairs[] = {
        { Qt::black, Qt::white },
        { Qt::white, QColor(0x32, 0x32, 0x32) },
        { QColor(0x20, 0x20, 0x40), QColor(0xef, 0xef, 0xef) },
        { QColor(0xee, 0xee, 0xee), QColor(0x24, 0x24, 0x24) },
    };
    for (const auto& [text, background] : pairs) {
        const QColor grey = SecondaryLabel::color(text, background);
        EXPECT_GE(SecondaryLabel::contrastRatio(grey, background), 4.5);
        // Strictly less, so color() can't meet the ratio by simply returning the text colour.
        EXPECT_LT(SecondaryLabel::contrastRatio(grey, background),
            SecondaryLabel::contrastRatio(text, background));
    }
    // The checks above lean on contrastRatio(), so its scale is pinned at the top end: with the
    // WCAG formula black on white gives (1 + 0.05) / (0 + 0.05) = 21.
    EXPECT_NEAR(SecondaryLabel::contrastRatio(Qt::black, Qt::white), 21, 0.01);
    // A pair that cannot reach it keeps the text colour.
    EXPECT_EQ(SecondaryLabel::color(QColor(0x77, 0x77, 0x77), QColor(0x88, 0x88, 0x88)),
        QColor(0x77, 0x77, 0x77));
}

TEST_F(AccessibilityTest, ThePausedCircleIsPhotographed)
{
    TavrinManager::shared().startWork(report);
    // 126 seconds are 2:06, which leaves about 47:54 of the 50 minutes in the picture.
    for (int second = 0; second < 126; ++second)
        clock.loop.advance(1);
    TavrinManager::shared().requestPause();
    clock.loop.advance(1);
    clock.loop.drain();
    // The focus is set before the picture is taken, because the frame checked below is drawn for
    // the focused circle.
    work().setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(work().pausedLabel()->isVisible());
    const QImage shot = window()->grab().toImage();
    EXPECT_TRUE(shot.save(artefactPath(QStringLiteral("paused.png"))));
    // The focus frame: the highlight colour along the circle's left edge.
    const double scale = shot.devicePixelRatio();
    // One pixel in from the left edge at half the height, mapped from the circle to the window
    // that was grabbed.
    const QPoint edge = work().mapTo(window(), QPoint(1, work().height() / 2)) * scale;
    const QColor seen = shot.pixelColor(edge);
    const QColor highlight = work().palette().color(QPalette::Highlight);
    // Only the hue is compared, since smoothing at the edge can change the lightness. A colourless
    // pixel has hue -1, so with a blue highlight, at about 210, a missing frame on a grey
    // background fails.
    EXPECT_LT(std::abs(seen.hue() - highlight.hue()), 20) << qPrintable(seen.name());
}

} // namespace
