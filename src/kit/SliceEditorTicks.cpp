/*
 * Draws the dial's clock face from a cached layout. draw() asks layout() for the lines and labels,
 * and layout() calls build() only when the rectangle or the locale key differs from the cached
 * one. Ticks and labels store a tone instead of a colour, so toneColor() resolves it at each
 * drawing and a palette change needs no rebuild. The reference from layout() is good only until
 * the next rebuild replaces the cached object.
 */
#include "kit/SliceEditorTicks.h"

#include "kit/KitHelpers.h"
#include "kit/SliceColors.h"
#include "kit/SliceEditorGeometry.h"
#include "platform/RunLoop.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// Compares exactly: QRectF's own == is approximate and could keep a layout built for a slightly
// different rectangle.
bool sameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

QColor toneColor(SliceEditorTicks::Tone tone)
{
    switch (tone) {
    case SliceEditorTicks::Tone::label:
        return SliceColors::labelColor();
    case SliceEditorTicks::Tone::secondary:
        return SliceColors::secondaryLabelColor();
    case SliceEditorTicks::Tone::tertiary:
        return SliceColors::tertiaryLabelColor();
    }
    return SliceColors::labelColor();
}

// Starts from the application font. QFont needs a pixel size above zero, so on a tiny dial a size
// of 0.4, which rounds to 0, becomes 1.
QFont faceFont(double size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Sizes are in the dial's units (pixels at scale 1), as the geometry is.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    return font;
}

SliceEditorTicks::Label makeLabel(
    const QString& text, const QFont& font, SliceEditorTicks::Tone tone)
{
    SliceEditorTicks::Label label;
    label.text = text;
    label.font = font;
    label.tone = tone;
    label.staticText.setText(text);
    // Without this, static text guesses the format and could read a text as markup.
    label.staticText.setTextFormat(Qt::PlainText);
    label.staticText.prepare(QTransform(), font);
    return label;
}
} // namespace

bool SliceEditorTicks::uses24HourClock(const QLocale& locale)
{
    // The leading :: picks the free function; inside the class the plain name finds this
    // one-argument member.
    return ::uses24HourClock(locale, now());
}

SliceEditorTicks::Layout SliceEditorTicks::build(
    const QRectF& rect, const QLocale& locale, const QString& key)
{
    using SliceEditorGeometry::centre;
    Layout layout;
    layout.rect = rect;
    layout.localeKey = key;
    const bool uses24 = uses24HourClock(locale);
    const double rt = std::min(rect.width(), rect.height()) * 0.5;
    const QPointF c = centre(rect);
    const double m = rt / 20.0;

    for (int i = 0; i < 48; ++i) {
        // Clockwise from the top with y up: i = 0 gives 90 degrees, 12 gives 0 (right, hour 6), 24
        // gives -90 (bottom, noon).
        const double theta = (i * -360.0 / 48.0 + 90.0) * std::numbers::pi / 180.0;
        const QPointF unit(std::cos(theta), std::sin(theta));
        double length;
        Tone tone;
        if (i % 6 == 0)
            length = rt / 7.5, tone = Tone::label;
        else if (i % 2 == 0)
            length = rt / 15.0, tone = Tone::secondary;
        else
            length = rt / 30.0, tone = Tone::tertiary;
        // With rt = 100 the margin m is 5, so a label-tone tick is 13.3 long, runs from radius
        // 81.7 to 95 and is 1.33 wide; the shorter ticks stop at the minimum width of 1.
        layout.lines.push_back({ QLineF(c + unit * (rt - m - length), c + unit * (rt - m)),
            std::max(length / 10.0, 1.0), tone });
        if (i % 2 != 0)
            continue;

        int hour = i / 2;
        // Only even i get here, so the first hour changed is i = 26, 13 to 1; noon (i = 24) stays
        // 12.
        if (!uses24 && i > 25)
            hour -= 12;
        Label label = makeLabel(QString::number(hour), faceFont(length * 0.75, QFont::Bold), tone);
        const QFontMetricsF metrics(label.font);
        const double wl = metrics.horizontalAdvance(label.text);
        const double hl = metrics.height();
        // The label's centre sits one text width (sideways) or one text height (up and down)
        // inside the tick's inner end, so wide and narrow numbers keep clear of the ticks.
        label.rect = QRectF(c.x() + unit.x() * (rt - (m + length + wl)) - wl * 0.5,
            c.y() + unit.y() * (rt - (m + length + hl)) - hl * 0.5, wl, hl);
        layout.labels.push_back(label);

        if (!uses24 && (i == 12 || i == 36)) {
            Label symbol = makeLabel(i == 12 ? locale.amText() : locale.pmText(),
                faceFont(length * 0.75, QFont::Thin), Tone::secondary);
            const QFontMetricsF symbolMetrics(symbol.font);
            const double ws = symbolMetrics.horizontalAdvance(symbol.text);
            const double hs = symbolMetrics.height();
            // This is how far the six's centre lies from the rim, so the symbol lands halfway
            // between the dial's centre and that number.
            const double a = m + length + wl;
            const QPointF at = c + unit * ((rt - a) / 2.0);
            symbol.rect = QRectF(at.x() - ws * 0.5, at.y() - hs * 0.5, ws, hs);
            layout.labels.push_back(symbol);
        }
    }
    return layout;
}

