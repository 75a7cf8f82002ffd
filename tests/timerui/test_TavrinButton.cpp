// The work and break buttons: their ring and time display, and what real clicks do.
#include "timerui/TavrinButton.h"

#include "PictureChecks.h"
#include "test_SessionSupport.h"

#include "kit/SliceEditorView.h"
#include "platform/Localization.h"
#include "store/TavrinManager.h"
#include "timer/TavrinSet.h"
#include "timerui/FlowingSlice.h"
#include "timerui/ModeButton.h"
#include "timerui/PulsingSliceEditor.h"
#include "timerui/RunningTimeStackView.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The step, in seconds, in which animations are moved on the virtual loop.
constexpr double frame = 1.0 / 60.0;

// The platform gives the interval in milliseconds and the virtual loop counts in seconds. Tests
// wait for exactly this time, because a single click can pause no earlier than a second click is
// ruled out.
double doubleClickInterval()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0;
}

// A button in a window, over the real session control on the virtual loop.
class TavrinButtonTest : public SessionTest {
protected:
    TavrinButtonTest()
    {
        window.resize(200, 240);
        auto* layout = new QVBoxLayout(&window);
        // The 100 is the side of the ring. The expected thickness, breathing and picture size
        // further down are worked out from it.
        button = new TavrinButton(&window, 100);
        layout->addWidget(button);
        // A plain QObject will do: the tests need a controller to be there, not to do anything.
        button->setViewController(&viewController);
    }

    void showWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // In the ring's own coordinates, as the mouse functions expect for the widget they are given.
    QPoint ringCentre() const { return button->runningTimeView()->rect().center(); }
    // What a real double click delivers: press, release, double-click, release.
    void doubleClickRing()
    {
        // No virtual time passes between the four events, so a pause planned by the first click
        // cannot come due before the double click arrives.
        QWidget* ring = button->runningTimeView();
        QTest::mousePress(ring, Qt::LeftButton, {}, ringCentre());
        QTest::mouseRelease(ring, Qt::LeftButton, {}, ringCentre());
        QTest::mouseDClick(ring, Qt::LeftButton, {}, ringCentre());
        QTest::mouseRelease(ring, Qt::LeftButton, {}, ringCentre());
    }
    void clickRing()
    {
        QTest::mouseClick(button->runningTimeView(), Qt::LeftButton, {}, ringCentre());
    }
    void activate(const std::shared_ptr<TavrinTask>& task) { manager->setActiveTask(task); }
    // A work session running on `task`, mirrored into the button as the main window does.
    void runWork(const std::shared_ptr<TavrinTask>& task)
    {
        // The start takes half a second, and the two seconds after it bring the session to its
        // running state. The button does not follow the session here, so its state is set by hand;
        // without the last two lines it would treat clicks as clicks on an idle circle.
        manager->startWork(task);
        loop().advance(0.5);
        run(2);
        ASSERT_EQ(work().state(), State::running);
        button->setState(Qt::Checked);
        button->setTavrinWorkState(State::running);
    }
    // Session events only (no ticks, no task events, no state reports).
    Texts sessionEvents() const
    {
        Texts out;
        // With position 0, rfind checks just the beginning of the text, so this drops the state
        // reports. Nothing here moves the clock; tests do that themselves before they ask.
        for (const std::string& e : log->session())
            if (e.rfind("stateChanged", 0) != 0)
                out.push_back(e);
        return out;
    }

    // Declared before the window, so it is destroyed after the window and the button in it.
    QObject viewController;
    QWidget window;
    // The window owns the button through the layout's parent. A test may delete it early, as a
    // child widget takes itself out of its parent, and then sets this to null.
    TavrinButton* button = nullptr;
};

// --- Ring and time ------------------------------------------------------------------------------

