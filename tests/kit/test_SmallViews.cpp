/*
 * Checks four small widgets mostly by what they put on screen: the image views and buttons are
 * painted into off-screen images whose pixels are then counted or compared, while the text view
 * and the duration label are asked for their text and layout state. The helpers at the top do the
 * painting and counting, and the tests state rules such as "no opaque pixel in another colour".
 * Two tests also save picture sheets for looking at by eye, and these assert only that the file
 * was written.
 */
#include "Artefacts.h"
#include "kit/CheckmarkSeal.h"
#include "kit/ColorButtonCell.h"
#include "kit/DurationLabel.h"
#include "kit/ScrollingTextView.h"
#include "kit/TintImageView.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

namespace {

// Both test colours differ from the green of the sample picture, so a picture left untinted cannot
// pass for a tinted one.
const QColor red(220, 30, 40);
const QColor blue(20, 60, 230);

// Paints on a transparent background, so the alpha of each pixel shows what the view itself drew.
// The result is converted from the premultiplied format, which suits painting, to plain ARGB,
// where colours can be read without the alpha mixed in.
QImage render(const TintImageView& view, QSize size = QSize(64, 64))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The background is white and opaque, so two renderings can be compared for equality and every
// pixel has full alpha, which containsColour() relies on.
QImage render(const ColorButtonCell& button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    button.paint(painter);
    return image;
}

// The colour test applies to fully opaque pixels only. Smoothed edges are partly transparent and
// their stored colour can be off by rounding, so they count as visible but never as wrong.
struct Coverage {
    int opaque = 0; // fully opaque pixels
    int opaqueInOtherColours = 0;
    int visible = 0; // any alpha
};

Coverage coverage(const QImage& image, const QColor& color)
{
    Coverage c;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.alpha() > 0)
                ++c.visible;
            if (p.alpha() == 255) {
                ++c.opaque;
                if (p.rgb() != color.rgb())
                    ++c.opaqueInOtherColours;
            }
        }
    }
    return c;
}

// Needs an exact match including full alpha, since rgb() gives an opaque value. A blended edge
// pixel is not enough.
bool containsColour(const QImage& image, const QColor& color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color.rgb())
                return true;
        }
    }
    return false;
}

// A template picture: an opaque disc on transparency.
TintImageView::Image disc(QSize size = QSize(20, 20), bool isTemplate = true)
{
    // The shape covers the whole picture, corners included, and is drawn without a pen. The
    // scaling test depends on this when it probes pixels near the edges.
    QImage pixels(size, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::transparent);
    QPainter painter(&pixels);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 128, 0));
    painter.drawRect(QRect(QPoint(0, 0), size));
    painter.end();
    return { pixels, QStringLiteral("Disc"), isTemplate };
}

void saveArtefact(const QImage& image, const QString& fileName)
{
    EXPECT_TRUE(image.save(artefactPath(fileName)));
}

} // namespace

TEST(TintImageView, StartsEmptyAndShowsNothing)
{
    TintImageView view;
    EXPECT_TRUE(view.image().isNull());
    EXPECT_FALSE(view.tint().isValid());
    EXPECT_FALSE(view.isShowingImage());
    EXPECT_EQ(coverage(render(view), Qt::black).visible, 0);
}

// The name alone selects the seal: the picture passed in is null and not marked as a template, yet
// the view ends up with a non-null template image. It is always drawn in the palette's label
// colour, unlike other templates, which take the tint.
TEST(TintImageView, CheckmarkCircleIsOurSealInTheLabelColourWhateverTheTint)
{
    TintImageView view;
    view.setTint(red);
    view.setImage({ QImage(), TintImageView::checkmarkCircleName(), false });

    EXPECT_FALSE(view.image().isNull());
    EXPECT_TRUE(view.image().isTemplate);
    EXPECT_EQ(view.image().name, QStringLiteral("CheckmarkCircle"));
    const QColor label = view.palette().color(QPalette::WindowText);
    EXPECT_EQ(view.shownColor(), label);

    const Coverage c = coverage(render(view), label);
    // At least a third of the 64 by 64 area, 1365 pixels, must be solid. Without this, an empty
    // rendering would also have no wrongly coloured pixels.
    EXPECT_GT(c.opaque, 64 * 64 / 3);
    EXPECT_EQ(c.opaqueInOtherColours, 0);

    // Neither a later tint nor entering a window recolours it.
    view.setTint(blue);
    view.show();
    EXPECT_EQ(view.shownColor(), label);
    EXPECT_EQ(coverage(render(view), label).opaqueInOtherColours, 0);
}

// The palette changes after the image was set, so the colour must not be fixed at the time of
// setImage().
TEST(TintImageView, SealFollowsTheLabelColourOfThePalette)
{
    TintImageView view;
    view.setImage({ QImage(), TintImageView::checkmarkCircleName(), false });
    QPalette palette = view.palette();
    palette.setColor(QPalette::WindowText, blue);
    view.setPalette(palette);
    const Coverage c = coverage(render(view), blue);
    EXPECT_GT(c.opaque, 0);
    EXPECT_EQ(c.opaqueInOtherColours, 0);
}

