// Draws the program's pictograms and writes them as PNG files at 1x and 2x:
//   render_images <output folder>
// Each picture is drawn in its own logical size; the 2x file is the same drawing at twice the
// pixels, so both stay sharp. Template pictures are drawn in black on transparent: only their
// alpha counts, the program tints them to the palette's text colour.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

struct Picture {
    const char* name;
    int side; // logical size in pixels (square)
    Draw draw;
};

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

// The work and break colours of the buttons' rings, so the pictures match them.
QLinearGradient workGradient(double top, double bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, rgb(0.184, 0.58, 0.819));
    g.setColorAt(1, rgb(0.137, 0.47, 0.745));
    return g;
}

QLinearGradient breakGradient(double top, double bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, rgb(0.749, 0.352, 0.949));
    g.setColorAt(1, rgb(0.6, 0.333, 0.733));
    return g;
}

QPen roundPen(const QBrush& brush, double width)
{
    return QPen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A briefcase.
void drawWork(QPainter& p)
{
    const QBrush body(workGradient(12, 54));
    p.setPen(roundPen(body, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(23, 11, 18, 13), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(6, 20, 52, 34), 7, 7);
    // The seam and the clasp, knocked out in white.
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRect(QRectF(6, 34, 52, 2.5));
    p.setBrush(rgb(0.137, 0.47, 0.745));
    p.drawRoundedRect(QRectF(27, 30, 10, 10), 2.5, 2.5);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(29, 32, 6, 6), 1.5, 1.5);
}

QPainterPath cupBody(double left, double right, double top, double bottom, double radius)
{
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(right, top);
    path.lineTo(right - 1.5, bottom - radius);
    path.quadTo(right - 2, bottom, right - 2 - radius, bottom);
    path.lineTo(left + 2 + radius, bottom);
    path.quadTo(left + 2, bottom, left + 1.5, bottom - radius);
    path.closeSubpath();
    return path;
}

QPainterPath steam(double x, double top, double bottom)
{
    const double h = bottom - top;
    QPainterPath path;
    path.moveTo(x, bottom);
    path.cubicTo(x - 3.5, bottom - h * 0.3, x + 3.5, bottom - h * 0.6, x, top);
    return path;
}

// A cup with steam on a saucer.
void drawShortBreak(QPainter& p)
{
    const QBrush fill(breakGradient(22, 58));
    p.setPen(roundPen(fill, 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(40, 30, 14, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(cupBody(10, 46, 25, 51, 6));
    p.drawRoundedRect(QRectF(6, 53, 46, 5), 2.5, 2.5);
    p.setPen(roundPen(QColor(191, 140, 230), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(steam(21, 6, 20));
    p.drawPath(steam(33, 9, 20));
}

QPainterPath star(QPointF centre, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 8; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = M_PI / 4 * i - M_PI / 2;
        const QPointF pt(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

// A crescent moon with two stars: the long rest.
void drawLongBreak(QPainter& p)
{
    QPainterPath full;
    full.addEllipse(QPointF(28, 34), 24, 24);
    QPainterPath cut;
    cut.addEllipse(QPointF(42, 24), 19, 19);
    p.setPen(Qt::NoPen);
    p.setBrush(breakGradient(10, 58));
    p.drawPath(full.subtracted(cut));
    p.setBrush(rgb(0.749, 0.352, 0.949));
    p.drawPath(star(QPointF(44, 32), 6.5, 2));
    p.drawPath(star(QPointF(55, 12), 5, 1.6));
}

// The mark of the selected mode: a small square inside a rounded frame.
void drawSquareSelection(QPainter& p)
{
    p.setPen(roundPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(1.75, 1.75, 12.5, 12.5), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(5, 5, 6, 6), 1.5, 1.5);
}

// The stopwatch of the tray icons: a ring with a crown on a 22 px grid.
const QPointF watchCentre(11, 12.5);
constexpr double watchRadius = 7.75;

void drawWatchFrame(QPainter& p)
{
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(watchCentre, watchRadius, watchRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(8, 0.75, 6, 2.25), 1, 1);
    p.drawRect(QRectF(10, 2.5, 2, 2.5));
    // The small button at the upper right.
    p.save();
    p.translate(watchCentre);
    p.rotate(45);
    p.drawRect(QRectF(-1, -watchRadius - 2.75, 2, 2.25));
    p.restore();
}

void drawStatusIdle(QPainter& p)
{
    drawWatchFrame(p);
    p.setPen(roundPen(Qt::black, 2));
    p.drawLine(watchCentre, QPointF(watchCentre.x(), watchCentre.y() - 4.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(watchCentre, 1.5, 1.5);
}

void drawStatusWork(QPainter& p)
{
    drawWatchFrame(p);
    // Three quarters of the dial filled: time is running down.
    const double r = watchRadius - 2.25;
    const QRectF dial(watchCentre.x() - r, watchCentre.y() - r, 2 * r, 2 * r);
    QPainterPath pie;
    pie.moveTo(watchCentre);
    pie.arcTo(dial, 90, -270);
    pie.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(pie);
}

void drawStatusBreak(QPainter& p)
{
    p.setPen(roundPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(14, 10, 5.5, 5.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(cupBody(3, 16, 8.5, 18, 2.5));
    p.drawRoundedRect(QRectF(1.5, 19, 17, 2), 1, 1);
    p.setPen(roundPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath s1;
    s1.moveTo(7, 6.5);
    s1.cubicTo(5.5, 5, 8.5, 3.5, 7, 1.5);
    QPainterPath s2;
    s2.moveTo(11.5, 6.5);
    s2.cubicTo(10, 5, 13, 3.5, 11.5, 1.5);
    p.drawPath(s1);
    p.drawPath(s2);
}

// The totals of the day dial: three bars on a base line, on a 20 px grid.
void drawTotalsBarChart(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(3, 10, 3.5, 7), 1, 1);
    p.drawRoundedRect(QRectF(8.25, 5, 3.5, 12), 1, 1);
    p.drawRoundedRect(QRectF(13.5, 2.5, 3.5, 14.5), 1, 1);
    p.drawRoundedRect(QRectF(1.5, 17.5, 17, 1.5), 0.75, 0.75);
}

// The day dial of today: a ring with a slice of it filled and midnight marked at the top.
void drawTodayDial(QPainter& p)
{
    const QPointF centre(10, 10);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 8.25, 8.25);
    QPainterPath slice;
    const QRectF outer(centre.x() - 6.5, centre.y() - 6.5, 13, 13);
    const QRectF inner(centre.x() - 3.25, centre.y() - 3.25, 6.5, 6.5);
    slice.arcMoveTo(outer, 60);
    slice.arcTo(outer, 60, -120);
    slice.arcTo(inner, -60, 120);
    slice.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(slice);
    p.drawRoundedRect(QRectF(9.25, 0.5, 1.5, 3), 0.75, 0.75);
}

// A sessions log: a sheet with three lines, each after a dot.
void drawTaskLog(QPainter& p)
{
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2.75, 1.75, 14.5, 16.5), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (double y : { 6.0, 10.0, 14.0 }) {
        p.drawEllipse(QPointF(6.5, y), 1.25, 1.25);
        p.drawRoundedRect(QRectF(9, y - 0.75, 5.5, 1.5), 0.75, 0.75);
    }
}

// Sharing: an open box with an arrow rising out of it.
void drawShare(QPainter& p)
{
    p.setPen(roundPen(Qt::black, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath box;
    box.moveTo(7, 7.5);
    box.lineTo(4.5, 7.5);
    box.lineTo(4.5, 18);
    box.lineTo(15.5, 18);
    box.lineTo(15.5, 7.5);
    box.lineTo(13, 7.5);
    p.drawPath(box);
    p.drawLine(QPointF(10, 1.75), QPointF(10, 12.5));
    QPainterPath head;
    head.moveTo(6.75, 5);
    head.lineTo(10, 1.75);
    head.lineTo(13.25, 5);
    p.drawPath(head);
}

// The kind of a session in the log's table: a dot of its colour.
void drawWorkDot(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(workGradient(1, 11));
    p.drawEllipse(QRectF(1, 1, 10, 10));
}

void drawBreakDot(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(breakGradient(1, 11));
    p.drawEllipse(QRectF(1, 1, 10, 10));
}

QImage render(const Picture& picture, int scale)
{
    const int px = picture.side * scale;
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    picture.draw(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: render_images <output folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        err << "cannot make " << out.path() << '\n';
        return 1;
    }
    const Picture pictures[] = {
        { "TavrinWork", 64, drawWork },
        { "TavrinShortBreak", 64, drawShortBreak },
        { "TavrinLongBreak", 64, drawLongBreak },
        { "TavrinSquareSelection", 16, drawSquareSelection },
        { "StatusBarButtonImageIdle", 22, drawStatusIdle },
        { "StatusBarButtonImage", 22, drawStatusWork },
        { "StatusBarButtonImageBreak", 22, drawStatusBreak },
        { "TotalsBarChart", 20, drawTotalsBarChart },
        { "TodayDial", 20, drawTodayDial },
        { "TaskLog", 20, drawTaskLog },
        { "Share", 20, drawShare },
        { "Work Dot", 12, drawWorkDot },
        { "Break Dot", 12, drawBreakDot },
    };
    for (const Picture& picture : pictures) {
        for (int scale : { 1, 2 }) {
            const QString file = QString::fromLatin1(picture.name)
                + (scale == 2 ? QStringLiteral("@2x") : QString()) + QStringLiteral(".png");
            if (!render(picture, scale).save(out.filePath(file), "PNG")) {
                err << "cannot write " << out.filePath(file) << '\n';
                return 1;
            }
        }
    }
    return 0;
}
