// Drawing of the slice editor into images: disc, crown, clock face, slices, rubber band.
#include "Artefacts.h"
#include "kit/SliceEditor.h"
#include "kit/SliceEditorTicks.h"

#include "SliceTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

using namespace slicetest;

namespace {
// The default locale is process-wide, so a test that needs a certain clock or language holds one
// of these for its scope. The destructor puts back the C locale rather than the previous default,
// so an inner scope would not restore an outer one.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(QLocale::c()); }
};

// An editor that draws nothing of its own: no outline, no clock face.
std::shared_ptr<SliceEditor> bareEditor(std::vector<SlicePtr> slices = {})
{
    // With no foreground colour and no ticks, pixels that a test finds coloured come from what
    // that test itself added, and an editor without slices paints a fully transparent image.
    auto editor = std::make_shared<SliceEditor>();
    editor->setForegroundColor(std::nullopt);
    editor->setTicks({});
    editor->setSlices(std::move(slices));
    editor->setSize(QSizeF(200, 200));
    return editor;
}

// Probing the middle of the ring keeps clear of its antialiased edges, which is why tests can
// compare the colour there exactly. The point has y pointing up, with 0 degrees at the top and
// angles running clockwise.
QPointF ringPoint(const SliceEditor& e, double degrees)
{
    return dialPoint(e, degrees, midRing(e));
}

// Keeps the layout's order, so a comparison checks the sequence of the labels as well as their
// texts.
std::vector<std::string> labelTexts(const SliceEditorTicks::Layout& layout)
{
    std::vector<std::string> out;
    for (const auto& label : layout.labels)
        out.push_back(label.text.toStdString());
    return out;
}

// Counts a pixel as soon as its alpha is above zero, so a faint antialiased edge counts too and a
// result of 0 means that nothing at all was painted.
int countOpaque(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).alpha() > 0;
    return n;
}
} // namespace

TEST(SliceEditorDrawing, RedQuarterIsRedAtItsMiddleAndClearElsewhere)
{
    // The slice spans 0 to 90, so 45 is its middle and 135 lies well past its end, where the crown
    // has to stay transparent.
    auto editor = makeEditor({ std::make_shared<Slice>(0, 90, QColor(255, 0, 0)) });
    const QImage image = paintEditor(*editor);
    EXPECT_EQ(pixelAt(image, ringPoint(*editor, 45)), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(image, ringPoint(*editor, 135)).alpha(), 0);
}

TEST(SliceEditorDrawing, WithNothingToDrawOnlySlicesShowButTheCrownPathIsKept)
{
    auto editor = bareEditor();
    EXPECT_EQ(countOpaque(paintEditor(*editor)), 0);
    // Asserted rather than expected because the next two lines dereference the optional. They
    // check that the path is a ring: 200 degrees lies in the band, while the centre lies in the
    // hole.
    ASSERT_TRUE(editor->crownPath());
    EXPECT_TRUE(editor->crownPath()->contains(ringPoint(*editor, 200)));
    EXPECT_FALSE(editor->crownPath()->contains(QPointF(100, 100)));
}

TEST(SliceEditorDrawing, SelectedSliceShowsItsOutlineAndOnlyTheFocusedOneItsHandles)
{
    auto s = std::make_shared<Slice>(0, 90, QColor(255, 0, 0));
    RecordingDelegate delegate;
    auto editor = bareEditor({ s });
    editor->setDelegate(&delegate);
    // This probe sits on the outer edge of the slice, where the outline runs. The outline darkens
    // the red there, so the test looks for a drop of more than 60 instead of an exact colour.
    const QPointF edge = dialPoint(*editor, 45, 89.5);
    // Zero degrees is the start edge, at (100, 189.5). The offset leads to (98.5, 191.5), left of
    // the slice and beyond the ring, where only the start handle can leave colour.
    const QPointF handle = dialPoint(*editor, 0, 89.5) + QPointF(-1.5, 2);
    const QImage plain = paintEditor(*editor);
    s->setSelected(true);
    const QImage selected = paintEditor(*editor);
    EXPECT_LT(pixelAt(selected, edge).red(), pixelAt(plain, edge).red() - 60);
    EXPECT_EQ(pixelAt(selected, handle).alpha(), 0) << "selected but not focused: no handles";
    // Focus comes on top of the selection made above; the same probe, clear until now, must then
    // be nearly opaque.
    s->setFocused(true);
    EXPECT_GT(pixelAt(paintEditor(*editor), handle).alpha(), 200);
    // The delegate now lists the end handle alone, so the start handle under the probe has to
    // disappear although the slice is still selected and focused.
    delegate.handles = [](const SlicePtr&) { return Slice::HandleSet { Slice::Handle::end }; };
    EXPECT_EQ(pixelAt(paintEditor(*editor), handle).alpha(), 0) << "only the handles listed";
}

