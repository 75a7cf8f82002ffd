// Linear gradient fills from cached pictures: the same pixels as the raster engine's own
// gradient fill, on the painting thread only.
#include "kit/GradientFill.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

QPainterPath annulus(const QPointF& centre, double inner, double outer)
{
    QPainterPath path;
    // Both ellipses are wound the same way, so the default winding of Qt::WindingFill would fill
    // the hole too. Odd-even counting leaves the inner one open.
    path.setFillRule(Qt::OddEvenFill);
    path.addEllipse(centre, outer, outer);
    path.addEllipse(centre, inner, inner);
    return path;
}

QPainterPath quarter(const QPointF& centre, double inner, double outer)
{
    QPainterPath path;
    path.moveTo(centre + QPointF(0, inner));
    path.lineTo(centre + QPointF(0, outer));
    // A negative sweep runs clockwise. The outer arc turns by -90 degrees and the inner one comes
    // back by +90, enclosing the band between the two radii.
    path.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), 90, -90);
    path.lineTo(centre + QPointF(inner, 0));
    path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 0, 90);
    path.closeSubpath();
    return path;
}

const SliceGradient blues(
    QColor::fromRgbF(0.137f, 0.47f, 0.745f), QColor::fromRgbF(0.9f, 0.2f, 0.1f));

// A 120-point square picture at `ratio`, with the painter set up by `setUp`.
QImage paint(double ratio, const std::function<void(QPainter&)>& setUp,
    const std::function<void(QPainter&)>& draw)
{
    QImage image(int(120 * ratio), int(120 * ratio), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so drawing code keeps using 120 points while a ratio of 2
    // gives 240 pixels a side.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    setUp(painter);
    draw(painter);
    // Painting has to be finished before the image is handed over.
    painter.end();
    return image;
}

// Returns the largest gap in one colour channel at one pixel, so a single bad pixel is enough to
// show. The second image must be at least as large as the first, whose size sets the loops.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return worst;
}

// Counts how often threads of this process gave up the processor to wait, since RUSAGE_SELF covers
// all its threads. A fill that hands work to another thread and waits for it raises the number.
// The total only grows, so callers take differences.
long voluntarySwitches()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

struct Case {
    const char* name;
    double ratio;
    std::function<void(QPainter&)> setUp;
    bool ring;
    double angle;
};

} // namespace

TEST(GradientFill, PaintsWhatTheRasterEnginesGradientPaints)
{
    const auto none = [](QPainter&) {};
    // Maps y to 120 - y, turning the picture upside down: 0 lands at 120 and 120 at 0.
    const auto flipped = [](QPainter& p) {
        p.translate(0, 120);
        p.scale(1, -1);
    };
    // The shift is not a whole number of pixels, so edge coverage differs from that of the unmoved
    // shape.
    const auto moved = [](QPainter& p) { p.translate(3.5, -2.25); };
    const Case cases[] = {
        { "ring", 1, none, true, 90 },
        { "ring, flipped", 1, flipped, true, 90 },
        { "ring at twice the pixels", 2, flipped, true, 37 },
        { "quarter", 1, none, false, 0 },
        { "quarter, moved by fractions", 1, moved, false, 200 },
        { "quarter at twice the pixels", 2, flipped, false, 301 },
    };
    for (const Case& c : cases) {
        const QPainterPath path
            = c.ring ? annulus({ 60, 60 }, 45, 58) : quarter({ 60, 60 }, 40, 58);
        // Both pictures use the same two end points, so a difference can come only from the way of
        // filling.
        const auto [from, to] = SliceGradient::linearEnds(path.boundingRect(), c.angle);
        const QImage expected = paint(
            c.ratio, c.setUp, [&](QPainter& p) { p.fillPath(path, blues.linearBrush(from, to)); });
        GradientFill fill;
        bool filled = false;
        const QImage actual = paint(
            c.ratio, c.setUp, [&](QPainter& p) { filled = fill.fill(p, path, blues, from, to); });
        // A refused fill would leave a white picture, so the test stops before comparing it.
        ASSERT_TRUE(filled) << c.name;
        // Three levels out of 255 leave room for rounding, but not for a shifted edge or a wrong
        // colour.
        EXPECT_LE(largestDifference(expected, actual), 3) << c.name;
    }
}