TEST(TintImageView, SealHasItsCheckCutOut)
{
    // The centre of the check's stroke is see-through, the seal's body beside it is not.
    const QImage seal = CheckmarkSeal::image(100);
    EXPECT_EQ(qAlpha(seal.pixel(44, 65)), 0);
    EXPECT_EQ(qAlpha(seal.pixel(50, 15)), 255);
    EXPECT_EQ(qAlpha(seal.pixel(1, 1)), 0);
}

// The tint can change at any time after the image is set. An invalid colour means no tint, and the
// picture then falls back to the label colour and not to its own green.
TEST(TintImageView, OtherTemplateImagesFollowTheTint)
{
    TintImageView view;
    view.setTint(red);
    view.setImage(disc());
    EXPECT_EQ(view.shownColor(), red);
    EXPECT_EQ(coverage(render(view), red).opaqueInOtherColours, 0);

    view.setTint(blue);
    EXPECT_EQ(coverage(render(view), blue).opaqueInOtherColours, 0);

    view.setTint(QColor());
    const QColor label = view.palette().color(QPalette::WindowText);
    EXPECT_EQ(view.shownColor(), label);
    EXPECT_EQ(coverage(render(view), label).opaqueInOtherColours, 0);
}

TEST(TintImageView, NonTemplateImagesAreDrawnAsTheyAre)
{
    TintImageView view;
    view.setTint(red);
    view.setImage(disc(QSize(20, 20), false));
    const Coverage c = coverage(render(view), QColor(0, 128, 0));
    EXPECT_GT(c.opaque, 0);
    EXPECT_EQ(c.opaqueInOtherColours, 0);
}

TEST(TintImageView, ImagesScaleProportionallyToFitAndStayCentred)
{
    TintImageView view;
    view.setImage(disc(QSize(10, 20)));
    const QImage image = render(view, QSize(100, 100));
    // 10 x 20 fitted into 100 x 100 is 50 x 100 at x 25.
    EXPECT_EQ(qAlpha(image.pixel(20, 50)), 0);
    // The drawn columns run from 25 to 75, because the smaller factor, 100 / 20 = 5, wins. Columns
    // 30 and 70 are inside while 20 and 80 are outside, and rows 2 and 97 show that the full
    // height is used.
    EXPECT_EQ(qAlpha(image.pixel(30, 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(70, 97)), 255);
    EXPECT_EQ(qAlpha(image.pixel(80, 50)), 0);
}

// Runs for both an ordinary picture and the named seal, since the seal is supplied by the view
// itself. A tint set afterwards must not bring either one back.
TEST(TintImageView, SettingNoImageRemovesTheShownOne)
{
    TintImageView view;
    for (const auto& first :
        { disc(), TintImageView::Image { QImage(), QStringLiteral("CheckmarkCircle"), false } }) {
        view.setImage(first);
        ASSERT_TRUE(view.isShowingImage());
        view.setImage({});
        EXPECT_FALSE(view.isShowingImage());
        EXPECT_EQ(coverage(render(view), Qt::black).visible, 0);
        view.setTint(red); // nothing comes back
        EXPECT_EQ(coverage(render(view), Qt::black).visible, 0);
    }
}

// Three cells of 96 pixels, left to right: the named seal, which ignores its red tint, the same
// shape under another name, which takes it, and a tall picture in blue.
TEST(TintImageView, RendersToArtefacts)
{
    QImage sheet(3 * 96, 96, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    TintImageView seal;
    seal.setTint(red);
    seal.setImage({ QImage(), TintImageView::checkmarkCircleName(), false });
    seal.paint(painter, QRectF(0, 0, 96, 96));

    TintImageView tintedSeal;
    tintedSeal.setTint(red);
    tintedSeal.setImage({ CheckmarkSeal::image(96), QStringLiteral("Seal"), true });
    tintedSeal.paint(painter, QRectF(96, 0, 96, 96));

    TintImageView tintedDisc;
    tintedDisc.setTint(blue);
    tintedDisc.setImage(disc(QSize(10, 20)));
    tintedDisc.paint(painter, QRectF(192, 0, 96, 96));
    painter.end();
    saveArtefact(sheet, QStringLiteral("smallviews_tinted_seal.png"));
}

TEST(ColorButtonCell, WithoutForegroundColourDrawsExactlyAsAPushButton)
{
    ColorButtonCell cell(QStringLiteral("Import"));
    QPushButton plain(QStringLiteral("Import"));
    cell.resize(120, 32);
    plain.resize(120, 32);
    EXPECT_FALSE(cell.foregroundColor().isValid());

    QImage expected(plain.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::white);
    // Only DrawChildren is passed, which leaves out the window background. The white fill
    // therefore stays visible around the button, as it does in render(), and the two images can
    // match pixel for pixel.
    plain.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(render(cell), expected);
}

TEST(ColorButtonCell, ForegroundColourColoursOnlyTheTitle)
{
    ColorButtonCell cell(QStringLiteral("Import"));
    cell.resize(120, 32);
    const QImage before = render(cell);
    const QColor pure(255, 0, 0);
    // The colour must be absent beforehand, otherwise finding it later would prove nothing.
    EXPECT_FALSE(containsColour(before, pure));

    cell.setForegroundColor(pure);
    const QImage after = render(cell);
    EXPECT_TRUE(containsColour(after, pure));

    // The bevel is untouched: every changed pixel lies inside the title's area.
    QStyleOptionButton option;
    option.initFrom(&cell);
    const QRect label = cell.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &cell);
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                // An assertion that stops the test at the first stray pixel, so a wrongly tinted
                // bevel does not report thousands of failures.
                ASSERT_TRUE(label.contains(x, y)) << x << "," << y;
            }
        }
    }

    // An invalid colour removes the override completely: the picture returns to exactly what it
    // was.
    cell.setForegroundColor(QColor());
    EXPECT_EQ(render(cell), before);
}

