/*
 * Checks the value transformers of the kit: a colour encoder, a filter that lets only strings
 * through, and the registry that finds them by name. The encoder writes a colour as twelve bytes
 * tagged VCLR and other streamable values as a QDataStream archive tagged VVAR, but its reverse
 * direction reads only the first form. A missing or unusable value shows as an invalid QVariant,
 * so many checks look at isValid(). Registrations outlive a test, so the registry tests register
 * what they need and the temporary name is removed again.
 */
#include "kit/ColorValueTransformer.h"
#include "kit/NilToEmptyStringValueTransformer.h"
#include "kit/ValueTransformers.h"

#include <QColor>
#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QRandomGenerator>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// A QVariant can carry this type, but it has no QDataStream operators, so it stands for values
// that cannot be archived.
struct Opaque {
    int value = 0;
};

// Takes ints because a value above 127, such as 0xFE, would be a narrowing error in a list of
// signed chars.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray data;
    for (int b : list)
        data.append(char(b));
    return data;
}

} // namespace

// The macro specialises a template of Qt's, so it has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Opaque)

TEST(ColorValueTransformer, ColoursRoundTripToAnEqualColour)
{
    const ColorValueTransformer t;
    // The 16-bit and fractional colours would change if channels were cut to 8 bits, and the white
    // with zero alpha would lose its channels if they were multiplied by alpha.
    const QColor colors[] = {
        QColor(0, 0, 0),
        QColor(255, 255, 255, 0),
        QColor(12, 200, 99, 128),
        QColor::fromRgba64(1, 65534, 32768, 7),
        QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.4f),
    };
    for (const QColor& color : colors) {
        const QVariant data = t.transformedValue(color);
        // Stops the test on a mismatch, because the size check and the way back need a byte array.
        ASSERT_EQ(data.metaType(), QMetaType::fromType<QByteArray>()) << color.name().toStdString();
        // Four bytes of tag and four channels of two bytes each.
        EXPECT_EQ(data.toByteArray().size(), 12);
        const QVariant back = t.reverseTransformedValue(data);
        ASSERT_EQ(back.metaType(), QMetaType::fromType<QColor>());
        EXPECT_EQ(back.value<QColor>(), color) << color.name(QColor::HexArgb).toStdString();
    }
}

TEST(ColorValueTransformer, OtherSpecsComeBackAsTheSameRgbColour)
{
    const ColorValueTransformer t;
    const QColor hsv = QColor::fromHsv(200, 100, 50, 250);
    const QColor back = t.reverseTransformedValue(t.transformedValue(hsv)).value<QColor>();
    // QColor's equality also compares the spec, so the RGB result would not equal the HSV original
    // itself.
    EXPECT_EQ(back, hsv.toRgb());
}

TEST(ColorValueTransformer, EncodingIsTheDocumentedTwelveBytes)
{
    // Each channel has two different bytes, which shows both the order (red, green, blue, alpha)
    // and that the low byte comes first: 0x0102 is stored as 02 01.
    const QByteArray data
        = ColorValueTransformer::encodeColor(QColor::fromRgba64(0x0102, 0x0304, 0x0506, 0xFFFE));
    EXPECT_EQ(data,
        QByteArray(QByteArray("VCLR") + bytes({ 0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0xFE, 0xFF })));
    EXPECT_EQ(ColorValueTransformer::decodeColor(data),
        QColor::fromRgba64(0x0102, 0x0304, 0x0506, 0xFFFE));
}

TEST(ColorValueTransformer, NoValueAndInvalidColourGiveNoValue)
{
    const ColorValueTransformer t;
    EXPECT_FALSE(t.transformedValue(QVariant()).isValid());
    EXPECT_FALSE(t.transformedValue(QColor()).isValid());
    EXPECT_FALSE(t.reverseTransformedValue(QVariant()).isValid());
}