TEST_F(TavrinButtonTest, RemainingPercentageSetsTheStartOfTheProgressSlice)
{
    // The slice ends at 360 degrees and its start moves: start = 360 * (1 - percentage / 100). For
    // 25 that is 360 * 0.75 = 270, a quarter of the ring. Values past the ends are held at 0 and
    // 360, and a value that is not a number gives the full ring.
    struct Case {
        double percentage;
        double start;
    };
    // Past either end (a session run over, a length cut below the time gone) the slice stays
    // within the ring.
    const Case cases[] = { { 101, 0 }, { 100, 0 }, { 50, 180 }, { 0, 360 }, { 25, 270 },
        { -10, 360 }, { 150, 0 }, { std::nan(""), 0 }, { -INFINITY, 360 } };
    for (const Case& c : cases) {
        // The count is taken before the call, as a new picture must be asked for each time, even
        // when the start stays the same, as between 101 and 100. The cached path must go too, or
        // the old angle would be drawn again.
        const int requests = button->runningTimeSliceEditor().displayRequests();
        button->setRemainingPercentage(c.percentage);
        EXPECT_DOUBLE_EQ(button->progressSlice().start(), c.start) << c.percentage;
        EXPECT_EQ(button->progressSlice().end(), 360);
        EXPECT_EQ(button->progressSlice().cachedPath(), nullptr);
        EXPECT_GT(button->runningTimeSliceEditor().displayRequests(), requests);
    }
}

TEST_F(TavrinButtonTest, RemainingTimeShowsMinutesAndSeconds)
{
    struct Case {
        double seconds;
        const char* minutes;
        const char* secs;
    };
    // Fractions are cut off, not rounded: 2999.3 becomes 2999 seconds, which is 49 minutes and 59
    // seconds. From one hour on the left label takes the hours too: 7265 = 2 * 3600 + 1 * 60 + 5
    // shows "2:01" and "05".
    const Case cases[] = { { 65, "01", "05" }, { 0, "00", "00" }, { 3000, "50", "00" },
        { 3600, "1:00", "00" }, { 2999.3, "49", "59" }, { 600, "10", "00" }, { 7265, "2:01", "05" },
        { 59.9, "00", "59" }, { 36000, "10:00", "00" },
        // The last tick may come a little after the end: nothing left, not a negative time.
        { -0.4, "00", "00" }, { std::nan(""), "00", "" } };
    for (const Case& c : cases) {
        button->showRemainingTime(c.seconds);
        EXPECT_EQ(button->runningTimeStackView()->minutesLeft()->text(), QLatin1String(c.minutes))
            << c.seconds;
        EXPECT_EQ(button->runningTimeStackView()->secondsLeft()->text(), QLatin1String(c.secs))
            << c.seconds;
    }
}

TEST_F(TavrinButtonTest, ProgressSliceOfEachMode)
{
    const auto work = TavrinButton::progressSlice(Mode::Work);
    EXPECT_EQ(work->start(), 0);
    EXPECT_EQ(work->end(), 360);
    EXPECT_EQ(work->gradientAngle(), 90);
    EXPECT_EQ(work->gradientStyle(), GradientStyle::linear);
    EXPECT_EQ(work->flow(), 0);
    EXPECT_FALSE(work->flowingGradient());
    EXPECT_EQ(work->gradient()->startColor(), QColor::fromRgbF(0.137f, 0.47f, 0.745f, 1));
    EXPECT_EQ(work->gradient()->endColor(), QColor::fromRgbF(0.184f, 0.58f, 0.819f, 1));
    const auto rest = TavrinButton::progressSlice(Mode::Break);
    EXPECT_EQ(rest->gradient()->startColor(), QColor::fromRgbF(0.6f, 0.333f, 0.733f, 1));
    EXPECT_EQ(rest->gradient()->endColor(), QColor::fromRgbF(0.749f, 0.352f, 0.949f, 1));

    // The mode comes first, because the update puts the slice for the mode it finds on the ring.
    button->setMode(Mode::Break);
    button->updateRunningTimeSliceEditor();
    ASSERT_EQ(button->runningTimeSliceEditor().slices().size(), 1u);
    EXPECT_EQ(button->progressSlice().gradient(), rest->gradient());
}

