/*
 * Looks up compiled-in pictures by name, decodes them into one shared cache and hands them out as
 * images, pixmaps or icons. A name is known by its 1x file, and storedImage() is the single place
 * that decodes. Tinting happens on the way out, after the cache, so one stored mask serves every
 * palette.
 */
#include "kit/ImageAssets.h"

#include <QFile>
#include <QHash>
#include <QPainter>

namespace {

QString resourcePath(const QString& name, int scale)
{
    return QStringLiteral(":/images/") + name + (scale == 2 ? QStringLiteral("@2x") : QString())
        + QStringLiteral(".png");
}

// Zero or less asks for the application's ratio, which is 1.0 while there is no application
// object.
qreal effectiveRatio(qreal devicePixelRatio)
{
    if (devicePixelRatio > 0)
        return devicePixelRatio;
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

} // namespace

ImageAssets::Appearance ImageAssets::appearance(const QPalette& palette)
{
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window >= text ? Appearance::light : Appearance::dark;
}

QColor ImageAssets::templateTint(const QPalette& palette)
{
    QColor tint = palette.color(QPalette::WindowText);
    // The tint's alpha is multiplied into the mask, so a translucent text colour would fade the
    // picture.
    tint.setAlpha(255);
    return tint;
}

bool ImageAssets::exists(const QString& name)
{
    // The 1x file decides: a picture that has only an @2x file counts as missing.
    return !name.isEmpty() && QFile::exists(resourcePath(name, 1));
}

bool ImageAssets::isTemplate(const QString& name)
{
    static const QStringList names {
        QStringLiteral("StatusBarButtonImageIdle"),
        QStringLiteral("StatusBarButtonImage"),
        QStringLiteral("StatusBarButtonImageBreak"),
        QStringLiteral("TavrinSquareSelection"),
        QStringLiteral("TotalsBarChart"),
        QStringLiteral("TodayDial"),
        QStringLiteral("TaskLog"),
        QStringLiteral("Share"),
    };
    return names.contains(name);
}

QImage ImageAssets::storedImage(const QString& name, int scale)
{
    if (!exists(name))
        return {};
    // Decoded once; the pictures are a few kilobytes each.
    static QHash<QString, QImage> cache;
    // The scale is part of the key, so both sizes are kept apart. A request for 2 that falls back
    // stores the 1x pixels under the @2x key.
    const QString key = resourcePath(name, scale);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QImage image;
    if (scale == 2 && QFile::exists(key)) {
        image = QImage(key);
        image.setDevicePixelRatio(2);
    }
    if (image.isNull())
        image = QImage(resourcePath(name, 1));
    if (!image.isNull())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A null result is kept too, so a file that does not decode is not read again.
    cache.insert(key, image);
    return image;
}

QImage ImageAssets::tinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return {};
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps the fill only where the picture has alpha: a half transparent pixel becomes
    // the colour at half alpha. The painter works in device independent units, so an image 36
    // pixels wide at ratio 2 is covered by a width of 18.
    painter.fillRect(QRectF(QPointF(0, 0), result.deviceIndependentSize()), color);
    painter.end();
    return result;
}

QPixmap ImageAssets::imageNamed(
    const QString& name, qreal devicePixelRatio, const QPalette& palette)
{
    // Fractional ratios count as high resolution: 1.25 takes the 2x file just as 2 does.
    const int scale = effectiveRatio(devicePixelRatio) > 1.0 ? 2 : 1;
    const QImage stored = storedImage(name, scale);
    if (stored.isNull())
        return {};
    return QPixmap::fromImage(isTemplate(name) ? tinted(stored, templateTint(palette)) : stored);
}

QIcon ImageAssets::iconNamed(const QString& name, const QPalette& palette)
{
    if (!exists(name))
        return {};
    QIcon icon;
    for (int scale : { 1, 2 }) {
        const QImage stored = storedImage(name, scale);
        if (stored.devicePixelRatio() != scale)
            continue; // no @2x file: the 1x one serves both
        icon.addPixmap(
            QPixmap::fromImage(isTemplate(name) ? tinted(stored, templateTint(palette)) : stored));
    }
    return icon;
}

TintImageView::Image ImageAssets::viewImageNamed(const QString& name, qreal devicePixelRatio)
{
    const int scale = effectiveRatio(devicePixelRatio) > 1.0 ? 2 : 1;
    return TintImageView::Image { storedImage(name, scale), name, isTemplate(name) };
}

QIcon ImageAssets::applicationIcon()
{
    return QIcon(QStringLiteral(":/desktop/velmora.svg"));
}
