#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QStaticText>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// The standard clock face of a SliceEditor: 48 ticks, one per half hour of 24 hours (midnight
// at the top, noon at the bottom), with hour labels inside them, 0 to 23, or 0 to 12 and 1 to 11
// with the AM and PM symbols beside the two sixes where the user's clock shows 12 hours.
//
// The layout (lines, texts, fonts, places) is cached for one rectangle and locale; colours are
// read from the palette at each drawing.
class SliceEditorTicks {
public:
    enum class Tone { label, secondary, tertiary };

    struct Line {
        QLineF line; // unflipped coordinates
        double width = 1;
        Tone tone = Tone::label;
    };
    struct Label {
        QString text;
        QStaticText staticText;
        QFont font;
        QRectF rect; // unflipped coordinates
        Tone tone = Tone::label;
    };
    struct Layout {
        QRectF rect;
        QString localeKey;
        std::vector<Line> lines;
        std::vector<Label> labels;
    };

    // Draws into `rect` (unflipped coordinates, the painter set up for them).
    void draw(QPainter& painter, const QRectF& rect);
    // The layout for the rectangle in the current locale (built or taken from the cache).
    const Layout& layout(const QRectF& rect);
    int layoutBuilds() const { return m_builds; }

    // A fresh face with its own cache, as the `ticks` closure of an editor.
    static std::function<void(QPainter&, const QRectF&)> makeDefault();

    // Whether the short time format of `locale` shows a 24-hour clock (no AM or PM symbol in
    // it); the face asks it of the default locale, which is the user's unless a test set one.
    static bool uses24HourClock(const QLocale& locale = QLocale());

private:
    static Layout build(const QRectF& rect, const QLocale& locale, const QString& key);
    std::unique_ptr<Layout> m_layout;
    int m_builds = 0;
};