TEST(SliceEditorDrawing, FocusedSliceIsDrawnOnTop)
{
    // Both slices cover 45 degrees. Without focus the later one in the list wins and the probe is
    // red; focusing the earlier one lifts it above and turns the same probe blue.
    auto under = std::make_shared<Slice>(0, 90, QColor(0, 0, 255));
    auto over = std::make_shared<Slice>(30, 60, QColor(255, 0, 0));
    auto editor = bareEditor({ under, over });
    EXPECT_EQ(pixelAt(paintEditor(*editor), ringPoint(*editor, 45)), QColor(255, 0, 0));
    under->setFocused(true);
    EXPECT_EQ(pixelAt(paintEditor(*editor), ringPoint(*editor, 45)), QColor(0, 0, 255));
}

TEST(SliceEditorDrawing, CrownColourAndBackgroundColour)
{
    auto editor = bareEditor();
    editor->setCrownColor(QColor(0, 255, 0));
    editor->setBackgroundColor(QColor(0, 0, 255));
    const QImage image = paintEditor(*editor);
    // The three probes take one region each: the ring, the hole at the centre, and a corner about
    // 137 points from the centre, beyond the disc's radius.
    EXPECT_EQ(pixelAt(image, ringPoint(*editor, 100)), QColor(0, 255, 0));
    EXPECT_EQ(pixelAt(image, QPointF(100, 100)), QColor(0, 0, 255));
    EXPECT_EQ(pixelAt(image, QPointF(3, 3)).alpha(), 0) << "outside the disc";
}

TEST(SliceEditorDrawing, RadialCrownGradientPaintsNothingInsideItsStartCircle)
{
    // The gradient's circles come from the full bounds: 100 - 50 to 100 about the centre, so the
    // inner 10.5 points of the ring (39.5 to 50 from the centre) stay clear.
    auto editor = bareEditor();
    editor->setCrownGradient(SliceGradient(QColor(255, 0, 0), QColor(0, 0, 255)));
    const QImage image = paintEditor(*editor);
    // A radius of 44 lies in the ring but before the gradient's start circle at 50, so it stays
    // transparent.
    EXPECT_EQ(pixelAt(image, dialPoint(*editor, 100, 44)).alpha(), 0);
    // The position along the gradient is (radius - 50) / 50: 52 gives 0.04, almost pure red, and
    // 88 gives 0.76, mostly blue. Comparing the channels avoids depending on exact interpolation.
    const QColor near = pixelAt(image, dialPoint(*editor, 100, 52));
    const QColor far = pixelAt(image, dialPoint(*editor, 100, 88));
    EXPECT_GT(near.red(), near.blue());
    EXPECT_GT(far.blue(), far.red());
    EXPECT_GT(far.alpha(), 200);
}

TEST(SliceEditorDrawing, LinearCrownGradientRunsBottomToTop)
{
    auto editor = bareEditor();
    editor->setCrownGradient(SliceGradient(QColor(255, 0, 0), QColor(0, 0, 255)));
    editor->setCrownGradientStyle(GradientStyle::linear);
    const QImage image = paintEditor(*editor);
    // The middle of the ring is a little way in from the gradient's two ends, so the colours are
    // slightly mixed and the checks use thresholds instead of equality.
    const QColor bottom = pixelAt(image, ringPoint(*editor, 180));
    const QColor top = pixelAt(image, ringPoint(*editor, 0));
    EXPECT_GT(bottom.red(), 200);
    EXPECT_GT(top.blue(), 200);
}