TEST(GradientFill, KeepsTheRampOfItsColoursAndTheShapesThatComeBack)
{
    const QPainterPath ring = annulus({ 60, 60 }, 45, 58);
    const QPainterPath wider = annulus({ 60, 60 }, 44, 58);
    GradientFill fill;
    const auto draw = [&](const QPainterPath& path, double angle, const SliceGradient& colours) {
        const auto [from, to] = SliceGradient::linearEnds(path.boundingRect(), angle);
        paint(
            1, [](QPainter&) {},
            [&](QPainter& p) { ASSERT_TRUE(fill.fill(p, path, colours, from, to)); });
    };
    draw(ring, 90, blues);
    draw(ring, 93.6, blues);
    // The angle moves the end points but changes neither the colours nor the shape, so one ramp
    // and one mask serve both fills.
    EXPECT_EQ(fill.rampsMade(), 1);
    EXPECT_EQ(fill.masksDrawn(), 1) << "the same shape at another angle";
    draw(wider, 93.6, blues);
    draw(ring, 97.2, blues);
    EXPECT_EQ(fill.masksDrawn(), 2) << "the first shape came back";
    draw(ring, 97.2, SliceGradient(Qt::red, Qt::yellow));
    EXPECT_EQ(fill.rampsMade(), 2);
    // Draws one shape more than can be kept, each with a different inner radius, which pushes the
    // first ring out.
    for (int i = 0; i < int(GradientFill::keptMasks) + 1; ++i)
        draw(annulus({ 60, 60 }, 30 + i * 0.25, 58), 0, blues);
    draw(ring, 97.2, blues);
    // Two masks existed before the loop, the loop adds keptMasks + 1, and the ring has to be drawn
    // once more: 2 + keptMasks + 2 in all.
    EXPECT_EQ(fill.masksDrawn(), 2 + int(GradientFill::keptMasks) + 2) << "a bounded number kept";
}

TEST(GradientFill, APathInsideAClipPaintsTheirIntersectionKeepingBothMasks)
{
    // Arcs from 12 o'clock, as the dial's ring and slices are drawn.
    const QRectF outer(2, 2, 116, 116);
    const QRectF inner(15, 15, 90, 90);
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.arcMoveTo(outer, 90);
    ring.arcTo(outer, 90, -360);
    ring.arcMoveTo(inner, 90);
    ring.arcTo(inner, 90, -360);
    // A pie piece from 12 o'clock, clockwise. Its radius of 60 reaches past the ring's 58, so just
    // its straight sides cut the ring.
    const auto wedge = [](double degrees) {
        QPainterPath path;
        path.moveTo(60, 60);
        path.arcTo(QRectF(0, 0, 120, 120), 90, -degrees);
        path.closeSubpath();
        return path;
    };
    GradientFill fill;
    // One angle is below and one above half a turn, so the wedge is tried both convex and with an
    // inward corner.
    for (double degrees : { 100.0, 217.5 }) {
        // The ring's piece as a slice outlines it: two arcs and two radial lines.
        QPainterPath slice;
        slice.arcMoveTo(inner, 90);
        slice.lineTo(60, 2);
        slice.arcTo(outer, 90, -degrees);
        QPainterPath back;
        // This helper path is not painted. It finds the point on the inner circle where the slice
        // ends, so that a straight line can be drawn to it before the inner arc runs back.
        back.arcMoveTo(inner, 90 - degrees);
        slice.lineTo(back.currentPosition());
        slice.arcTo(inner, 90 - degrees, degrees);
        slice.closeSubpath();
        // The ends come from the slice, not from the whole ring, and are passed to both ways of
        // painting.
        const auto [from, to] = SliceGradient::linearEnds(slice.boundingRect(), 37);
        const QImage expected = paint(
            1, [](QPainter&) {},
            [&](QPainter& p) { p.fillPath(slice, blues.linearBrush(from, to)); });
        const QImage actual = paint(
            1, [](QPainter&) {},
            [&](QPainter& p) { ASSERT_TRUE(fill.fill(p, ring, wedge(degrees), blues, from, to)); });
        // Alike within a few levels (a part of an arc is drawn a hair off the whole circle) but
        // where the straight and the round edges cross one pixel.
        int apart = 0;
        int covered = 0;
        for (int y = 0; y < actual.height(); ++y) {
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                // The comparison yields 0 or 1, so the sum counts pixels whose worst channel is
                // more than 8 levels off.
                apart += std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b)) })
                    > 8;
                covered += b != QColor(Qt::white).rgb();
            }
        }
        // Two blank pictures would also agree, so the slice must first be shown to cover a real
        // area.
        EXPECT_GT(covered, 1000) << degrees;
        EXPECT_LE(apart, 8) << degrees;
        EXPECT_LE(largestDifference(expected, actual), 24) << degrees;
    }
    // The ring is needed for both angles but drawn once; with two wedges that makes 3. A mask made
    // for the intersection would have to be redrawn for each new angle.
    EXPECT_EQ(fill.masksDrawn(), 3) << "the ring once, each wedge once";
}