TEST(ColorValueTransformer, ReverseAcceptsOnlyCompleteColourData)
{
    const ColorValueTransformer t;
    const QByteArray good = ColorValueTransformer::encodeColor(QColor(1, 2, 3));
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    // Pins the stream format, so the sample bytes do not depend on the Qt release in use.
    QDataStream::Version v = QDataStream::Qt_6_4;
    QByteArray streamedColor;
    {
        QDataStream s(&streamedColor, QIODevice::WriteOnly);
        s.setVersion(v);
        s << QVariant(QColor(1, 2, 3));
    }
    // Each entry misses one condition: a length of 11 or 13 instead of 12, another first letter,
    // the tag with no channels, a colour in another notation, or a value that is not a byte array.
    // The string "VCLR12345678" looks like colour data, but the transformer archives it behind
    // VVAR, so it is refused as well.
    const QVariant cases[] = {
        QByteArray(),
        good.left(11),
        QByteArray(good + '\0'),
        wrongMagic,
        QByteArray("VCLR"),
        QByteArray("#ff010203"),
        streamedColor,
        t.transformedValue(QStringLiteral("a string")),
        t.transformedValue(QStringLiteral("VCLR12345678")),
        QVariant(QString::fromLatin1(good)), // the right bytes, but not data
        QVariant(42),
        QVariant(QColor(1, 2, 3)),
    };
    for (const QVariant& c : cases)
        EXPECT_FALSE(t.reverseTransformedValue(c).isValid())
            << c.toByteArray().toHex().toStdString();
    // The unaltered sample still decodes, so the refusals above come from what was changed in it.
    EXPECT_TRUE(t.reverseTransformedValue(good).isValid());
}

TEST(ColorValueTransformer, RandomBytesNeverCrashAndOnlyTwelveByteColourFormDecodes)
{
    const ColorValueTransformer t;
    // A fixed seed repeats the same byte sequences on each run, so a failure can be reproduced.
    QRandomGenerator rng(1234);
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is exclusive, so sizes run from 0 to 39. The bytes are indeterminate
        // until the loop below fills them.
        QByteArray data(int(rng.bounded(0, 40)), Qt::Uninitialized);
        for (char& c : data)
            c = char(rng.bounded(256));
        // Four random bytes match the tag about once in four thousand million tries, so this loop
        // mainly exercises refusal; the round-trip test covers decoding.
        const bool shouldDecode = data.size() == 12 && data.startsWith("VCLR");
        EXPECT_EQ(t.reverseTransformedValue(data).isValid(), shouldDecode);
    }
}

TEST(ColorValueTransformer, StreamableNonColourValuesAreArchivedAllTheSame)
{
    const ColorValueTransformer t;
    const QVariant values[] = {
        QStringLiteral("text"),
        QVariant(3.5),
        QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC),
        QVariantList { 1, QStringLiteral("two"), QVariant() },
        QVariantMap { { QStringLiteral("k"), QColor(1, 2, 3) } },
    };
    for (const QVariant& value : values) {
        const QVariant data = t.transformedValue(value);
        ASSERT_EQ(data.metaType(), QMetaType::fromType<QByteArray>()) << value.typeName();
        EXPECT_TRUE(data.toByteArray().startsWith("VVAR"));
        // Drops the four tag bytes; the rest is a plain QDataStream archive of one QVariant.
        QByteArray payload = data.toByteArray().mid(4);
        QDataStream in(&payload, QIODevice::ReadOnly);
        // Has to match the version the archive was written with, or the payload may be read
        // differently.
        in.setVersion(QDataStream::Qt_6_4);
        QVariant read;
        in >> read;
        EXPECT_EQ(read, value) << value.typeName();
        // Only the reverse direction insists on a colour.
        EXPECT_FALSE(t.reverseTransformedValue(data).isValid());
    }
}

TEST(ColorValueTransformer, ValuesQtCannotStreamGiveNoValue)
{
    const ColorValueTransformer t;
    EXPECT_FALSE(t.transformedValue(QVariant::fromValue(Opaque { 7 })).isValid());
    // One element that cannot be streamed makes the whole list fail, rather than leaving a
    // shortened archive.
    EXPECT_FALSE(
        t.transformedValue(QVariantList { 1, QVariant::fromValue(Opaque { 7 }) }).isValid());
    EXPECT_FALSE(t.transformedValue(QVariant::fromValue(static_cast<QObject*>(nullptr))).isValid());
}

