/*
 * Drives the slider widget with Qt mouse events, properties and painting, and checks what reaches
 * its users. The fixture connects signals, callback and delegate before each test: signals and
 * callback share one list so that their order can be compared, while the delegate keeps its own.
 * The selection is held as fractions of the value range, and a mouse x is divided by the width of
 * 200, so x = 100 stands for 0.5. The core inside the widget measures y upwards from the bottom,
 * the widget downwards from the top. The last test writes pictures for a person and compares one
 * pixel itself.
 */
#include "Artefacts.h"
#include "kit/RangeSlider.h"

#include "platform/RunLoop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps the tracking events in order but only the latest rectangle of each knob, since rectangles
// are reported again and again.
struct DelegateRecorder : RangeSliderDelegate {
    std::vector<std::string> events;
    QRectF lastStart;
    QRectF lastEnd;
    void rangeSliderDidBeginTracking(RangeSlider&) override { events.emplace_back("begin"); }
    void rangeSliderDidEndTracking(RangeSlider&) override { events.emplace_back("end"); }
    void startHandleRectChanged(RangeSlider&, const QRectF& r) override { lastStart = r; }
    void endHandleRectChanged(RangeSlider&, const QRectF& r) override { lastEnd = r; }
};

void send(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    // Qt's convention for mouse events: a move names no button of its own and lists the held ones
    // in buttons; a release names the left button, which is then no longer among the held ones.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    // sendEvent() handles the event before it returns, so the event can live on the stack and a
    // test can check the result on its next line.
    QApplication::sendEvent(&widget, &event);
}
void press(QWidget& w, QPointF at)
{
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void drag(QWidget& w, QPointF at)
{
    send(w, QEvent::MouseMove, at, Qt::LeftButton);
}
void release(QWidget& w, QPointF at)
{
    send(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

class RangeSliderTest : public ::testing::Test {
protected:
    RangeSliderTest()
    {
        slider.resize(200, 20);
        slider.setDelegate(&delegate);
        slider.setOnControlChanged([this](RangeSlider& s) {
            // The callback must be handed this very slider, not a copy or another one.
            EXPECT_EQ(&s, &slider);
            order.emplace_back("changed");
        });
        QObject::connect(&slider, &RangeSlider::startChanged, &slider,
            [this] { order.emplace_back("start"); });
        QObject::connect(
            &slider, &RangeSlider::endChanged, &slider, [this] { order.emplace_back("end"); });
        QObject::connect(&slider, &RangeSlider::lengthChanged, &slider,
            [this] { order.emplace_back("length"); });
    }
    RangeSlider slider;
    DelegateRecorder delegate;
    std::vector<std::string> order;
};

} // namespace

TEST_F(RangeSliderTest, ValueSignalsComeBeforeTheCallback)
{
    slider.setMaxValue(2);
    slider.setStart(0.5);
    // 0.5 in a range of 2 is the fraction 0.25. The end has not moved, so the list below has no
    // "end", and setMaxValue() added nothing to it either.
    EXPECT_EQ(slider.selection(), (SelectionRange { 0.25, 1 }));
    EXPECT_EQ(order, (std::vector<std::string> { "start", "length", "changed" }));
    order.clear();
    slider.setStart(0.5);
    EXPECT_TRUE(order.empty());
}

TEST_F(RangeSliderTest, PropertiesAreReachableByName)
{
    QSignalSpy maxSpy(&slider, &RangeSlider::maxValueChanged);
    EXPECT_TRUE(slider.setProperty("maxValue", 10.0));
    // setProperty() returns true for a declared property even when the setter turns the value
    // down. The refusal shows only in the value read back and in the single signal.
    EXPECT_TRUE(slider.setProperty("maxValue", -5.0));
    EXPECT_EQ(slider.property("maxValue").toDouble(), 10.0);
    EXPECT_EQ(maxSpy.count(), 1);
    EXPECT_TRUE(slider.setProperty("end", 5.0));
    EXPECT_EQ(slider.property("length").toDouble(), 5.0);
    slider.setProperty("snapsToIntegers", true);
    // From 0 to 5 the length is 5; with snapping on, both end units count and it becomes 6.
    EXPECT_EQ(slider.property("length").toDouble(), 6.0);
}

TEST_F(RangeSliderTest, DelegateGetsKnobRectanglesInWidgetCoordinates)
{
    // The core places the same knob at y 2.5 from the bottom; seen from the top that is 20 − 2.5 −
    // 16 = 1.5.
    EXPECT_EQ(slider.startKnobRect(), QRectF(0.5, 1.5, 8, 16));
    EXPECT_EQ(delegate.lastStart, QRectF(0.5, 1.5, 8, 16));
    EXPECT_EQ(slider.endKnobRect(), QRectF(191.5, 1.5, 8, 16));
    EXPECT_EQ(delegate.lastEnd, QRectF(191.5, 1.5, 8, 16));
    slider.resize(100, 10);
    slider.setKnobStyle(RangeSliderKnobStyle::circular);
    // A height of 10 leaves 6 for the knob, and a circular knob is as wide as it is high.
    EXPECT_EQ(slider.startKnobRect().size(), QSizeF(6, 6));
}

TEST_F(RangeSliderTest, ClickOnTheBarMovesTheNearerKnobAndTracksUntilRelease)
{
    // The knob centres are at x 4.5 and 195.5, so 100 is exactly midway; the end knob wins the tie
    // and jumps to 100 / 200.
    press(slider, { 100, 10 });
    EXPECT_EQ(slider.selection(), (SelectionRange { 0, 0.5 }));
    drag(slider, { 50, 12 });
    EXPECT_EQ(slider.selection(), (SelectionRange { 0, 0.25 }));
    release(slider, { 50, 12 });
    // The gesture is already over, so this second release must not add another "end".
    release(slider, { 50, 12 });
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "begin", "end" }));
}

