#pragma once

#include "kit/TintImageView.h"

#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QString>

// The program's own pictures, compiled in as ":/images/<Name>.png" and ":/images/<Name>@2x.png".
//
// A name without a picture gives a null image, so callers can skip it. Template pictures
// (the tray icons and the mode mark) are monochrome masks: only their alpha counts and they
// come back tinted to the palette's text colour, dark on a light palette and light on a dark
// one.
class ImageAssets {
public:
    enum class Appearance { light, dark };

    // Light when the palette's window is lighter than its text.
    static Appearance appearance(const QPalette& palette = QGuiApplication::palette());
    // The colour template pictures are drawn in for `palette`: its window text.
    static QColor templateTint(const QPalette& palette = QGuiApplication::palette());

    static bool exists(const QString& name);
    static bool isTemplate(const QString& name);

    // The stored pixels at scale 1 or 2 (2 falls back to 1 when there is no @2x file), untinted,
    // with the device pixel ratio of the file set. Null for a missing name.
    static QImage storedImage(const QString& name, int scale);

    // The picture for a screen of `devicePixelRatio` (0: the application's): the @2x file above
    // 1, tinted for `palette` when it is a template. Null for a missing name.
    static QPixmap imageNamed(const QString& name, qreal devicePixelRatio = 0,
        const QPalette& palette = QGuiApplication::palette());
    // Both sizes in one icon, tinted for `palette` when a template. Null for a missing name.
    static QIcon iconNamed(
        const QString& name, const QPalette& palette = QGuiApplication::palette());
    // The picture as a TintImageView takes it (templates untinted; the view tints them).
    static TintImageView::Image viewImageNamed(const QString& name, qreal devicePixelRatio = 0);

    // The program's own icon (":/desktop/velmora.svg", the one installed for the desktop
    // entry), drawn at any size: the icon of its windows in title bars and task switchers.
    static QIcon applicationIcon();

    // `image`'s shape filled with `color`, alpha kept.
    static QImage tinted(const QImage& image, const QColor& color);
};
