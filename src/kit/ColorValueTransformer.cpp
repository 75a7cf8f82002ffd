/*
 * Turns variants into tagged bytes, and only colour bytes back into a variant. A colour takes a
 * fixed-size path; other values are checked recursively by canArchive() and then streamed behind a
 * different magic, which makes them one-way here. Failures in either direction come back as an
 * invalid variant, not as partial data.
 */
#include "ColorValueTransformer.h"

#include <QDataStream>
#include <QIODevice>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr char colorMagic[] = "VCLR";
constexpr char variantMagic[] = "VVAR";
// The literals also hold a terminating zero, so copies and comparisons go by this length.
constexpr qsizetype magicSize = 4;
constexpr qsizetype colorDataSize = magicSize + 4 * 2;
constexpr int maxNesting = 64;

// QVariant::save warns (and asserts in debug Qt) on a type it cannot stream, so look first.
bool canArchive(const QVariant& value, int depth)
{
    // Bounds the recursion: the outer value has depth 0 and its items 1, so an item at depth 65
    // refuses the whole value.
    if (depth > maxNesting)
        return false;
    const QMetaType type = value.metaType();
    if (!type.isValid())
        return depth > 0; // a null inside a list streams fine; a top-level null is no value
    if (type == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            if (!canArchive(item, depth + 1))
                return false;
        }
        return true;
    }
    if (type == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        // Iterating a map yields its values; the keys are strings and need no check.
        for (const QVariant& item : map) {
            if (!canArchive(item, depth + 1))
                return false;
        }
        return true;
    }
    if (type == QMetaType::fromType<QVariantHash>()) {
        const QVariantHash hash = value.toHash();
        for (const QVariant& item : hash) {
            if (!canArchive(item, depth + 1))
                return false;
        }
        return true;
    }
    return type.hasRegisteredDataStreamOperators();
}

} // namespace

QByteArray ColorValueTransformer::encodeColor(const QColor& color)
{
    if (!color.isValid())
        return {};
    const QRgba64 rgba = color.rgba64();
    // The bytes start uninitialised, so the writes below must cover all 12: the magic, then two
    // each at 4, 6, 8 and 10. Opaque red gives FF FF 00 00 00 00 FF FF after the magic.
    QByteArray data(colorDataSize, Qt::Uninitialized);
    char* out = data.data();
    std::copy_n(colorMagic, magicSize, out);
    qToLittleEndian<quint16>(rgba.red(), out + 4);
    qToLittleEndian<quint16>(rgba.green(), out + 6);
    qToLittleEndian<quint16>(rgba.blue(), out + 8);
    qToLittleEndian<quint16>(rgba.alpha(), out + 10);
    return data;
}

std::optional<QColor> ColorValueTransformer::decodeColor(const QByteArray& data)
{
    // The size check also keeps the fixed-offset reads below within the data.
    if (data.size() != colorDataSize || !data.startsWith(QByteArrayView(colorMagic, magicSize)))
        return std::nullopt;
    const char* in = data.constData();
    return QColor::fromRgba64(qFromLittleEndian<quint16>(in + 4),
        qFromLittleEndian<quint16>(in + 6), qFromLittleEndian<quint16>(in + 8),
        qFromLittleEndian<quint16>(in + 10));
}

QVariant ColorValueTransformer::transformedValue(const QVariant& value) const
{
    if (!value.isValid())
        return {};
    // Colours must be caught before the general path: QColor can be streamed too, and would become
    // an archive that the reverse direction refuses.
    if (value.metaType() == QMetaType::fromType<QColor>()) {
        QByteArray data = encodeColor(value.value<QColor>());
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    if (!canArchive(value, 0))
        return {};
    QByteArray data(variantMagic, magicSize);
    // Append starts writing behind the magic; WriteOnly alone would begin at byte 0 and lose it.
    QDataStream stream(&data, QIODevice::WriteOnly | QIODevice::Append);
    // A fixed version keeps the stored form the same under later Qt releases.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << value;
    if (stream.status() != QDataStream::Ok)
        return {};
    return data;
}

QVariant ColorValueTransformer::reverseTransformedValue(const QVariant& value) const
{
    // The type must match exactly, so a string with the same content is refused rather than
    // converted.
    if (value.metaType() != QMetaType::fromType<QByteArray>())
        return {};
    const std::optional<QColor> color = decodeColor(value.toByteArray());
    return color ? QVariant(*color) : QVariant();
}
