/*
 * Checks one ring slice on its own: its default state, the outline it builds from a dial rectangle
 * and a thickness, how long that outline stays cached, and the pixels it paints. Geometry tests
 * ask the body path whether it contains points given by angle and radius. Painting tests use a
 * helper that builds the outline and paints into a small image, then compare single pixels. Both
 * share one fixed dial, so an angle and radius name the same spot in path and picture.
 */
#include "kit/Slice.h"

#include "SliceTestSupport.h"
#include "kit/SliceEditorGeometry.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace slicetest;
namespace G = SliceEditorGeometry;

namespace {
const QRectF kDial(10.5, 10.5, 179, 179); // the dial rectangle of a 200 x 200 view
const QPointF kCentre(100, 100);
constexpr double kThickness = 50;
constexpr double kMid = 89.5 - 25;

// Angles run clockwise from the top with y pointing up: 0 degrees at radius 89.5 is (100, 189.5)
// and 90 degrees is (189.5, 100).
QPointF ring(double degrees, double radius = kMid)
{
    return G::pointAt(kCentre, radius, degrees);
}

// Paints one slice unflipped, as the editor does, into a 200 x 200 image.
QImage drawSlice(Slice& s, Slice::HandleSet handles = {}, std::optional<Slice::Handle> focused = {})
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Flips the y axis, so that dial point (x, y) lands on image row 200 - y; otherwise the slices
    // would come out upside down.
    painter.translate(0, 200);
    painter.scale(1, -1);
    // draw is given neither rectangle nor thickness, so the outline must be built first.
    s.bezier(kDial, kThickness);
    s.draw(painter, handles, focused);
    painter.end();
    return image;
}

bool near(const QColor& a, const QColor& b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance
        && std::abs(a.alpha() - b.alpha()) <= tolerance;
}
} // namespace

TEST(Slice, DefaultsFollowTheInitializer)
{
    Slice s;
    EXPECT_EQ(s.start(), 0);
    EXPECT_EQ(s.end(), 360);
    EXPECT_EQ(s.minimumValue(), 0);
    EXPECT_EQ(s.maximumValue(), 360);
    EXPECT_FALSE(s.isSelected());
    EXPECT_FALSE(s.isFocused());
    EXPECT_EQ(s.name(), QString());
    EXPECT_EQ(s.tag(), 0);
    EXPECT_FALSE(s.representedObject().has_value());
    EXPECT_EQ(s.color(), SliceColors::systemRed());
    EXPECT_FALSE(s.gradient().has_value());
    EXPECT_EQ(s.gradientStyle(), GradientStyle::radial);
    EXPECT_EQ(s.gradientAngle(), 90);
    EXPECT_FALSE(s.pattern());
    EXPECT_FALSE(s.cachedPath());
    EXPECT_EQ(s.cachedThickness(), 50);
    EXPECT_TRUE(s.image().isNull()) << "no image before the first outline";
}

TEST(Slice, QuarterOutlineInTheStandardDial)
{
    Slice s(0, 90);
    const auto outline = s.bezier(kDial, kThickness);
    EXPECT_TRUE(outline->body.contains(ring(45)));
    EXPECT_FALSE(outline->body.contains(ring(135)));
    EXPECT_FALSE(outline->body.contains(kCentre));
    EXPECT_FALSE(outline->body.contains(ring(45, 30))) << "inside the inner edge";
    const QPointF startHandle = outline->handles.start.boundingRect().center();
    const QPointF endHandle = outline->handles.end.boundingRect().center();
    EXPECT_NEAR(startHandle.x(), 100, 1e-6);
    EXPECT_NEAR(startHandle.y(), 189.5, 1e-6);
    EXPECT_NEAR(endHandle.x(), 189.5, 1e-6);
    EXPECT_NEAR(endHandle.y(), 100, 1e-6);
    EXPECT_NEAR(outline->handles.start.boundingRect().width(), 10, 1e-6);
}

// Equal ends give a body with no area, while 0 to 360 must give the full ring: taking angles
// modulo 360 would make the two cases the same. The handles exist in both and coincide.
TEST(Slice, EmptyAndFullSlices)
{
    Slice empty(30, 30);
    const auto e = empty.bezier(kDial, kThickness);
    EXPECT_FALSE(e->body.contains(ring(30.5)));
    EXPECT_FALSE(e->body.contains(ring(29.5)));
    EXPECT_NEAR(
        (e->handles.start.boundingRect().center() - ring(30, 89.5)).manhattanLength(), 0, 1e-6);
    EXPECT_NEAR(
        (e->handles.end.boundingRect().center() - ring(30, 89.5)).manhattanLength(), 0, 1e-6);

    Slice full(0, 360);
    const auto f = full.bezier(kDial, kThickness);
    for (double v : { 0.5, 90.0, 180.0, 270.0, 359.5 })
        EXPECT_TRUE(f->body.contains(ring(v))) << v;
    EXPECT_FALSE(f->body.contains(kCentre)) << "the ring, not the disc";
    EXPECT_NEAR((f->handles.end.boundingRect().center() - f->handles.start.boundingRect().center())
                    .manhattanLength(),
        0, 1e-6);
}