TEST(SliceEditorDrawing, TintedBackgroundImageShowsTheTintWhereTheImageIsOpaque)
{
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture is handed on, since an image should
        // not be used elsewhere while a painter is still active on it.
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, 20, 40), Qt::black); // left half opaque
    }
    auto editor = bareEditor();
    editor->setBackgroundColor(QColor(0, 0, 255));
    editor->setBackgroundImage(picture);
    editor->setBackgroundImageTint(QColor(255, 0, 0));
    // Drawn over an opaque backdrop: the transparent half of the image must show the backdrop,
    // not a hole punched through it, and neither the tint nor the disc fill.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter has to be finished before the pixels are read below, hence the scope.
        QPainter painter(&image);
        editor->paint(painter, QSizeF(200, 200));
    }
    // The 40 point picture is centred in the 200 point view and covers 80 to 120 both ways. So x =
    // 90 falls in its opaque left half, x = 110 in its transparent right half, and y = 140 outside
    // it.
    EXPECT_EQ(pixelAt(image, QPointF(90, 100)), QColor(255, 0, 0)) << "opaque half: the tint";
    EXPECT_EQ(pixelAt(image, QPointF(110, 100)), QColor(Qt::white)) << "transparent half";
    EXPECT_EQ(pixelAt(image, QPointF(100, 140)), QColor(0, 0, 255)) << "the disc outside the image";
}

TEST(SliceEditorDrawing, UntintedBackgroundImageIsDrawnUprightAtItsSize)
{
    QImage picture(40, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.fillRect(QRect(0, 0, 40, 10), QColor(0, 255, 0)); // a band along the top
    }
    auto editor = bareEditor();
    editor->setBackgroundImage(picture);
    const QImage image = paintEditor(*editor);
    // The picture covers 80 to 120, and its top ten rows become y 110 to 120 because y points up.
    // A picture drawn upside down would colour 80 to 90 instead, which the second probe at 85
    // rules out.
    EXPECT_EQ(pixelAt(image, QPointF(100, 115)), QColor(0, 255, 0)) << "the top band is on top";
    EXPECT_EQ(pixelAt(image, QPointF(100, 85)).alpha(), 0);
}