TEST_F(TavrinButtonTest, RingSetUp)
{
    PulsingSliceEditor& ring = button->runningTimeSliceEditor();
    EXPECT_FALSE(ring.isEditable());
    EXPECT_FALSE(ring.foregroundColor());
    EXPECT_FALSE(ring.ticks());
    EXPECT_DOUBLE_EQ(ring.thickness(), 100 * 0.12);
    // The breathing starts at a fifth of the thickness: 100 * 0.12 * 0.2 = 2.4.
    EXPECT_DOUBLE_EQ(ring.animationLoop().value(), 100 * 0.12 * 0.2);
    EXPECT_EQ(ring.crownGradientStyle(), GradientStyle::linear);
    EXPECT_EQ(ring.crownGradient()->startColor(),
        QColor::fromRgbF(0.71224135f, 0.71224135f, 0.71224135f, 1));
    EXPECT_EQ(ring.tavrinButton(), button);
    EXPECT_EQ(ring.pulseListener(), button);
    // The 64-point picture is held to 30 % of the ring.
    EXPECT_EQ(ring.backgroundImage().deviceIndependentSize(), QSizeF(30, 30));

    // A resized ring follows with its thickness and picture.
    button->runningTimeView()->setFixedSize(200, 200);
    // A hidden widget gets its resize event when it is shown, so the new size reaches the ring
    // here. The thickness becomes 200 * 0.12 = 24.
    showWindow();
    EXPECT_DOUBLE_EQ(ring.thickness(), 24);
    EXPECT_EQ(ring.size(), QSizeF(200, 200));
}

TEST(TavrinButtonImage, PictureIsLimitedToThirtyPercentOfTheRing)
{
    struct Case {
        QSizeF image;
        QSizeF limited;
    };
    // For a ring of 100 the limit is 30 by 30. If either side is larger, both become 30, whatever
    // the shape was: 40 by 10 ends as a square. A picture of exactly 30 or less keeps its size.
    const Case cases[] = { { { 50, 50 }, { 30, 30 } }, { { 20, 20 }, { 20, 20 } },
        { { 40, 10 }, { 30, 30 } }, { { 30, 30 }, { 30, 30 } }, { { 10, 31 }, { 30, 30 } } };
    for (const Case& c : cases)
        EXPECT_EQ(TavrinButton::limitedImageSize(c.image, QSizeF(100, 100)), c.limited)
            << c.image.width() << "x" << c.image.height();
}

TEST_F(TavrinButtonTest, PulseAnswerAdvancesTheFlow)
{
    FlowingSlice& slice = button->progressSlice();
    button->pulseDidChange();
    EXPECT_DOUBLE_EQ(slice.flow(), 0.01);

    // 0.995 + 0.01 passes 1, so the flow starts again at 0; the 0.005 left over is not carried on.
    slice.setFlow(0.995);
    button->pulseDidChange();
    EXPECT_EQ(slice.flow(), 0);

    slice.setFlow(1.0);
    // With the pulse off even a flow that stands at the end stays there. Once it is on again, the
    // next step goes past 1 and back to 0.
    button->setPulse(false);
    button->pulseDidChange();
    EXPECT_EQ(slice.flow(), 1.0) << "pulse off: the flow stays";
    button->setPulse(true);
    button->pulseDidChange();
    EXPECT_EQ(slice.flow(), 0);

    // 0.99 + 0.01 reaches the end but does not pass it. The check asks for more than 0.99 instead
    // of exactly 1, so it does not depend on how the sum is rounded.
    slice.setFlow(0.99);
    button->pulseDidChange();
    EXPECT_GT(slice.flow(), 0.99) << "landing on 1.0 stays until the next step";
}

