// The session editor photographed offscreen for a person to look at: a session from 23:30 to
// 00:30 under the dial of the later day, in plain and in zoom mode, and a break alone as a
// log's popover shows it. The pictures go to artefacts/ in the build folder; the test checks
// a few of their pixels.
#include "Artefacts.h"
#include "RunEditorTestSupport.h"

#include <QDir>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Whether some pixel of `area` in `image` passes `test`.
bool anyPixel(const QImage& image, const QRect& area, const std::function<bool(QColor)>& test)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

class RunEditorScreenshot : public RunEditorTest {
protected:
    QImage photograph(const QString& name)
    {
        QApplication::processEvents();
        const QImage image = editor->grab().toImage();
        EXPECT_TRUE(image.save(artefactPath(name))) << artefactPath(name).toStdString();
        return image;
    }
    // The part of the picture that `widget` covers.
    QRect areaOf(const QWidget* widget) const
    {
        return QRect(widget->mapTo(editor.get(), QPoint(0, 0)), widget->size());
    }
    // Between the knobs, where the bar shows the session's colour.
    QRect selectionArea()
    {
        RangeSlider& s = slider();
        const QRectF start = s.startKnobRect();
        const QRectF end = s.endKnobRect();
        const QPoint origin = s.mapTo(editor.get(), QPoint(0, 0));
        return QRect(QPoint(int(start.right()) + 2, 0) + origin,
            QPoint(int(end.left()) - 2, s.height() - 1) + origin);
    }
};

TEST_F(RunEditorScreenshot, AMidnightSessionInPlainAndZoomMode)
{
    auto task = makeTask(QStringLiteral("Writing"), 1);
    makeRun(task, rome(2024, 1, 1, 20), rome(2024, 1, 1, 21, 40));
    auto night = makeRun(task, rome(2024, 1, 1, 23, 30), rome(2024, 1, 2, 0, 30));
    night->setRunDescription(QStringLiteral("Release notes"));
    makeRun(task, rome(2024, 1, 2, 3), rome(2024, 1, 2, 4));
    setNow(rome(2024, 1, 2, 10));
    delegate.held = task->sessions();
    makeEditor(QSize(460, 170), true);
    embed(night, rome(2024, 1, 2));

    const QImage plain = photograph(QStringLiteral("session-editor-plain.png"));
    const QColor off = TavrinRunEditor::offDayColor();
    EXPECT_TRUE(anyPixel(plain, areaOf(editor->runDateField()), [&](QColor c) {
        return near(c, off);
    })) << "the start date in the off-day colour";
    EXPECT_TRUE(anyPixel(plain, areaOf(editor->startStackView()), [&](QColor c) {
        return near(c, off);
    })) << "the start time in the off-day colour";
    EXPECT_FALSE(anyPixel(plain, areaOf(editor->endStackView()), [&](QColor c) {
        return near(c, off, 25);
    })) << "the end time in the label colour";
    EXPECT_TRUE(anyPixel(plain, selectionArea(), [](QColor c) {
        return c.blue() > 200 && c.red() < 120;
    })) << "a work session's blue between the knobs";

    editor->toggleZoom();
    ASSERT_EQ(editor->maxDuration(), 3 * 3600);
    const QImage zoom = photograph(QStringLiteral("session-editor-zoom.png"));
    EXPECT_TRUE(editor->zoomSpanView()->isVisible());
    EXPECT_TRUE(
        anyPixel(zoom, selectionArea(), [](QColor c) { return c.blue() > 200 && c.red() < 120; }));
    EXPECT_NE(plain, zoom);
}

TEST_F(RunEditorScreenshot, ABreakAloneInALogsPopover)
{
    auto task = makeTask(QStringLiteral("Writing"), 1);
    auto pause = makeRun(
        task, rome(2024, 1, 1, 10, 30), rome(2024, 1, 1, 10, 45), QStringLiteral("break"));
    pause->setRunDescription(QStringLiteral("Coffee"));
    setNow(rome(2024, 1, 1, 18));
    makeEditor(QSize(460, 170), true);
    alone(pause);
    const QImage image = photograph(QStringLiteral("session-editor-break.png"));
    EXPECT_TRUE(anyPixel(image, selectionArea(), [](QColor c) {
        return c.red() > 200 && c.blue() > 200 && c.green() < 120;
    })) << "a break's magenta between the knobs";
    EXPECT_EQ(editor->runDateField()->text(), QStringLiteral("1 January 2024"));
}

} // namespace
