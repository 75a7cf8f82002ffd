/*
 * Draws the toolbar icons as shapes through an icon engine. A pixmap request goes from pixmap() to
 * scaledPixmap() and on to paint(), which derives each measure from the rectangle it is given. The
 * engine stores only the kind, and the application palette is read anew at each paint.
 */
#include "app/ToolbarIcons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace {

class ToolbarIconEngine : public QIconEngine {
public:
    explicit ToolbarIconEngine(ToolbarIcons::Kind kind)
        : m_kind(kind)
    {
    }

    QIconEngine* clone() const override { return new ToolbarIconEngine(m_kind); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QPalette palette = QApplication::palette();
        QColor ink = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        if (mode == QIcon::Disabled)
            ink.setAlphaF(0.45f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const qreal side = std::min(rect.width(), rect.height());
        // Centres the largest square that fits: a 40 by 24 rectangle gives a side of 24, starting
        // 8 from the left.
        const QRectF box(rect.x() + (rect.width() - side) / 2.0,
            rect.y() + (rect.height() - side) / 2.0, side, side);
        // A side of 24 gives a stroke of 2.4; below 15 the minimum of 1.5 applies, so small icons
        // keep visible lines.
        const qreal stroke = std::max(1.5, side / 10.0);
        painter->setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap));
        painter->setBrush(Qt::NoBrush);
        const QRectF inner = box.adjusted(side * 0.18, side * 0.18, -side * 0.18, -side * 0.18);
        if (m_kind == ToolbarIcons::Kind::NewTask) {
            const QPointF c = inner.center();
            painter->drawLine(QPointF(inner.left(), c.y()), QPointF(inner.right(), c.y()));
            painter->drawLine(QPointF(c.x(), inner.top()), QPointF(c.x(), inner.bottom()));
        } else {
            // Three tracks, each with its knob at another place.
            const qreal knobs[] = { 0.3, 0.7, 0.45 };
            for (int i = 0; i < 3; ++i) {
                // Dividing by 2.0 gives 0, 0.5 and 1, so the tracks lie at the top, middle and
                // bottom; integer division would put the second on the first.
                const qreal y = inner.top() + inner.height() * (i / 2.0);
                // Set in each round, because drawing the knob switches the pen off.
                painter->setPen(QPen(ink, stroke * 0.8, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(inner.left(), y), QPointF(inner.right(), y));
                const QPointF knob(inner.left() + inner.width() * knobs[i], y);
                painter->setPen(Qt::NoPen);
                painter->setBrush(ink);
                painter->drawEllipse(knob, stroke * 1.4, stroke * 1.4);
                painter->setBrush(Qt::NoBrush);
            }
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(
        const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // Size 24 at scale 2 makes 48 pixels a side, while the device pixel ratio lets paint() go
        // on working in 24 units.
        QPixmap pixmap(size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

private:
    ToolbarIcons::Kind m_kind;
};

} // namespace

namespace ToolbarIcons {

QIcon icon(Kind kind)
{
    // QIcon takes ownership of the engine.
    return QIcon(new ToolbarIconEngine(kind));
}

} // namespace ToolbarIcons