TEST(Slice, InnerRadiusIsClampedAtZero)
{
    Slice s(0, 90);
    // 89.5 - 200 is negative, so the inner radius becomes 0 and even a point 10 from the centre
    // belongs to the body.
    const auto outline = s.bezier(kDial, 200);
    EXPECT_TRUE(outline->body.contains(ring(45, 10))) << "a pie down to the centre";
    EXPECT_FALSE(outline->body.contains(ring(135, 10)));
}

// These comparisons are about identity, not shape: after dropCachedPath the geometry is equal and
// yet the result differs.
TEST(Slice, OutlineCacheIsKeyedExactlyByRectangleAndThickness)
{
    Slice s(10, 50);
    const auto first = s.bezier(kDial, kThickness);
    EXPECT_EQ(s.bezier(kDial, kThickness), first) << "same rectangle and thickness: same paths";
    // QRectF's own == would call these equal.
    const QRectF nudged(10.5 + 1e-13, 10.5, 179, 179);
    ASSERT_TRUE(nudged == kDial);
    const auto second = s.bezier(nudged, kThickness);
    EXPECT_NE(second, first);
    EXPECT_EQ(s.cachedBounds().x(), nudged.x());
    const auto third = s.bezier(nudged, 40);
    EXPECT_NE(third, second);
    EXPECT_EQ(s.cachedThickness(), 40);
    s.dropCachedPath();
    EXPECT_NE(s.bezier(nudged, 40), third);
}

// setEnd alone leaves the cached outline in place, so its caller must drop the cache. setRange
// drops it, even here where it passes 0 to 180, the range the slice already has.
TEST(Slice, MovingWithoutDroppingTheCacheKeepsTheOldOutline)
{
    Slice s(0, 90);
    s.bezier(kDial, kThickness);
    s.setEnd(180);
    EXPECT_FALSE(s.bezier(kDial, kThickness)->body.contains(ring(135)));
    s.setRange(0, 180);
    EXPECT_TRUE(s.bezier(kDial, kThickness)->body.contains(ring(135)));
}

TEST(Slice, DrawsItsColourInsideTheBodyOnly)
{
    Slice s(0, 90, QColor(255, 0, 0));
    const QImage image = drawSlice(s);
    EXPECT_EQ(pixelAt(image, ring(45)), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(image, ring(135)).alpha(), 0);
    EXPECT_EQ(pixelAt(image, kCentre).alpha(), 0);
}

TEST(Slice, SelectedSliceIsOutlinedAndHandlesFollowTheSet)
{
    Slice s(0, 90, QColor(255, 0, 0));
    // A point on the outer edge, half in the body: outline colour only when selected.
    const QPointF edge = ring(45, 89.5);
    const QColor plain = pixelAt(drawSlice(s), edge);
    s.setSelected(true);
    const QImage selected = drawSlice(s);
    const QColor outlined = pixelAt(selected, edge);
    EXPECT_LT(outlined.red(), plain.red() - 60) << "the text colour (dark) draws the outline";

    // No handle unless asked; the focused one is yellow, the other the control background.
    // Inside the handle circles, just outside the body.
    const QPointF startHandle = ring(0, 89.5) + QPointF(-1.5, 2);
    const QPointF endHandle = ring(90, 89.5) + QPointF(2, 1.5);
    EXPECT_EQ(pixelAt(selected, startHandle).alpha(), 0);
    const QImage withHandles = drawSlice(s, Slice::HandleSet::all(), Slice::Handle::end);
    EXPECT_TRUE(near(pixelAt(withHandles, endHandle), SliceColors::systemYellow()));
    EXPECT_TRUE(near(pixelAt(withHandles, startHandle), SliceColors::controlBackgroundColor()));
    const QImage onlyStart = drawSlice(s, { Slice::Handle::start }, std::nullopt);
    EXPECT_TRUE(near(pixelAt(onlyStart, startHandle), SliceColors::controlBackgroundColor()));
    EXPECT_FALSE(near(pixelAt(onlyStart, endHandle), SliceColors::controlBackgroundColor()));
}