// The disabled look takes precedence over the foreground colour, so setting one must not change a
// single pixel.
TEST(ColorButtonCell, DisabledButtonKeepsTheDisabledTitleColour)
{
    ColorButtonCell cell(QStringLiteral("Import"));
    cell.resize(120, 32);
    cell.setEnabled(false);
    const QImage plain = render(cell);
    cell.setForegroundColor(QColor(255, 0, 0));
    EXPECT_EQ(render(cell), plain);
}

TEST(ColorButtonCell, RendersToArtefacts)
{
    QImage sheet(2 * 140, 40, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    ColorButtonCell plain(QStringLiteral("Plain"));
    plain.resize(120, 32);
    painter.translate(10, 4);
    plain.paint(painter);
    ColorButtonCell coloured(QStringLiteral("Coloured"));
    coloured.resize(120, 32);
    coloured.setForegroundColor(red);
    // Translations add up, so the second button starts at x 150 and ends at 270 on a sheet 280
    // wide, which leaves both buttons the same margin of 10.
    painter.translate(140, 0);
    coloured.paint(painter);
    painter.end();
    saveArtefact(sheet, QStringLiteral("smallviews_color_button.png"));
}

TEST(ScrollingTextView, LongTextScrollsVerticallyAndNeverHorizontally)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("Session %1 from 2024-01-01 09:00 to 10:00 was discarded\n").arg(i);
    // A word without spaces offers no ordinary place to wrap and is far wider than the 300-pixel
    // frame, so it would cause horizontal scrolling unless words may be broken.
    text += QString(400, QLatin1Char('x')); // one long word
    const QRect frame(0, 0, 300, 120);
    ScrollingTextView view(text, frame);
    view.show();
    // Lets the show and layout events run first, because the scroll bar ranges depend on the
    // laid-out text.
    QApplication::processEvents();

    EXPECT_EQ(view.geometry().size(), frame.size());
    EXPECT_EQ(view.sizeHint(), frame.size());
    EXPECT_EQ(view.toPlainText(), text);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(view.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_NE(view.frameShape(), QFrame::NoFrame);
    // The view leaves its text editable.
    EXPECT_FALSE(view.isReadOnly());
}

// The text comes back with tags and entities intact and fills one block, so nothing was
// interpreted as rich text.
TEST(ScrollingTextView, MarkupIsShownLiterally)
{
    const QString text = QStringLiteral("<b>not bold</b> &amp;");
    ScrollingTextView view(text, QRect(0, 0, 200, 80));
    EXPECT_EQ(view.toPlainText(), text);
    EXPECT_EQ(view.document()->blockCount(), 1);
}

// 5400 seconds is one hour and 1800 left over, hence 1h 30m. Zero normally shows as a value and
// gives an empty text only once the formatter hides zeros. No value also gives an empty text but
// stays distinct from zero in seconds().
TEST(DurationLabel, ShowsSecondsThroughItsFormatter)
{
    DurationLabel label;
    EXPECT_EQ(label.formatter().unitsStyle(), DurationFormatter::UnitsStyle::Abbreviated);
    label.setSeconds(5400);
    EXPECT_EQ(label.text(), QStringLiteral("1h 30m"));
    label.setSeconds(0);
    EXPECT_EQ(label.text(), QStringLiteral("0 min"));
    label.formatter().setHideZeroValue(true);
    // The value is set again after the formatter changed, so the text is checked following a fresh
    // setSeconds() and not straight after the change.
    label.setSeconds(0);
    EXPECT_EQ(label.text(), QString());
    label.setSeconds(std::nullopt);
    EXPECT_EQ(label.text(), QString());
    EXPECT_EQ(label.seconds(), std::nullopt);
}