TEST_F(TavrinButtonTest, PulsingTurnsTheGradientAndStopPulseRewindsIt)
{
    showWindow();
    button->startPulse();
    // Half a second is advanced in frame steps so that the animation gets its intermediate ticks.
    // The expected flow is the number of breathing steps in that time multiplied by 0.01, with a
    // tiny allowance for summing fractions.
    loop().advanceInSteps(0.5, frame);
    // A hundredth of a turn at each step of the breathing.
    EXPECT_GE(button->progressSlice().flow(), 0.5 * PulsingSliceEditor::frameRate * 0.01 - 1e-9);
    EXPECT_NE(button->progressSlice().gradientAngle(), 90);
    button->stopPulse();
    // Stopping has to rewind the flow as well as the animation, or the next pulse would begin with
    // a turned gradient.
    EXPECT_EQ(button->progressSlice().flow(), 0);
    EXPECT_FALSE(button->runningTimeSliceEditor().animationLoop().isAnimating());
}

namespace {
// Every paint of the widgets of a window: which widget, and the window's part it covered.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& window)
    {
        window.installEventFilter(this);
        // Covers the widgets that exist now. Children added to the window later are not recorded.
        for (QWidget* child : window.findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    struct Paint {
        QWidget* widget;
        QRect area; // in the window's coordinates
    };
    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // The region is in the widget's own coordinates. It is mapped to the window below so
            // that paints of different widgets can be compared with one ring rectangle.
            const QRect local = static_cast<QPaintEvent*>(event)->region().boundingRect();
            paints.push_back(
                { widget, QRect(widget->mapTo(widget->window(), local.topLeft()), local.size()) });
        }
        // False lets the event go on to the widget, so it is painted as usual while being
        // recorded.
        return false;
    }
};
} // namespace

TEST_F(TavrinButtonTest, TheBreathingRingRepaintsOnlyItsOwnPlace)
{
    showWindow();
    button->setRemainingPercentage(70);
    button->startPulse();
    // Paints still waiting from showing the window and starting the pulse are handled before the
    // recorder exists, so they do not count against the ring.
    QCoreApplication::processEvents();
    PaintRecorder recorder(window);
    QWidget* ring = button->runningTimeView();
    const QRect ringArea(ring->mapTo(&window, QPoint(0, 0)), ring->size());
    for (int step = 0; step < 30; ++step) {
        loop().advanceInSteps(1.0 / PulsingSliceEditor::frameRate, frame);
        // Lets Qt deliver the paint for this breathing step. Without it the requests of many steps
        // would merge into one paint and the loop would show nothing about single steps.
        QCoreApplication::processEvents();
    }
    int ringPaints = 0;
    for (const auto& paint : recorder.paints) {
        EXPECT_TRUE(ringArea.contains(paint.area))
            << paint.widget->metaObject()->className() << " painted beyond the ring";
        ringPaints += paint.widget == ring;
    }
    EXPECT_GT(ringPaints, 0) << "the ring breathes";
    // One paint for a breathing step at the most, with 30 steps taken.
    EXPECT_LE(ringPaints, 30);
}

TEST_F(TavrinButtonTest, ClosingTheWindowStopsThePulse)
{
    showWindow();
    button->startPulse();
    loop().advanceInSteps(0.3, frame);
    // Makes sure that the pulse had moved something; otherwise the zeros checked after closing
    // would prove nothing.
    ASSERT_GT(button->progressSlice().flow(), 0);
    window.close();
    EXPECT_FALSE(button->runningTimeSliceEditor().animationLoop().isAnimating());
    EXPECT_EQ(button->progressSlice().flow(), 0);
    EXPECT_EQ(button->runningTimeSliceEditor().pulse(), 0);
}

TEST_F(TavrinButtonTest, StateShowsTheTimeAndFillsTheRing)
{
    showWindow();
    EXPECT_FALSE(button->runningTimeStackView()->isVisible()) << "off at start";
    button->setRemainingPercentage(50);
    button->setState(Qt::Checked);
    EXPECT_TRUE(button->runningTimeStackView()->isVisible());
    // Half of the time had put the start at 180, and turning the circle on brings it back to 0.
    // Code that wants to show a percentage therefore has to set it after the state.
    EXPECT_EQ(button->progressSlice().start(), 0);
    EXPECT_EQ(button->modeButton()->state(), Qt::Checked);
    EXPECT_FALSE(button->modeButton()->icon().isNull());

    button->setRemainingPercentage(30);
    button->setState(Qt::Checked);
    EXPECT_TRUE(button->runningTimeStackView()->isVisible());
    EXPECT_EQ(button->progressSlice().start(), 0) << "each assignment fills the ring";

    button->setState(Qt::Unchecked);
    EXPECT_FALSE(button->runningTimeStackView()->isVisible());
    EXPECT_EQ(button->modeButton()->state(), Qt::Unchecked);
    EXPECT_TRUE(button->modeButton()->icon().isNull());
}

