#pragma once

// What the end-to-end tests of today's dial need to find it on screen and to read what it left
// in the store: the header's dial control found by its picture, the dial's circle found by its
// outline, points of the ring at a time of the day; the sessions of the store file by their
// start.
#include "PictureMatch.h"
#include "StoredRuns.h"
#include "XDisplay.h"

#include <QImage>
#include <QPointF>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

// Whether `c` is close to the work colour of the dial's slices.
inline bool isWorkColour(const QColor& c)
{
    return std::abs(c.red() - 35) < 40 && std::abs(c.green() - 120) < 40
        && std::abs(c.blue() - 190) < 40;
}

// Pixels close to the work colour of the dial's slices.
inline int workPixels(const QImage& image, const QRect& area)
{
    int found = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            found += isWorkColour(image.pixelColor(x, y));
    return found;
}

// The dial's outer circle: its radius in pixels (the dial is 360 pixels square, drawn 10 pixels
// in from its edges).
constexpr double dialOuterRadius = 169.5;

// The point of the dial around `centre` at `radius` pixels and `degrees` (0 at the top,
// clockwise, 360 for the whole day).
inline QPoint ringPoint(QPointF centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return QPointF(centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)).toPoint();
}

// The centre of the dial in `area` of `image`: the point around which most of 24 points at the
// dial's radius fall on its grey outline (slices cover some of them); none when fewer than 14.
inline std::optional<QPointF> dialCentre(const QImage& image, const QRect& area)
{
    const auto outline = [&image](QPoint p) {
        if (!image.rect().contains(p))
            return false;
        const QColor c = image.pixelColor(p);
        const int high = std::max({ c.red(), c.green(), c.blue() });
        const int low = std::min({ c.red(), c.green(), c.blue() });
        return high < 215 && high - low < 40;
    };
    int best = 0;
    QPointF found;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QPointF c(x, y);
            int score = 0;
            for (int k = 0; k < 24; ++k) {
                const double degrees = 7.5 + 15 * k;
                score += outline(ringPoint(c, dialOuterRadius - 0.5, degrees))
                    || outline(ringPoint(c, dialOuterRadius + 0.5, degrees));
                if (score + (23 - k) <= best)
                    break;
            }
            if (score > best) {
                best = score;
                found = c;
            }
        }
    }
    if (best < 14)
        return std::nullopt;
    return found;
}

// The dial's angle of `at` on the day that begins at `dayStart`.
inline double dialDegrees(double at, double dayStart)
{
    return (at - dayStart) / 86400 * 360;
}

// Clicks the control of today's dial, found by its picture in the main window `mainWindow`,
// and waits for the dial's popover: its frame, or none when nothing opened. `screen` receives
// the screen as it then looks, `control` the point clicked.
inline std::optional<QRect> openTodaysDial(const QByteArray& display, XInput& input,
    unsigned long mainWindow, const QString& dump, QImage* screen, QPoint* control = nullptr)
{
    const QRect frame = windowFrame(display, mainWindow);
    const QImage before = windowPicture(display, mainWindow, dump);
    const QImage icon(qEnvironmentVariable("VELMORA_SOURCE_DIR")
        + QStringLiteral("/resources/images/TodayDial.png"));
    if (before.isNull() || icon.isNull())
        return std::nullopt;
    // The control sits in the header with the active task; its picture is found anywhere in
    // the window.
    const QPoint found = bestIconMatch(before, before.rect(), icon, { .step = 2 });
    const QPoint target = frame.topLeft() + found + QPoint(icon.width() / 2, icon.height() / 2);
    if (control)
        *control = target;
    const size_t windowsBefore = viewableWindows(display).size();
    input.click(target.x(), target.y());
    ShownWindow popover;
    const bool opened = waitUntil(
        [&] {
            return viewableWindows(display).size() > windowsBefore
                && panelShown(display, mainWindow, dump, screen, &popover);
        },
        10000);
    if (!opened)
        return std::nullopt;
    return popover.frame;
}

// The frame of the first shown window other than `mainWindow`; none when there is none.
inline std::optional<QRect> popoverFrame(const QByteArray& display, unsigned long mainWindow)
{
    for (const ShownWindow& w : viewableWindows(display))
        if (w.id != mainWindow)
            return w.frame;
    return std::nullopt;
}
