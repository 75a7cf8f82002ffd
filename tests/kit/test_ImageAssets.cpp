/*
 * Checks the picture store against one table of pictures: the parameterised tests run once for
 * each row, and the plain tests cover missing names, the palette's appearance, the view image and
 * a contact sheet. Pixels are judged by two helpers, one averaging the ink colour and one
 * measuring how much of the picture is inked. Two fixed palettes play the light and the dark
 * desktop; their text colours are written again as numbers in the expectations, so both must
 * change together. The contact sheet goes to a PNG file and none of its pixels are checked.
 */
#include "Artefacts.h"
#include "kit/ImageAssets.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// One row drives both parameterised tests and one column of the contact sheet. The name also
// becomes the name of the test, so it must be unique and hold only letters, digits and
// underscores.
struct Named {
    const char* name;
    // Width and height are equal: 22 means 22 × 22 pixels at scale 1 and 44 × 44 at scale 2.
    int side; // logical size
    // Decides what the colour test expects: the palette's text colour when true, the same drawing
    // under both palettes when false.
    bool isTemplate;
};

const Named images[] = {
    { "TavrinWork", 64, false },
    { "TavrinShortBreak", 64, false },
    { "TavrinLongBreak", 64, false },
    { "TavrinSquareSelection", 16, true },
    { "StatusBarButtonImageIdle", 22, true },
    { "StatusBarButtonImage", 22, true },
    { "StatusBarButtonImageBreak", 22, true },
};

QPalette darkPalette()
{
    QPalette palette;
    // Without a colour group, setColor() sets the active, inactive and disabled colours alike.
    palette.setColor(QPalette::Window, QColor(40, 40, 44));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 235));
    return palette;
}

QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, QColor(20, 20, 20));
    return palette;
}

// The average colour of the pixels that are mostly opaque.
QColor inkColor(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // For 64 × 64 pixels a sum reaches at most 4096 × 255 = 1,044,480, which fits even a 32-bit
    // long.
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Soft edge pixels are left out: where colours are stored multiplied by their alpha, a
            // faint pixel loses precision and would spoil the exact comparison with the tint.
            if (c.alpha() < 250)
                continue;
            r += c.red(), g += c.green(), b += c.blue(), ++n;
        }
    }
    // Whole-number division drops the fraction, which is exact for one even tint: n pixels of 20
    // give 20n / n = 20. Without a single opaque pixel the result is an invalid colour.
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

// Share of pixels with some ink: a picture that is almost empty or a solid block is not legible.
double coverage(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 128;
    // An image without pixels would give 0 / 0, a NaN that fails both bounds; the caller has
    // asserted a non-null pixmap before it gets here.
    return double(inked) / (image.width() * image.height());
}

class ImageAssetsTest : public ::testing::TestWithParam<Named> { };

TEST_P(ImageAssetsTest, LoadsAtBothScales)
{
    const Named& n = GetParam();
    const QString name = QString::fromLatin1(n.name);
    // The ASSERT lines end the run for this picture at once, because sizes and ink say nothing
    // about a picture that did not load.
    ASSERT_TRUE(ImageAssets::exists(name));
    EXPECT_EQ(ImageAssets::isTemplate(name), n.isTemplate);

    const QPixmap one = ImageAssets::imageNamed(name, 1.0);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(n.side, n.side));
    EXPECT_EQ(one.devicePixelRatio(), 1.0);

    const QPixmap two = ImageAssets::imageNamed(name, 2.0);
    ASSERT_FALSE(two.isNull());
    // size() counts stored pixels and deviceIndependentSize() divides them by the ratio: a 64
    // picture has 128 pixels a side here and still measures 64.
    EXPECT_EQ(two.size(), QSize(2 * n.side, 2 * n.side));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(n.side, n.side));

    // A fractional HiDPI screen takes the @2x file as well.
    EXPECT_EQ(ImageAssets::imageNamed(name, 1.5).size(), two.size());

    const double share = coverage(one.toImage());
    // For a 22 × 22 icon of 484 pixels the two bounds ask for at least 39 and at most 411 inked
    // pixels.
    EXPECT_GT(share, 0.08) << n.name;
    EXPECT_LT(share, 0.85) << n.name;

    const QIcon icon = ImageAssets::iconNamed(name);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 2);
}