TEST_F(RangeSliderTest, KnobHitTestUsesTheFlippedPoint)
{
    // Qt row 17 is inside the knob (1.5 … 17.5), row 18.5 below it: a bar click then.
    slider.setAllowClicksOnBarToMoveSliders(false);
    // Measured from the bottom this is 20 − 18.6 = 1.4, under the knob's edge at 2.5. With bar
    // clicks off such a press chooses no knob, so neither "begin" nor "end" is sent.
    press(slider, { 4, 18.6 });
    release(slider, { 4, 18.6 });
    EXPECT_TRUE(delegate.events.empty());
    // Row 17 is 3 from the bottom and hits the knob, so the drag to x 100 moves the start to 0.5.
    press(slider, { 4, 17 });
    drag(slider, { 100, 17 });
    release(slider, { 100, 17 });
    EXPECT_EQ(slider.selection(), (SelectionRange { 0.5, 1 }));
    EXPECT_EQ(delegate.events, (std::vector<std::string> { "begin", "end" }));
}

TEST_F(RangeSliderTest, DisabledWidgetIgnoresTheMouseAndDrawsPaler)
{
    slider.setEnabled(false);
    EXPECT_FALSE(slider.core().isEnabled());
    press(slider, { 100, 10 });
    drag(slider, { 150, 10 });
    release(slider, { 150, 10 });
    EXPECT_EQ(slider.selection(), (SelectionRange { 0, 1 }));
    EXPECT_TRUE(delegate.events.empty());
    EXPECT_TRUE(order.empty());

    QImage enabledImage(200, 20, QImage::Format_ARGB32_Premultiplied);
    // The copy shares its pixels until fill() writes to one of them, which then gives each image
    // its own.
    QImage disabledImage = enabledImage;
    for (auto [image, on] :
        { std::pair { &enabledImage, true }, std::pair { &disabledImage, false } }) {
        slider.setEnabled(on);
        image->fill(Qt::white);
        QPainter painter(image);
        slider.core().paint(painter, image->size());
    }
    const QColor bright = enabledImage.pixelColor(100, 10);
    const QColor pale = disabledImage.pixelColor(100, 10);
    // The default yellow holds hardly any blue, so a wash towards white shows best in this
    // channel.
    EXPECT_GT(pale.blue(), bright.blue() + 40); // washed towards white
}

TEST_F(RangeSliderTest, AnimatedMoveBlocksForAQuarterSecondAndRunsNoQueuedWork)
{
    slider.show();
    // A hidden widget is not painted, and the frame count below needs real paints.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    slider.setMaxValue(10);
    bool queuedRan = false;
    bool timerRan = false;
    bool ranDuringAnimation = false;
    // Queued only after the wait above, because that wait runs the event loop and would have run
    // both jobs early.
    RunLoop::main().post([&] { queuedRan = true; });
    QTimer::singleShot(0, &slider, [&] { timerRan = true; });
    int changes = 0;
    slider.setOnControlChanged([&](RangeSlider&) {
        ++changes;
        // Looks at the flags at the moment the new values are reported, while the animated call
        // has not returned yet.
        ranDuringAnimation = queuedRan || timerRan;
    });
    int paints = 0;
    struct Counter : RangeSliderDelegate {
        // Each painting reports the start knob's rectangle, so counting these reports counts
        // frames.
        int* paints;
        void startHandleRectChanged(RangeSlider&, const QRectF&) override { ++*paints; }
    } counter;
    counter.paints = &paints;
    slider.setDelegate(&counter);

    QElapsedTimer clock;
    clock.start();
    slider.setStartAndEnd(true, 2, 8);
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;

    // The lower bound sits a little under a quarter of a second, as the timer is read in whole
    // milliseconds; the upper one leaves room for a slow machine.
    EXPECT_GE(elapsed, 0.24);
    EXPECT_LT(elapsed, 0.8);
    EXPECT_DOUBLE_EQ(slider.start(), 2);
    EXPECT_DOUBLE_EQ(slider.end(), 8);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(ranDuringAnimation);
    EXPECT_FALSE(queuedRan);
    EXPECT_FALSE(timerRan);
    EXPECT_GT(paints, 5); // frames were painted while the call blocked
    // Only now does the event loop turn, which shows that both jobs were held back and not lost.
    QApplication::processEvents();
    EXPECT_TRUE(queuedRan);
    EXPECT_TRUE(timerRan);
    // The counter dies with this test's scope, while the slider belongs to the fixture and lives
    // longer, so it must let go of the pointer first.
    slider.setDelegate(nullptr);
}