TEST(SliceEditorDrawing, FirstDrawingOfPlainSlicesLooksAsTheirKeptPictures)
{
    // New slices are drawn directly the first time (through masks, on this thread) and from
    // their kept pictures afterwards: both look the same.
    for (const GradientStyle style : { GradientStyle::radial, GradientStyle::linear }) {
        std::vector<SlicePtr> slices;
        for (int i = 0; i < 12; ++i) {
            // Each slice takes 24 of its 30 degrees, leaving a gap of 6, so the comparison also
            // covers many slice edges and not just their fills.
            auto s = std::make_shared<Slice>(i * 30.0, i * 30.0 + 24.0);
            s->setGradient(i % 2 ? SliceGradient(SliceColors::rgb(0.184, 0.58, 0.819),
                               SliceColors::rgb(0.137, 0.47, 0.745))
                                 : SliceGradient(SliceColors::rgb(0.749, 0.352, 0.949),
                                     SliceColors::rgb(0.6, 0.333, 0.733)));
            s->setGradientStyle(style);
            // A different angle for each slice makes the linear style run in twelve directions, so
            // a picture with a wrongly turned gradient would show up.
            s->setGradientAngle(i * 30.0);
            slices.push_back(s);
        }
        auto editor = bareEditor(slices);
        editor->setThickness(40);
        // This has to be the very first paint of these slices, because only then are they drawn
        // directly. The second paint is discarded, and the third is the one that shows the kept
        // pictures.
        const QImage first = paintEditor(*editor);
        paintEditor(*editor); // the pictures are made
        const QImage kept = paintEditor(*editor);
        const QString kind
            = style == GradientStyle::radial ? QStringLiteral("radial") : QStringLiteral("linear");
        // Both images are written before the comparison so that they can be looked at when it
        // fails. The result of saving is not checked here.
        first.save(artefactPath(
            QStringLiteral("slice-editor-first-drawing-") + kind + QStringLiteral(".png")));
        kept.save(artefactPath(
            QStringLiteral("slice-editor-kept-pictures-") + kind + QStringLiteral(".png")));
        // The largest difference in a single channel of a single pixel, so one bad pixel is enough
        // to fail and cannot be averaged away.
        int worst = 0;
        // Guards the comparison: two empty images would also be equal, so a good part of the kept
        // image must be covered.
        int covered = 0;
        for (int y = 0; y < first.height(); ++y) {
            for (int x = 0; x < first.width(); ++x) {
                const QRgb a = first.pixel(x, y);
                const QRgb b = kept.pixel(x, y);
                covered += qAlpha(b) > 0;
                worst = std::max(
                    { worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
            }
        }
        EXPECT_GT(covered, 5000) << kind.toStdString();
        // Masks and pictures may round differently, so a difference of up to 3 of 255 steps is
        // accepted.
        EXPECT_LE(worst, 3) << kind.toStdString();
        // A slice's middle shows its own colours.
        const QColor middle = pixelAt(first, ringPoint(*editor, 12));
        EXPECT_GT(middle.red(), 120) << kind.toStdString();
        EXPECT_GT(middle.blue(), 150) << kind.toStdString();
    }
}

TEST(SliceEditorDrawing, RubberBandIsDashed)
{
    auto editor = makeEditor({}, { 200, 200 });
    editor->setForegroundColor(std::nullopt);
    editor->setTicks({});
    // Start a band on the empty crown.
    const QPointF anchor = widgetPoint(*editor, 45, midRing(*editor));
    editor->mouseDown(mouseAt(anchor));
    // Widget coordinates have y pointing down, so this drags left and down and opens a band 30 by
    // 30.
    editor->mouseDragged(mouseAt(anchor + QPointF(-30, 30)));
    ASSERT_TRUE(editor->selectionRect());
    const QImage image = paintEditor(*editor);
    // The band is in coordinates with y pointing up, so its bottom(), the larger y, is the upper
    // edge on screen, and 200 minus it gives the image row to scan.
    const QRectF band = *editor->selectionRect();
    int on = 0, off = 0;
    // Walks along that edge and skips two pixels at each end to avoid the corners. A solid line
    // would leave `off` at 0 and a missing one would leave `on` at 0, so both must be present.
    for (int x = static_cast<int>(band.left()) + 2; x < static_cast<int>(band.right()) - 2; ++x)
        (image.pixelColor(x, static_cast<int>(200 - band.bottom())).alpha() > 0 ? on : off)++;
    EXPECT_GT(on, 5);
    EXPECT_GT(off, 5);
}

TEST(SliceEditorTicks, TwelveHourLabelsWithAmAndPm)
{
    ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(SliceEditorTicks::uses24HourClock());
    SliceEditorTicks face;
    const auto& layout = face.layout(QRectF(60.5, 60.5, 279, 279));
    // One tick for each half hour: 24 * 2 = 48.
    EXPECT_EQ(layout.lines.size(), 48u);
    std::vector<std::string> expected;
    for (int h = 0; h < 24; ++h) {
        // Midnight stays 0 and noon stays 12; only the hours after noon wrap, so 13 becomes 1 and
        // 23 becomes 11. AM follows the 6 and PM the 18, giving 26 labels in all.
        expected.push_back(std::to_string(h > 12 ? h - 12 : h));
        if (h == 6)
            expected.push_back(QLocale().amText().toStdString());
        if (h == 18)
            expected.push_back(QLocale().pmText().toStdString());
    }
    EXPECT_EQ(labelTexts(layout), expected);
    // The expected texts come from the same locale as the face, so this pins one of them to a
    // literal. Hours 0 to 6 take the indices 0 to 6, which puts AM at 7.
    EXPECT_EQ(expected[7], "AM");
}

TEST(SliceEditorTicks, TwentyFourHourLabels)
{
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(SliceEditorTicks::uses24HourClock());
    SliceEditorTicks face;
    std::vector<std::string> expected;
    for (int h = 0; h < 24; ++h)
        expected.push_back(std::to_string(h));
    // Exactly 24 labels, 0 to 23, with no AM or PM entry between them.
    EXPECT_EQ(labelTexts(face.layout(QRectF(0, 0, 300, 300))), expected);
}

TEST(SliceEditorTicks, GeometryOfTheFace)
{
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    SliceEditorTicks face;
    const QRectF rect(0, 0, 300, 300);
    const auto& layout = face.layout(rect);
    // With a 300 point face rt is 150 and m is 7.5, so midnight's tick ends at y = 150 + 150 - 7.5
    // = 292.5 and is 150 / 7.5 = 20 long.
    const double rt = 150, m = rt / 20;
    // Midnight at the top hangs inward from m inside the edge, Rt / 7.5 long.
    EXPECT_NEAR(layout.lines[0].line.p2().y(), 150 + rt - m, 1e-9);
    EXPECT_NEAR(layout.lines[0].line.length(), rt / 7.5, 1e-9);
    // Ticks are half an hour apart, so index 12 is 6:00, a quarter of the way round the 24-hour
    // dial.
    EXPECT_NEAR(layout.lines[12].line.p2().x(), 150 + rt - m, 1e-9) << "6:00 at the right";
    // Index 2 is a full hour and 10 long, index 1 a half hour and 5 long.
    EXPECT_NEAR(layout.lines[2].line.length(), rt / 15, 1e-9);
    EXPECT_NEAR(layout.lines[1].line.length(), rt / 30, 1e-9);
    EXPECT_EQ(layout.lines[0].tone, SliceEditorTicks::Tone::label);
    EXPECT_EQ(layout.lines[1].tone, SliceEditorTicks::Tone::tertiary);
    // The noon label sits straight below the centre, inside its tick.
    const QRectF noon = layout.labels[12].rect;
    EXPECT_NEAR(noon.center().x(), 150, 1e-9);
    // The noon tick reaches up to y = 27.5, and the label's centre lies one label height above
    // that, which leaves half a height of space between them.
    EXPECT_NEAR(noon.center().y(), 150 - (rt - m - rt / 7.5) + noon.height(), 1e-9);
}

TEST(SliceEditorTicks, LayoutIsCachedPerSizeAndLocale)
{
    ScopedLocale locale(QLocale(QLocale::German, QLocale::Germany));
    SliceEditorTicks face;
    face.layout(QRectF(0, 0, 300, 300));
    face.layout(QRectF(0, 0, 300, 300));
    // The second call with the same rectangle and locale must reuse the layout, so two calls count
    // as one build.
    EXPECT_EQ(face.layoutBuilds(), 1);
    face.layout(QRectF(0, 0, 301, 301));
    EXPECT_EQ(face.layoutBuilds(), 2);
    // Changes the default inside the running scope, with the rectangle unchanged, so the third
    // build can only come from the locale. ScopedLocale still resets the default at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    face.layout(QRectF(0, 0, 301, 301));
    EXPECT_EQ(face.layoutBuilds(), 3);
}

TEST(SliceEditorTicks, RemovingTheTicksRemovesOnlyTheFace)
{
    auto editor = std::make_shared<SliceEditor>();
    // The outline is removed first so that the remaining pixels belong to the clock face alone;
    // otherwise the count after setTicks could not drop to 0.
    editor->setForegroundColor(std::nullopt);
    const int withFace = countOpaque(paintEditor(*editor));
    editor->setTicks({});
    EXPECT_GT(withFace, 200);
    EXPECT_EQ(countOpaque(paintEditor(*editor)), 0);
}

TEST(SliceEditorDrawing, SampleScreenshot)
{
    ScopedLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    auto editor = std::make_shared<SliceEditor>();
    editor->prepareForInterfaceBuilder();
    editor->setCrownGradient(
        SliceGradient(SliceColors::grey(0.71224135, 0.35), SliceColors::grey(0.87864393, 0.35)));
    const auto& slices = editor->slices();
    // Relies on the sample providing at least five slices. Selecting and focusing one puts an
    // outline and handles into the picture.
    slices[4]->setSelected(true);
    slices[4]->setFocused(true);
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    // An opaque ground is needed because the crown's gradient has an alpha of only 0.35 and would
    // otherwise be saved half transparent.
    image.fill(QColor(246, 246, 246));
    {
        QPainter painter(&image);
        editor->paint(painter, QSizeF(400, 400));
    }
    // The sectors are where the sample says, in their colours.
    EXPECT_EQ(pixelAt(image, ringPoint(*editor, 30)), QColor(255, 31, 73));
    EXPECT_EQ(pixelAt(image, ringPoint(*editor, 280)), QColor(0, 100, 255));
    EXPECT_NE(pixelAt(image, ringPoint(*editor, 195)), QColor(0, 100, 255))
        << "the gap before Blue";

    EXPECT_TRUE(image.save(artefactPath(QStringLiteral("slice_sample.png"))));
}

namespace {
// Counts the real draw calls and passes them on, so the slice still looks right. A paint that
// reuses a kept picture does not come through here and leaves the count alone.
class CountingSlice : public Slice {
public:
    using Slice::Slice;
    int draws = 0;
    void draw(QPainter& painter, HandleSet handles, std::optional<Handle> focused,
        const std::optional<QTransform>& transform) override
    {
        ++draws;
        Slice::draw(painter, handles, focused, transform);
    }
};
} // namespace

TEST(SliceEditorDrawing, UnchangedSlicesAreNotRedrawnFromScratch)
{
    auto first = std::make_shared<CountingSlice>(0, 90, QColor(255, 0, 0));
    auto second = std::make_shared<CountingSlice>(180, 200, QColor(0, 0, 255));
    auto editor = bareEditor({ first, second });
    // Drawn directly the first time, into a kept picture the second, then only the picture.
    for (int i = 0; i < 4; ++i)
        paintEditor(*editor);
    EXPECT_EQ(first->draws, 2);
    EXPECT_EQ(second->draws, 2);
    EXPECT_EQ(pixelAt(paintEditor(*editor), ringPoint(*editor, 45)), QColor(255, 0, 0))
        << "the kept picture is drawn";

    // What shows in a slice's picture renews it, and only its own.
    first->setSelected(true);
    // After a change the cycle starts again: the first paint draws directly and the second into a
    // new picture, so the count of `first` goes from 2 to 4 while `second` stays on its picture.
    paintEditor(*editor);
    paintEditor(*editor);
    EXPECT_EQ(first->draws, 4);
    EXPECT_EQ(second->draws, 2);
    second->setRange(180, 220);
    first->setGradient(SliceGradient(Qt::red, Qt::blue));
    // Both slices changed and only one paint follows, so each count rises by exactly one.
    paintEditor(*editor);
    EXPECT_EQ(first->draws, 5);
    EXPECT_EQ(second->draws, 3);
    second->setFocused(true);
    paintEditor(*editor);
    EXPECT_EQ(second->draws, 4) << "its handles appear";
    paintEditor(*editor);
    // 210 lies in the widened range 180 to 220 but outside the old 180 to 200, so blue here proves
    // that the picture is the new one. This paint reuses it, and the count stops at 5.
    EXPECT_EQ(pixelAt(paintEditor(*editor), ringPoint(*editor, 210)), QColor(0, 0, 255));
    EXPECT_EQ(second->draws, 5);
}

TEST(SliceEditorDrawing, ScaledPaintersDrawSlicesDirectly)
{
    auto s = std::make_shared<CountingSlice>(0, 90, QColor(255, 0, 0));
    auto editor = bareEditor({ s });
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int i = 0; i < 2; ++i) {
        // A new painter for each pass, so that the scale starts from 1 again and does not grow to
        // 4.
        QPainter painter(&image);
        painter.scale(2, 2);
        editor->paint(painter, QSizeF(200, 200));
    }
    EXPECT_EQ(s->draws, 2);
    const QPointF p = ringPoint(*editor, 45);
    // Turns the y-up point into an image position: flip it within the 200 point view first, then
    // double it for the scaled painter.
    EXPECT_EQ(image.pixelColor(static_cast<int>(2 * p.x()), static_cast<int>(2 * (200 - p.y()))),
        QColor(255, 0, 0));
}
