/*
 * Decodes a dump by reading big-endian 32-bit header words, then copying pixels one by one from
 * behind the colour table. An unsupported pixel size, or less data than the announced lines need,
 * gives a null image.
 */
#include "XwdImage.h"

QImage readXwd(const QByteArray& data)
{
    auto word = [&data](int index) {
        const auto* p = reinterpret_cast<const uchar*>(data.constData()) + index * 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
    };
    // 100 bytes hold 25 header words; the highest index read below is 19.
    if (data.size() < 100)
        return {};
    const quint32 headerSize = word(0), width = word(4), height = word(5);
    const quint32 byteOrder = word(7), bitsPerPixel = word(11), bytesPerLine = word(12);
    const quint32 colours = word(19);
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return {};
    const quint32 bytes = bitsPerPixel / 8;
    // Each colour entry takes 12 bytes: a 100-byte header and 256 colours put the first pixel at
    // 3172.
    const qint64 offset = qint64(headerSize) + qint64(colours) * 12;
    if (width == 0 || bytesPerLine < width * bytes
        || offset + qint64(bytesPerLine) * height > data.size())
        return {};
    QImage image(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const auto* line
            = reinterpret_cast<const uchar*>(data.constData()) + offset + y * bytesPerLine;
        for (quint32 x = 0; x < width; ++x) {
            const uchar* p = line + x * bytes;
            // Least significant byte first: blue, green, red; else the other way round.
            const QRgb rgb = byteOrder == 0 ? qRgb(p[2], p[1], p[0])
                                            : qRgb(p[bytes - 3], p[bytes - 2], p[bytes - 1]);
            image.setPixel(int(x), int(y), rgb);
        }
    }
    return image;
}