// The picture a person looks at: every colour style with both knob styles, then disabled.
TEST(RangeSliderArtefact, ScreenshotOfAllStyles)
{
    const QSize cell(220, 22);
    const int margin = 12;
    const std::vector<RangeSliderColorStyle> styles { RangeSliderColorStyle::yellow,
        RangeSliderColorStyle::blue, RangeSliderColorStyle::magenta,
        RangeSliderColorStyle::system };
    // One row for each colour style and one more for the disabled look.
    const int rows = static_cast<int>(styles.size()) + 1;
    const qreal ratio = 2;
    // In logical units the sheet is 2 × 220 + 3 × 12 = 476 wide and 5 × 22 + 6 × 12 = 182 high;
    // twice that makes 952 × 364 pixels.
    QImage sheet(
        QSize(2 * cell.width() + 3 * margin, rows * cell.height() + (rows + 1) * margin) * ratio,
        QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(QApplication::palette().color(QPalette::Window));
    QPainter painter(&sheet);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 2; ++column) {
            RangeSlider slider;
            slider.resize(cell);
            slider.setMaxValue(10);
            slider.setStartAndEnd(false, 2 + row * 0.5, 7 + column);
            // Row 4 has no style of its own: the index stops at 3, so it repeats the system style,
            // and setEnabled() below turns only this row off.
            slider.setColorStyle(styles[static_cast<size_t>(std::min(row, 3))]);
            slider.setKnobStyle(
                column == 0 ? RangeSliderKnobStyle::square : RangeSliderKnobStyle::circular);
            slider.setEnabled(row < 4);
            painter.save();
            painter.translate(
                margin + column * (cell.width() + margin), margin + row * (cell.height() + margin));
            // Goes straight to the core, so the slider needs no window and is never shown.
            slider.core().paint(painter, QSizeF(cell));
            painter.restore();
        }
    }
    painter.end();

    const QString path = artefactPath(QStringLiteral("range_slider_styles.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();

    // One slider of each knob style, magnified, for the pixel details (edges, shadow).
    QImage detail(QSize(2 * 120 + 3 * 6, 20 + 12) * 6, QImage::Format_ARGB32_Premultiplied);
    detail.setDevicePixelRatio(6);
    detail.fill(QApplication::palette().color(QPalette::Window));
    QPainter zoom(&detail);
    for (int column = 0; column < 2; ++column) {
        RangeSliderCore core;
        core.setMaxValue(10);
        core.setStartAndEnd(false, 3, 7);
        core.setKnobStyle(
            column == 0 ? RangeSliderKnobStyle::square : RangeSliderKnobStyle::circular);
        zoom.save();
        // The step of 126 is one slider of 120 plus a margin of 6; the pixel ratio of 6 does the
        // magnifying.
        zoom.translate(6 + column * 126, 6);
        core.paint(zoom, QSizeF(120, 20));
        zoom.restore();
    }
    zoom.end();
    ASSERT_TRUE(detail.save(artefactPath(QStringLiteral("range_slider_detail.png"))));

    // The widget paints the same picture as the core.
    RangeSlider widget;
    widget.resize(cell);
    widget.setColorStyle(RangeSliderColorStyle::blue);
    QImage viaCore(cell, QImage::Format_ARGB32_Premultiplied);
    viaCore.fill(Qt::transparent);
    {
        QPainter p(&viaCore);
        widget.core().paint(p, QSizeF(cell));
    }
    QImage viaWidget(cell, QImage::Format_ARGB32_Premultiplied);
    viaWidget.fill(Qt::transparent);
    // With no flags set, render() leaves out the window background that its default flags would
    // draw, so only the slider's own painting lands on the transparent image.
    widget.render(&viaWidget, QPoint(), QRegion(), QWidget::RenderFlags());
    // The point is the centre of the 220 × 22 cell, inside the coloured bar.
    EXPECT_EQ(viaWidget.pixelColor(110, 11), viaCore.pixelColor(110, 11));
}