TEST(Slice, RadialGradientRunsFromTheCircleCentre)
{
    // Two slices far apart get the same colour at the same distance from the dial's centre.
    for (double at : { 20.0, 200.0 }) {
        Slice s(at - 15, at + 15);
        s.setGradient(SliceGradient(QColor(255, 0, 0), QColor(0, 0, 255)));
        const QImage image = drawSlice(s);
        // Radii 41.5 and 87.5 lie 2 inside the two edges, 4% and 96% of the way across the ring,
        // so red is about 245 and 10. Counted from the dial's centre the inner point would be 46%
        // along and fail: the start colour belongs at the inner edge.
        const QColor inner = pixelAt(image, ring(at, 89.5 - 48));
        const QColor outer = pixelAt(image, ring(at, 89.5 - 2));
        EXPECT_GT(inner.red(), 230) << at;
        EXPECT_LT(inner.blue(), 25) << at;
        EXPECT_GT(outer.blue(), 230) << at;
        EXPECT_LT(outer.red(), 25) << at;
    }
}

TEST(Slice, LinearGradientUsesItsAngleWhereverTheSliceLies)
{
    Slice s(60, 120); // the right of the dial: the body spans y 55…145
    s.setGradient(SliceGradient(QColor(255, 0, 0), QColor(0, 0, 255)));
    s.setGradientStyle(GradientStyle::linear);
    // Mid-ring points at 115 and 65 degrees have y of about 73 and 127, on either side of the
    // body's middle at 100, so each is nearer to a different end colour.
    QImage image = drawSlice(s);
    // 90 degrees: from the bottom (start colour) to the top.
    EXPECT_GT(pixelAt(image, ring(115)).red(), pixelAt(image, ring(115)).blue());
    EXPECT_GT(pixelAt(image, ring(65)).blue(), pixelAt(image, ring(65)).red());
    s.setGradientAngle(270);
    image = drawSlice(s);
    EXPECT_GT(pixelAt(image, ring(65)).red(), pixelAt(image, ring(65)).blue());
}

TEST(Slice, PatternClipsTheFill)
{
    Slice s(0, 90, QColor(255, 0, 0));
    QRectF given;
    s.setPattern([&](const QRectF& rect) {
        given = rect;
        QPainterPath path;
        path.addRect(QRectF(100, 100, 100, 50)); // the lower part of the quarter only
        return path;
    });
    const QImage image = drawSlice(s);
    const QRectF body = s.cachedPath()->body.boundingRect();
    EXPECT_NEAR(given.left(), body.left() - 5, 1e-9);
    EXPECT_NEAR(given.width(), body.width() + 10, 1e-9);
    // The pattern's rectangle ends at y = 150: mid-ring at 80 degrees has y of about 111, inside
    // it, and at 10 degrees about 164, clipped away.
    EXPECT_EQ(pixelAt(image, ring(80)), QColor(255, 0, 0));
    EXPECT_EQ(pixelAt(image, ring(10)).alpha(), 0);
}

TEST(Slice, ImageIsTheBodyAtItsOwnSize)
{
    Slice s(0, 90, QColor(255, 0, 0));
    s.bezier(kDial, kThickness);
    const QImage image = s.image();
    const QRectF box = s.cachedPath()->body.boundingRect();
    EXPECT_EQ(image.width(), static_cast<int>(std::ceil(box.width())));
    EXPECT_EQ(image.height(), static_cast<int>(std::ceil(box.height())));
    // The image is upright: the point at 45 degrees mid-ring, moved with the box to the origin.
    const QPointF p = ring(45) - box.topLeft();
    // topLeft holds the smallest x and y, the lower left corner with y up, so rows are counted
    // down from the height: p is about (45.6, 45.6), and in an image 90 high the pixel read is
    // (45, 44).
    EXPECT_EQ(image.pixelColor(static_cast<int>(p.x()), static_cast<int>(image.height() - p.y())),
        QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(image.width() - 2, 1).alpha(), 0)
        << "the outer arc leaves the box's far corner empty";
}

TEST(Slice, RepresentedObjectKeepsTheOwnersValue)
{
    Slice s;
    auto model = std::make_shared<int>(7);
    s.setRepresentedObject(model);
    ASSERT_NE(s.representedAs<std::shared_ptr<int>>(), nullptr);
    // One dereference reaches the stored shared_ptr, the second the int. Asking for a type other
    // than the stored one gives null, not a conversion.
    EXPECT_EQ(**s.representedAs<std::shared_ptr<int>>(), 7);
    EXPECT_EQ(s.representedAs<QString>(), nullptr);
}