TEST(GradientFill, LeavesARotatedPainterToTheRasterEngine)
{
    const QPainterPath ring = annulus({ 60, 60 }, 45, 58);
    GradientFill fill;
    // Starts as true, so the false expected below can come only from the call itself.
    bool filled = true;
    const QImage image = paint(
        1, [](QPainter& p) { p.rotate(30); },
        [&](QPainter& p) {
            filled = fill.fill(p, ring, blues, { 0, 0 }, { 0, 120 });
        });
    EXPECT_FALSE(filled);
    EXPECT_EQ(image.pixelColor(60, 3), QColor(Qt::white)) << "nothing was drawn";
}

TEST(GradientFill, WakesNoWorkerThread)
{
    // Not upright: the raster engine fills an upright gradient by lines of one colour.
    const auto ring = [](int i) { return annulus({ 60, 60 }, 40 + i * 0.25, 58); };
    const auto [from, to] = SliceGradient::linearEnds(ring(0).boundingRect(), 37);
    // Shape 0 is painted before the count begins, which keeps one-time start-up costs out. The
    // result is the number of waits during the 20 fills that follow.
    const auto switchesOf = [&](const std::function<void(QPainter&, int)>& draw) {
        paint(
            1, [](QPainter&) {}, [&](QPainter& p) { draw(p, 0); }); // the pool is up
        const long before = voluntarySwitches();
        for (int i = 1; i <= 20; ++i)
            paint(
                1, [](QPainter&) {}, [&](QPainter& p) { draw(p, i); });
        return voluntarySwitches() - before;
    };
    const long engine
        = switchesOf([&](QPainter& p, int i) { p.fillPath(ring(i), blues.linearBrush(from, to)); });
    GradientFill fill;
    // A new shape each time: every mask is drawn anew.
    const long ours
        = switchesOf([&](QPainter& p, int i) { fill.fill(p, ring(i), blues, from, to); });
    // One uncounted fill and 20 counted ones. Fewer masks would mean that cached shapes had made
    // the measurement too easy.
    EXPECT_EQ(fill.masksDrawn(), 21);
    // Fewer than one wait per fill means the engine uses no workers here, and then the comparison
    // would prove nothing.
    if (engine < 20)
        GTEST_SKIP() << "the raster engine fills on one thread here";
    // A loaded machine adds a few switches of its own now and then; a woken worker adds one
    // for every fill, each time.
    long fewest = ours;
    // Measures up to twice more and keeps the lowest count, stopping once it is 2 or less. Outside
    // load can disturb one run, but a wait in each fill would show in all of them.
    for (int again = 0; again < 2 && fewest > 2; ++again) {
        // A fresh object has no masks yet, so the repeat does the full work again.
        GradientFill other;
        fewest = std::min(fewest,
            switchesOf([&](QPainter& p, int i) { other.fill(p, ring(i), blues, from, to); }));
    }
    EXPECT_LE(fewest, 2);
}