TEST_F(TavrinButtonTest, FlashDimsTheRingAndBringsItBack)
{
    button->flash();
    EXPECT_EQ(button->ringAlpha(), 0.5);
    loop().advance(0.2);
    EXPECT_EQ(button->ringAlpha(), 0.5);
    // The ring is still dim after 0.2 seconds and back after 0.26, so the return falls between the
    // two.
    loop().advance(0.06);
    EXPECT_EQ(button->ringAlpha(), 1.0);
}

TEST_F(TavrinButtonTest, FlashOfAButtonThatIsGoneDoesNothingLater)
{
    button->flash();
    delete button;
    button = nullptr;
    // The return of the flash was still planned when the button was deleted. The test passes if
    // that time goes by without the program touching the deleted button.
    loop().advance(1);
}

TEST(ModeButtonTest, OnSwallowsPressesAndOffLosesTheMark)
{
    QWidget parent;
    auto* mode = new ModeButton(&parent);
    parent.show();
    QSignalSpy clicked(mode, &QAbstractButton::clicked);
    mode->setState(Qt::Checked);
    EXPECT_FALSE(mode->icon().isNull());
    QTest::mouseClick(mode, Qt::LeftButton);
    // While the mark is on the press is taken in without a clicked signal. After switching off,
    // the same click gets through, which shows that the first one was well aimed.
    EXPECT_EQ(clicked.count(), 0);
    mode->setState(Qt::Unchecked);
    EXPECT_TRUE(mode->icon().isNull());
    QTest::mouseClick(mode, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TavrinButtonTest, ModeButtonPressesDoNotReachTheButton)
{
    showWindow();
    button->setState(Qt::Checked);
    button->setTavrinWorkState(State::running);
    QTest::mouseClick(button->modeButton(), Qt::LeftButton);
    // The circle is on and running, so a press passed up to the button would have left a pause
    // waiting.
    EXPECT_FALSE(button->hasPendingPause());
}

// --- Clicks ------------------------------------------------------------------------------------

TEST_F(TavrinButtonTest, DoubleClickOnTheIdleWorkCircleStartsWork)
{
    showWindow();
    auto task = makeTask(QStringLiteral("Report"));
    activate(task);
    button->setState(Qt::Checked);
    doubleClickRing();
    EXPECT_EQ(log->count("started"), 0) << "half a second later";
    // The start follows the double click by half a second, and nothing was logged before that.
    loop().advance(0.5);
    EXPECT_EQ(sessionEvents(), Texts { "started(Report,60)" });
    EXPECT_EQ(work().state(), State::running);
}

TEST_F(TavrinButtonTest, DoubleClickOnTheBreakCircleStartsABreak)
{
    showWindow();
    activate(makeTask(QStringLiteral("Report")));
    button->setMode(Mode::Break);
    button->updateRunningTimeSliceEditor();
    button->setState(Qt::Checked);
    doubleClickRing();
    loop().advance(0.5);
    // The session was in work mode, so the mode switch is logged ahead of the start with the break
    // length of 600 seconds.
    EXPECT_EQ(sessionEvents(), (Texts { "modeSwitched(break)", "started(Report,600)" }));
}

TEST_F(TavrinButtonTest, SingleClickOnARunningCirclePausesAtTheNextTick)
{
    showWindow();
    auto task = makeTask(QStringLiteral("Report"));
    runWork(task);
    log->clear();
    clickRing();
    EXPECT_TRUE(button->hasPendingPause()) << "a second click is not ruled out yet";
    // Pausing takes two stages. Once the double-click time is over the pause is handed on, and
    // hasPendingPause() turns false. The session itself still runs until the next tick, which
    // run(1) brings.
    loop().advance(doubleClickInterval());
    EXPECT_FALSE(button->hasPendingPause());
    EXPECT_EQ(work().state(), State::running) << "the pause waits for the tick";
    run(1);
    EXPECT_EQ(work().state(), State::paused);
    EXPECT_EQ(sessionEvents(), Texts { "paused(Report)" });

    // A double click on the paused circle resumes it.
    button->setTavrinWorkState(State::paused);
    log->clear();
    doubleClickRing();
    // The resume is logged at once, before the clock moves. The state is checked after the usual
    // half second.
    EXPECT_EQ(sessionEvents(), Texts { "resumed(Report)" });
    loop().advance(0.5);
    EXPECT_EQ(work().state(), State::running);
}

TEST_F(TavrinButtonTest, SingleClickBesideTheRingPausesToo)
{
    showWindow();
    runWork(makeTask(QStringLiteral("Report")));
    // Without a position the click goes to the middle of the time display, so it reaches the
    // button by another widget than the ring.
    QTest::mouseClick(button->runningTimeStackView(), Qt::LeftButton);
    loop().advance(doubleClickInterval());
    run(1);
    EXPECT_EQ(work().state(), State::paused);
}

TEST_F(TavrinButtonTest, DoubleClickOnARunningCircleDoesNothing)
{
    showWindow();
    runWork(makeTask(QStringLiteral("Report")));
    log->clear();
    // The first half of a double click looks like a single click. Its planned pause has to be
    // dropped when the second half arrives, and the seconds after it would show a pause that was
    // not.
    doubleClickRing();
    run(3);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_TRUE(sessionEvents().empty());

    // Also beside the ring.
    QWidget* time = button->runningTimeStackView();
    QTest::mousePress(time, Qt::LeftButton);
    QTest::mouseRelease(time, Qt::LeftButton);
    QTest::mouseDClick(time, Qt::LeftButton);
    QTest::mouseRelease(time, Qt::LeftButton);
    run(3);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_TRUE(sessionEvents().empty());
}

TEST_F(TavrinButtonTest, DoubleClickResumesOnTheTaskOfTheCurrentRunBeforeTheActiveTask)
{
    showWindow();
    auto active = makeTask(QStringLiteral("Active"));
    auto recorded = makeTask(QStringLiteral("Recorded"));
    activate(active);
    // This variable hides the fixture's run() helper, so the clock cannot be moved with run(...)
    // in the rest of this test.
    auto run = TavrinRun::create(context());
    run->setStartDate(t() - 60);
    run->setEndDate(t());
    run->setKind(QStringLiteral("work"));
    run->setTask(recorded);
    // The current run names another task than the active one. The run's task must win, and it
    // becomes the active task too.
    session().currentRun = run;
    button->setState(Qt::Checked);
    button->setTavrinWorkState(State::paused);
    log->clear();
    doubleClickRing();
    EXPECT_EQ(sessionEvents(), Texts { "resumed(Recorded)" });
    EXPECT_EQ(manager->activeTask(), recorded);
}

TEST_F(TavrinButtonTest, DoubleClicksThatDoNothing)
{
    showWindow();
    // No current run and no active task.
    button->setState(Qt::Checked);
    // Three double clicks, with one thing lacking for each: first a task, then the circle being
    // on, then the controller. The clock is moved once at the end, so a start planned by one of
    // them would show then.
    doubleClickRing();
    // The circle is off.
    activate(makeTask(QStringLiteral("Report")));
    button->setState(Qt::Unchecked);
    doubleClickRing();
    // No controller.
    button->setState(Qt::Checked);
    button->setViewController(nullptr);
    doubleClickRing();
    run(2);
    EXPECT_TRUE(sessionEvents().empty());
    EXPECT_EQ(work().state(), State::idle);
}

TEST_F(TavrinButtonTest, SingleClicksThatDoNotPause)
{
    showWindow();
    runWork(makeTask(QStringLiteral("Report")));
    log->clear();
    // The button does not know of the run (yet).
    button->setTavrinWorkState(State::idle);
    // The session does run, but the button goes by the state it was told, so this click plans no
    // pause.
    clickRing();
    run(2);
    // Running, but the click's pause finds the button paused meanwhile.
    button->setTavrinWorkState(State::running);
    // The state is checked twice, when the click arrives and when its pause comes due. Here it
    // changes in between, so the second check has to drop the pause.
    clickRing();
    button->setTavrinWorkState(State::paused);
    run(2);
    // Running but off.
    button->setTavrinWorkState(State::running);
    button->setState(Qt::Unchecked);
    clickRing();
    run(2);
    EXPECT_EQ(work().state(), State::running);
    EXPECT_TRUE(sessionEvents().empty());
}

TEST_F(TavrinButtonTest, APendingPauseOfAButtonThatIsGoneDoesNothing)
{
    showWindow();
    runWork(makeTask(QStringLiteral("Report")));
    clickRing();
    // Deleted while the pause waits for the double-click time. The pause must go with the button,
    // so the session is still running two seconds later.
    delete button;
    button = nullptr;
    run(2);
    EXPECT_EQ(work().state(), State::running);
}

TEST_F(TavrinButtonTest, ControllerGoneMeansNoClicks)
{
    auto controller = std::make_unique<QObject>();
    button->setViewController(controller.get());
    EXPECT_TRUE(button->hasViewController());
    // The button must notice by itself that its controller was destroyed; nobody calls
    // setViewController(nullptr) here.
    controller.reset();
    EXPECT_FALSE(button->hasViewController()) << "held weakly";
}

TEST(TavrinButtonDeathTest, ProgressSliceMissing)
{
    QWidget window;
    auto* button = new TavrinButton(&window);
    // A plain Slice instead of a FlowingSlice. The three calls need the progress slice in the ring
    // and have to stop the program when the slice there is of another kind.
    button->runningTimeSliceEditor().setSlices({ std::make_shared<Slice>(0, 360) });
    EXPECT_DEATH(button->setRemainingPercentage(50), "progress slice missing");
    EXPECT_DEATH(button->stopPulse(), "progress slice missing");
    EXPECT_DEATH(button->pulseDidChange(), "progress slice missing");
    // With no slice at all the same message has to appear, so an empty list must not be read past
    // its end.
    button->runningTimeSliceEditor().setSlices({});
    EXPECT_DEATH(button->setRemainingPercentage(50), "progress slice missing");
}

} // namespace