TEST(NilToEmptyStringValueTransformer, StringsPassAndEverythingElseBecomesEmpty)
{
    const NilToEmptyStringValueTransformer t;
    EXPECT_EQ(t.transformedValueClass(), QMetaType::fromType<QString>());
    EXPECT_TRUE(t.allowsReverseTransformation());
    struct Case {
        QVariant in;
        QString out;
    };
    // Numbers, booleans and byte arrays are not converted: 42 gives an empty string and not "42".
    const Case cases[] = {
        { QStringLiteral("hello"), QStringLiteral("hello") },
        { QStringLiteral(""), QStringLiteral("") },
        { QString(), QStringLiteral("") },
        { QVariant(), QStringLiteral("") },
        { QVariant(42), QStringLiteral("") },
        { QVariant(3.5), QStringLiteral("") },
        { QByteArray("bytes"), QStringLiteral("") },
        { QVariant(true), QStringLiteral("") },
    };
    for (const Case& c : cases) {
        // Both directions follow the same rule, so each input is expected to give the same output
        // either way.
        for (const QVariant& result :
            { t.transformedValue(c.in), t.reverseTransformedValue(c.in) }) {
            ASSERT_EQ(result.metaType(), QMetaType::fromType<QString>());
            EXPECT_EQ(result.toString(), c.out);
            // QString treats null and empty as equal, so the comparison above would let a null
            // string pass.
            EXPECT_FALSE(result.toString().isNull());
        }
    }
}

TEST(ValueTransformerRegistry, KitTransformersAreRegisteredInOrderUnderTheirNames)
{
    registerKitValueTransformers();
    const QStringList names = ValueTransformer::valueTransformerNames();
    const qsizetype nil = names.indexOf(QStringLiteral("NilToEmptyStringValueTransformer"));
    const qsizetype color = names.indexOf(QStringLiteral("ColorValueTransformer"));
    // indexOf gives -1 for a missing name, which would otherwise slip through the order check
    // below.
    ASSERT_GE(nil, 0);
    ASSERT_GE(color, 0);
    EXPECT_LT(nil, color);
    EXPECT_NE(
        dynamic_cast<NilToEmptyStringValueTransformer*>(
            ValueTransformer::named(QStringLiteral("NilToEmptyStringValueTransformer")).get()),
        nullptr);
    const auto colorTransformer = ValueTransformer::named(QStringLiteral("ColorValueTransformer"));
    ASSERT_NE(dynamic_cast<ColorValueTransformer*>(colorTransformer.get()), nullptr);
    EXPECT_EQ(colorTransformer->reverseTransformedValue(
                  colorTransformer->transformedValue(QColor(9, 8, 7))),
        QVariant(QColor(9, 8, 7)));

    registerKitValueTransformers(); // again: replaced in place, no duplicates
    // Compares the entire list, so a changed order fails as much as a duplicate does.
    EXPECT_EQ(ValueTransformer::valueTransformerNames(), names);
}

TEST(ValueTransformerRegistry, UnknownNameIsNullAndNullTransformerRemoves)
{
    EXPECT_EQ(ValueTransformer::named(QStringLiteral("NoSuchTransformer")), nullptr);
    ValueTransformer::setValueTransformer(
        QStringLiteral("Temporary"), std::make_shared<NilToEmptyStringValueTransformer>());
    EXPECT_NE(ValueTransformer::named(QStringLiteral("Temporary")), nullptr);
    // Setting a null transformer takes the name out of the list too, and does not merely leave it
    // without a value.
    ValueTransformer::setValueTransformer(QStringLiteral("Temporary"), nullptr);
    EXPECT_EQ(ValueTransformer::named(QStringLiteral("Temporary")), nullptr);
    EXPECT_FALSE(ValueTransformer::valueTransformerNames().contains(QStringLiteral("Temporary")));
}