TEST(GradientFill, PaintsWhatTheRasterEnginesRadialGradientPaints)
{
    const auto none = [](QPainter&) {};
    const auto flipped = [](QPainter& p) {
        p.translate(0, 120);
        p.scale(1, -1);
    };
    struct Radial {
        const char* name;
        double ratio;
        std::function<void(QPainter&)> setUp;
        bool ring;
    };
    const Radial cases[] = {
        { "ring", 1, none, true },
        { "quarter, flipped", 1, flipped, false },
        { "quarter at twice the pixels", 2, flipped, false },
    };
    for (const Radial& c : cases) {
        const QPainterPath path
            = c.ring ? annulus({ 60, 60 }, 45, 58) : quarter({ 60, 60 }, 40, 58);
        // The gradient starts at the inner edge of the shape, not at its centre, so this must
        // match the radius used to build the path.
        const double inner = c.ring ? 45 : 40;
        const QImage expected = paint(c.ratio, c.setUp, [&](QPainter& p) {
            p.fillPath(path, blues.radialBrush({ 60, 60 }, inner, 58));
        });
        GradientFill fill;
        bool filled = false;
        const QImage actual = paint(c.ratio, c.setUp, [&](QPainter& p) {
            filled = fill.fillRadial(p, path, blues, { 60, 60 }, inner, 58);
        });
        ASSERT_TRUE(filled) << c.name;
        EXPECT_LE(largestDifference(expected, actual), 3) << c.name;
    }
}

TEST(GradientFill, ColoursAShapeAgainOnlyWhenItsGradientMoves)
{
    const QPainterPath ring = annulus({ 60, 60 }, 45, 58);
    GradientFill fill;
    const auto draw = [&](double angle) {
        const auto [from, to] = SliceGradient::linearEnds(ring.boundingRect(), angle);
        return paint(
            1, [](QPainter&) {},
            [&](QPainter& p) { ASSERT_TRUE(fill.fill(p, ring, blues, from, to)); });
    };
    const QImage first = draw(90);
    const QImage again = draw(90);
    // The count stays at 1 after two equal fills, so the coloured picture is kept along with the
    // mask.
    EXPECT_EQ(fill.picturesColoured(), 1) << "the same fill is copied again";
    EXPECT_EQ(largestDifference(first, again), 0);
    draw(93.6);
    EXPECT_EQ(fill.picturesColoured(), 2) << "a turned gradient colours the shape again";
    const QImage back = draw(90);
    // Angle 90 was coloured before, yet coming back to it costs a third colouring: the turn to
    // 93.6 has replaced the earlier picture. The pixels must still equal the first ones exactly.
    EXPECT_EQ(fill.picturesColoured(), 3);
    EXPECT_EQ(largestDifference(first, back), 0);
}

TEST(GradientFill, KeepsTheRampsOfTheFewColoursThatTakeTurns)
{
    const QPainterPath ring = annulus({ 60, 60 }, 45, 58);
    const SliceGradient reds(Qt::red, Qt::yellow);
    // The limit matches the two colour pairs used below.
    GradientFill fill(2);
    const auto [from, to] = SliceGradient::linearEnds(ring.boundingRect(), 90);
    for (int i = 0; i < 6; ++i)
        paint(
            1, [](QPainter&) {},
            [&](QPainter& p) { ASSERT_TRUE(fill.fill(p, ring, i % 2 ? reds : blues, from, to)); });
    // The six fills alternate between blues and reds. If one ramp alone were kept, each change
    // would make a new one and the count would be 6.
    EXPECT_EQ(fill.rampsMade(), 2);
}