// --- Screenshots --------------------------------------------------------------------------------

namespace {

void saveArtefact(QWidget& widget, const QString& name)
{
    const QString path = artefactPath(name);
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
}

// The two buttons side by side, as the main window shows them.
class ButtonPair : public QWidget {
public:
    ButtonPair()
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(24);
        work = new TavrinButton(this);
        rest = new TavrinButton(this);
        rest->setMode(Mode::Break);
        // setMode() alone is not enough: the ring gets the colours of the break through this
        // update.
        rest->updateRunningTimeSliceEditor();
        work->modeLabel()->setText(localizedName(Mode::Work));
        rest->modeLabel()->setText(localizedName(Mode::Break));
        layout->addWidget(work);
        layout->addWidget(rest);
        setAutoFillBackground(true);
    }
    TavrinButton* work;
    TavrinButton* rest;
};

} // namespace

TEST(TavrinButtonScreenshots, IdleRunningAndBreak)
{
    // These tests have no fixture, so they bring their own virtual loop. It is declared before the
    // pairs and outlives the animations that run on it.
    ScopedVirtualLoop virtualLoop;
    {
        ButtonPair pair;
        pair.work->setState(Qt::Checked);
        pair.work->showRemainingTime(3000);
        pair.rest->setState(Qt::Unchecked);
        pair.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair));
        saveArtefact(pair, QStringLiteral("tavrin_buttons_idle.png"));
    }
    {
        ButtonPair pair;
        pair.work->setState(Qt::Checked);
        pair.work->setTavrinWorkState(State::running);
        pair.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair));
        pair.work->startPulse();
        virtualLoop.loop.advanceInSteps(0.6, frame);
        pair.work->showRemainingTime(1134);
        // 1134 seconds show as 18:54. Of 3000 seconds they are 37.8 percent, so the slice starts
        // at 360 * 0.622 = 223.92 degrees. This comes after setState(), which would fill the ring
        // again.
        pair.work->setRemainingPercentage(1134.0 / 3000 * 100);
        saveArtefact(pair, QStringLiteral("tavrin_buttons_running.png"));
    }
    {
        ButtonPair pair;
        pair.rest->setState(Qt::Checked);
        pair.rest->setTavrinWorkState(State::running);
        pair.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair));
        pair.rest->startPulse();
        virtualLoop.loop.advanceInSteps(1.4, frame);
        pair.rest->showRemainingTime(245);
        // 245 of 600 seconds are about 40.8 percent, so the slice starts at 213 degrees, and the
        // labels show 04:05.
        pair.rest->setRemainingPercentage(245.0 / 600 * 100);
        saveArtefact(pair, QStringLiteral("tavrin_buttons_break.png"));
    }
}