TEST_P(ImageAssetsTest, TemplatesTakeThePaletteTextColour)
{
    const Named& n = GetParam();
    const QString name = QString::fromLatin1(n.name);
    const QColor onLight = inkColor(ImageAssets::imageNamed(name, 1.0, lightPalette()).toImage());
    const QColor onDark = inkColor(ImageAssets::imageNamed(name, 1.0, darkPalette()).toImage());
    // Two invalid colours are equal, so without this check a coloured picture with no opaque pixel
    // would pass the comparison below.
    ASSERT_TRUE(onLight.isValid());
    if (n.isTemplate) {
        EXPECT_EQ(onLight, QColor(20, 20, 20));
        EXPECT_EQ(onDark, QColor(235, 235, 235));
    } else {
        EXPECT_EQ(onLight, onDark); // coloured pictures are drawn as they are
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ImageAssetsTest, ::testing::ValuesIn(images),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageAssets, MissingNameGivesNull)
{
    // An unknown name, an empty one and one with a path in it get the same answer: exists() is
    // false and each lookup gives a null object.
    for (const QString& name :
        { QStringLiteral("NoSuchImage"), QString(), QStringLiteral("../images") }) {
        EXPECT_FALSE(ImageAssets::exists(name));
        EXPECT_TRUE(ImageAssets::imageNamed(name).isNull());
        EXPECT_TRUE(ImageAssets::imageNamed(name, 2.0).isNull());
        EXPECT_TRUE(ImageAssets::iconNamed(name).isNull());
        EXPECT_TRUE(ImageAssets::storedImage(name, 1).isNull());
        EXPECT_TRUE(ImageAssets::viewImageNamed(name).isNull());
    }
}

TEST(ImageAssets, AppearanceFollowsThePalette)
{
    EXPECT_EQ(ImageAssets::appearance(lightPalette()), ImageAssets::Appearance::light);
    EXPECT_EQ(ImageAssets::appearance(darkPalette()), ImageAssets::Appearance::dark);
    EXPECT_EQ(ImageAssets::templateTint(darkPalette()), QColor(235, 235, 235));
}

TEST(ImageAssets, ViewImageKeepsNameAndTemplateFlag)
{
    const TintImageView::Image image
        = ImageAssets::viewImageNamed(QStringLiteral("StatusBarButtonImage"), 2.0);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.name, QStringLiteral("StatusBarButtonImage"));
    EXPECT_TRUE(image.isTemplate);
    EXPECT_EQ(image.pixels.deviceIndependentSize(), QSizeF(22, 22));
}

// A sheet of every picture on a light and a dark ground, at 1x, at 2x and (for the tray icons)
// at the sizes panels use, kept for a person to look at.
TEST(ImageAssets, WritesContactSheet)
{
    const QString path = artefactsFolder();

    const int cell = 150;
    const int rowHeight = 230;
    // A new QImage has undefined contents; the two fillRect() calls, one for each row, cover all
    // 1050 × 460 pixels of it.
    QImage sheet(cell * int(std::size(images)), rowHeight * 2, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPalette palettes[] = { lightPalette(), darkPalette() };
    for (int row = 0; row < 2; ++row) {
        const QPalette& palette = palettes[row];
        painter.fillRect(
            0, row * rowHeight, sheet.width(), rowHeight, palette.color(QPalette::Window));
        for (int i = 0; i < int(std::size(images)); ++i) {
            const QString name = QString::fromLatin1(images[i].name);
            const int side = images[i].side;
            const int x = i * cell + 8;
            const int y = row * rowHeight + 8;
            const QPixmap one = ImageAssets::imageNamed(name, 1.0, palette);
            const QPixmap two = ImageAssets::imageNamed(name, 2.0, palette);
            painter.drawPixmap(x, y, one);
            // The @2x pixels one to one, to see their detail.
            QPixmap raw = two;
            // Set on a copy: with ratio 1 a picture of 128 pixels covers 128 units, where the
            // original would be drawn 64 wide.
            raw.setDevicePixelRatio(1);
            // Small pictures get their @2x pixels to the right, large ones below. A 64 picture
            // ends at y + 64, its raw pixels run from y + 70 to y + 198, and the name starts at y
            // + 206.
            painter.drawPixmap(x + (side < 32 ? 30 : 0), y + (side < 32 ? 0 : 70), raw);
            if (images[i].isTemplate && side == 22) {
                const QIcon icon = ImageAssets::iconNamed(name, palette);
                painter.drawPixmap(x, y + 100, icon.pixmap(16, 16));
                painter.drawPixmap(x + 24, y + 100, icon.pixmap(24, 24));
            }
            painter.setPen(palette.color(QPalette::WindowText));
            QFont font = painter.font();
            font.setPixelSize(9);
            painter.setFont(font);
            painter.drawText(
                QRect(i * cell, row * rowHeight + rowHeight - 16, cell, 14), Qt::AlignCenter, name);
        }
    }
    // Painting has to be finished before the image is written out.
    painter.end();
    EXPECT_TRUE(sheet.save(path + QStringLiteral("/images.png")));
}

} // namespace