const SliceEditorTicks::Layout& SliceEditorTicks::layout(const QRectF& rect)
{
    const QLocale locale;
    // Holds what the texts, the 12 or 24 hour choice and the fonts depend on; anything new that
    // build() reads from the locale or application belongs here too, or a stale layout is kept.
    const QString key = locale.name() + QLatin1Char('|') + locale.amText() + QLatin1Char('|')
        + locale.pmText() + QLatin1Char('|') + locale.timeFormat(QLocale::ShortFormat)
        + QLatin1Char('|') + QGuiApplication::font().key();
    if (!m_layout || !sameRect(m_layout->rect, rect) || m_layout->localeKey != key) {
        m_layout = std::make_unique<Layout>(build(rect, locale, key));
        ++m_builds;
    }
    return *m_layout;
}

void SliceEditorTicks::draw(QPainter& painter, const QRectF& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const Layout& face = layout(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // One stroke call per kind of tick.
    for (Tone tone : { Tone::label, Tone::secondary, Tone::tertiary }) {
        // The largest group, the 24 tertiary ticks, fits without a heap allocation. Width follows
        // from the tone, so the last line's width serves the whole group.
        QVarLengthArray<QLineF, 32> lines;
        double width = 1;
        for (const Line& line : face.lines)
            if (line.tone == tone)
                lines.append(line.line), width = line.width;
        if (lines.isEmpty())
            continue;
        QPen pen(toneColor(tone), width);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
    }
    // Text reads upright only in widget orientation: mirror once more and place each label by
    // its top-left corner, which is (x, maxY) in unflipped terms.
    painter.scale(1, -1);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Label& label : face.labels) {
        painter.setFont(label.font);
        painter.setPen(toneColor(label.tone));
        // The y is negated to undo the mirroring: a rect with y = 20 and height 10 has its top
        // edge at 30, drawn at -30.
        painter.drawStaticText(
            QPointF(label.rect.x(), -(label.rect.y() + label.rect.height())), label.staticText);
    }
    painter.restore();
}

std::function<void(QPainter&, const QRectF&)> SliceEditorTicks::makeDefault()
{
    // Copies of the closure share this one face and its cache. The shared pointer is needed
    // because std::function must be copyable and the face, owning a unique_ptr, is not.
    auto face = std::make_shared<SliceEditorTicks>();
    return [face](QPainter& painter, const QRectF& rect) { face->draw(painter, rect); };
}