// The breathing ring fills its gradients from cached pictures: what shows is what the raster
// engine's own gradient fills show.
TEST(TavrinButtonScreenshots, APulsingRingLooksAsTheRasterEngineDrawsIt)
{
    ScopedVirtualLoop virtualLoop;
    ButtonPair pair;
    pair.work->setState(Qt::Checked);
    pair.work->setTavrinWorkState(State::running);
    pair.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pair));
    pair.work->startPulse();
    virtualLoop.loop.advanceInSteps(0.8, frame);
    pair.work->setRemainingPercentage(62);
    PulsingSliceEditor& ring = pair.work->runningTimeSliceEditor();
    // If the cached pictures were not in use, the two grabs below would be drawn the same way and
    // the comparison would prove nothing.
    ASSERT_TRUE(ring.fillsFromGradientPictures());
    ASSERT_GT(pair.work->progressSlice().flow(), 0.1) << "the gradient has turned";
    saveArtefact(pair, QStringLiteral("tavrin_ring_pulsing.png"));
    const QImage ours = pair.work->grab().toImage();
    // No time passes on the virtual loop between the two grabs, so breathing and gradient stand
    // still and the way of filling is the one thing that changes.
    ring.setFillsFromGradientPictures(false);
    const QImage engine = pair.work->grab().toImage();
    ASSERT_EQ(ours.size(), engine.size());
    int worst = 0;
    int apart = 0;
    // Counts the pixels of the work slice, whose colours run from about (35, 120, 190) to (47,
    // 148, 209). Two pictures without any slice would also be equal, and this count rules that
    // out.
    int ringPixels = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QColor a = ours.pixelColor(x, y);
            const QColor b = engine.pixelColor(x, y);
            // The largest difference of the three colour channels, so a deviation in one channel
            // is not averaged away.
            const int difference = std::max({ std::abs(a.red() - b.red()),
                std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
            worst = std::max(worst, difference);
            // The comparison adds 1 or 0. Differences of up to 3 levels are put down to rounding
            // and not counted.
            apart += difference > 3;
            // The progress slice's blues.
            ringPixels += a.blue() > 150 && a.red() < 80;
        }
    }
    // Within a few levels everywhere but at the slice's corners, where its straight edge and
    // the ring's round one cross one pixel.
    EXPECT_LE(apart, 12);
    // Even the few pixels that are allowed to differ may be off by 16 levels at the most, so a
    // wrong colour at a corner would still fail.
    EXPECT_LE(worst, 16);
    EXPECT_GT(ringPixels, 1000) << "the progress slice is drawn";
}
