#pragma once

// A private X server (Xvfb) for the end-to-end tests that drive the real program with real
// input: the server, input through its XTEST extension (loaded at run time, no headers
// needed), screen dumps and the list of windows on screen.

#include "Artefacts.h"
#include "VelmoraProcess.h"
#include "XwdImage.h"

#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <optional>
#include <queue>
#include <vector>

// Runs `program` against `display` and returns what it printed.
inline QString runOnDisplay(
    const QString& program, const QStringList& args, const QByteArray& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The few Xlib and XTEST calls the tests need.
class XInput {
public:
    explicit XInput(const QByteArray& display)
    {
        m_x11.setFileNameAndVersion(QStringLiteral("X11"), 6);
        m_xtst.setFileNameAndVersion(QStringLiteral("Xtst"), 6);
        if (!m_x11.load() || !m_xtst.load())
            return;
        m_open = reinterpret_cast<Open>(m_x11.resolve("XOpenDisplay"));
        m_close = reinterpret_cast<Close>(m_x11.resolve("XCloseDisplay"));
        m_flush = reinterpret_cast<Flush>(m_x11.resolve("XFlush"));
        m_keycode = reinterpret_cast<Keycode>(m_x11.resolve("XKeysymToKeycode"));
        m_setFocus = reinterpret_cast<SetFocus>(m_x11.resolve("XSetInputFocus"));
        m_raise = reinterpret_cast<Raise>(m_x11.resolve("XRaiseWindow"));
        m_motion = reinterpret_cast<Motion>(m_xtst.resolve("XTestFakeMotionEvent"));
        m_button = reinterpret_cast<Button>(m_xtst.resolve("XTestFakeButtonEvent"));
        m_key = reinterpret_cast<Key>(m_xtst.resolve("XTestFakeKeyEvent"));
        auto setErrorHandler = reinterpret_cast<SetErrorHandler>(m_x11.resolve("XSetErrorHandler"));
        if (m_open && m_close && m_flush && m_keycode && m_setFocus && m_raise && m_motion
            && m_button && m_key && setErrorHandler) {
            // Xlib's own handler ends the process; a window that went away meanwhile (a
            // focus asked for a window just unmapped) is no reason to.
            setErrorHandler([](Display*, void*) { return 0; });
            m_display = m_open(display.constData());
        }
    }
    ~XInput() { close(); }
    bool isValid() const { return m_display != nullptr; }
    // Before the server goes: Xlib ends the process when its server disappears.
    void close()
    {
        if (m_display)
            m_close(m_display);
        m_display = nullptr;
    }

    void moveTo(int x, int y)
    {
        m_motion(m_display, -1, x, y, 0);
        m_flush(m_display);
    }
    void click(int x, int y)
    {
        moveTo(x, y);
        m_button(m_display, 1, 1, 0);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }
    // The secondary button: a context menu.
    void rightClick(int x, int y)
    {
        moveTo(x, y);
        m_button(m_display, 3, 1, 0);
        m_button(m_display, 3, 0, 0);
        m_flush(m_display);
    }
    // Two clicks at (x, y) while the `modifiers` (keysyms) are held.
    void doubleClick(int x, int y, std::initializer_list<unsigned long> modifiers = {})
    {
        moveTo(x, y);
        for (unsigned long m : modifiers)
            m_key(m_display, m_keycode(m_display, m), 1, 0);
        for (int i = 0; i < 2; ++i) {
            m_button(m_display, 1, 1, 0);
            m_button(m_display, 1, 0, 30);
        }
        for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
            m_key(m_display, m_keycode(m_display, *m), 0, 30);
        m_flush(m_display);
    }
    // The left button held down at `from`, moved to `to` in `steps` moves with a pause
    // between them (so that the program sees each one), and let go there.
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        moveTo(from.x(), from.y());
        QThread::msleep(80);
        m_button(m_display, 1, 1, 0);
        m_flush(m_display);
        for (int i = 1; i <= steps; ++i) {
            QThread::msleep(40);
            const QPoint at = from + (to - from) * i / steps;
            moveTo(at.x(), at.y());
        }
        QThread::msleep(80);
        m_button(m_display, 1, 0, 0);
        m_flush(m_display);
    }
    // Gives `window` the keyboard, as a window manager would (no window manager runs here).
    void focus(unsigned long window)
    {
        m_setFocus(m_display, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
        m_flush(m_display);
    }
    // Puts `window` above the others, as a window manager would for a new window.
    void raise(unsigned long window)
    {
        m_raise(m_display, window);
        m_flush(m_display);
    }
    // The key of `keysym`, pressed and released while the `modifiers` (keysyms) are held.
    void key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {})
    {
        for (unsigned long m : modifiers)
            m_key(m_display, m_keycode(m_display, m), 1, 0);
        const unsigned code = m_keycode(m_display, keysym);
        m_key(m_display, code, 1, 0);
        m_key(m_display, code, 0, 0);
        for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
            m_key(m_display, m_keycode(m_display, *m), 0, 0);
        m_flush(m_display);
    }
    // Ctrl + the key of `keysym`.
    void controlKey(unsigned long keysym) { key(keysym, { controlL }); }
    // Alt + the key of `keysym` (a menu's or a control's mnemonic).
    void altKey(unsigned long keysym) { key(keysym, { altL }); }

    static constexpr unsigned long controlL = 0xffe3;
    static constexpr unsigned long altL = 0xffe9;
    static constexpr unsigned long tab = 0xff09;
    static constexpr unsigned long returnKey = 0xff0d;
    static constexpr unsigned long escape = 0xff1b;
    static constexpr unsigned long down = 0xff54;
    static constexpr unsigned long shiftL = 0xffe1;
    static constexpr unsigned long space = 0x20;
    static constexpr unsigned long home = 0xff50;
    static constexpr unsigned long deleteKey = 0xffff;

    // Lower-case letters, digits and spaces, one key each, each in its own turn of the
    // program's loop.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            key(c == QLatin1Char(' ') ? space : c.unicode());
            QThread::msleep(60);
        }
    }

private:
    using Display = void;
    using Open = Display* (*)(const char*);
    using Close = int (*)(Display*);
    using Flush = int (*)(Display*);
    using Keycode = unsigned char (*)(Display*, unsigned long);
    using SetFocus = int (*)(Display*, unsigned long, int, unsigned long);
    using Raise = int (*)(Display*, unsigned long);
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Key = int (*)(Display*, unsigned, int, unsigned long);
    using ErrorHandler = int (*)(Display*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

    QLibrary m_x11;
    QLibrary m_xtst;
    Open m_open = nullptr;
    Close m_close = nullptr;
    Flush m_flush = nullptr;
    Keycode m_keycode = nullptr;
    SetFocus m_setFocus = nullptr;
    Raise m_raise = nullptr;
    Motion m_motion = nullptr;
    Button m_button = nullptr;
    Key m_key = nullptr;
    Display* m_display = nullptr;
};

// An Xvfb server of its own, started with the object and stopped with it.
class VirtualScreen {
public:
    // Whether the tools these tests need are installed.
    static bool available()
    {
        for (const char* tool : { "Xvfb", "xwd", "xwininfo" })
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        return true;
    }

    explicit VirtualScreen(const QString& size = QStringLiteral("800x700x24"))
    {
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!m_server.waitForStarted(10000))
            return;
        const bool ready = waitUntil([&] {
            m_server.waitForReadyRead(100);
            return m_server.canReadLine() || m_server.bytesAvailable() > 0;
        });
        if (ready)
            m_display = ':' + m_server.readLine().trimmed();
    }
    ~VirtualScreen() { stop(); }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Empty when the server did not start.
    const QByteArray& display() const { return m_display; }

private:
    QProcess m_server;
    QByteArray m_display;
};

inline QImage readDump(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? readXwd(f.readAll()) : QImage();
}

inline QImage screenshot(const QByteArray& display, const QString& file)
{
    runOnDisplay(QStringLiteral("xwd"),
        { QStringLiteral("-silent"), QStringLiteral("-root"), QStringLiteral("-out"), file },
        display);
    return readDump(file);
}

// The names of the mapped top-level windows.
inline QStringList topLevelWindows(const QByteArray& display)
{
    const QString tree = runOnDisplay(QStringLiteral("xwininfo"),
        { QStringLiteral("-root"), QStringLiteral("-children") }, display);
    QStringList names;
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("0x")) && !t.contains(QLatin1String("(has no name)"))
            && !t.contains(QLatin1String(" 1x1+")) && !t.contains(QLatin1String(" 3x3+")))
            names.append(t);
    }
    return names;
}

// The id of the first viewable top-level window of the program titled `title` (alone, or
// followed by the program's name as Qt adds it: "Preferences — Velmora"); 0 when there is none.
inline unsigned long programWindow(const QByteArray& display, const QString& title)
{
    for (const QString& line : topLevelWindows(display)) {
        const QString name = line.section(QLatin1Char('"'), 1, 1);
        if (!line.contains(QStringLiteral(": (\"velmora\""))
            || (name != title && !name.startsWith(title + QStringLiteral(" \u2014 "))))
            continue;
        const QString id = line.section(QLatin1Char(' '), 0, 0);
        const QString info
            = runOnDisplay(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id }, display);
        if (info.contains(QLatin1String("Map State: IsViewable")))
            return id.toULong(nullptr, 16);
    }
    return 0;
}

struct ShownWindow {
    unsigned long id = 0;
    QRect frame;
};

// The mapped windows larger than `smallest` x `smallest` pixels (50 unless told: menus of
// one item are smaller).
inline std::vector<ShownWindow> viewableWindows(const QByteArray& display, int smallest = 50)
{
    std::vector<ShownWindow> out;
    const QString tree = runOnDisplay(QStringLiteral("xwininfo"),
        { QStringLiteral("-root"), QStringLiteral("-children") }, display);
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.startsWith(QLatin1String("0x")))
            continue;
        const QString id = t.section(QLatin1Char(' '), 0, 0);
        const QString info
            = runOnDisplay(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id }, display);
        auto number = [&info](const char* label) {
            const int at = info.indexOf(QLatin1String(label));
            return at < 0 ? 0
                          : info.mid(at + int(qstrlen(label)))
                                .section(QLatin1Char('\n'), 0, 0)
                                .trimmed()
                                .toInt();
        };
        const QRect frame(number("Absolute upper-left X:"), number("Absolute upper-left Y:"),
            number("Width:"), number("Height:"));
        if (info.contains(QLatin1String("Map State: IsViewable")) && frame.width() > smallest
            && frame.height() > smallest)
            out.push_back({ id.toULong(nullptr, 16), frame });
    }
    return out;
}

// The frame of the window `id` on screen; empty when it is not shown.
inline QRect windowFrame(const QByteArray& display, unsigned long id)
{
    for (const ShownWindow& w : viewableWindows(display))
        if (w.id == id)
            return w.frame;
    return {};
}

// The picture of one window, dumped on its own: Xvfb leaves a window over another black in a
// dump of the whole screen, although the window itself holds its picture. Null when the
// window has not drawn yet (still black across its middle: a grid of points there, since one
// point alone may fall on black text).
inline QImage windowPicture(const QByteArray& display, unsigned long window, const QString& dump)
{
    runOnDisplay(QStringLiteral("xwd"),
        { QStringLiteral("-silent"), QStringLiteral("-id"),
            QStringLiteral("0x") + QString::number(window, 16), QStringLiteral("-out"), dump },
        display);
    const QImage picture = readDump(dump);
    if (picture.isNull())
        return {};
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            if (picture.pixel(picture.width() * i / 4, picture.height() * j / 4) != qRgb(0, 0, 0))
                return picture;
    return {};
}

// A window other than `mainWindow` that is on screen and painted, laid over the screen's
// picture in `screen` for the person looking; `found`, when given, receives that window.
inline bool panelShown(const QByteArray& display, unsigned long mainWindow, const QString& dump,
    QImage* screen, ShownWindow* found = nullptr)
{
    const auto windows = viewableWindows(display);
    *screen = screenshot(display, dump);
    for (const ShownWindow& w : windows) {
        if (w.id == mainWindow || screen->isNull() || !screen->rect().contains(w.frame.center()))
            continue;
        const QImage panel = windowPicture(display, w.id, dump);
        if (panel.isNull())
            continue;
        QPainter painter(screen);
        painter.drawImage(w.frame.topLeft(), panel);
        if (found)
            *found = w;
        return true;
    }
    return false;
}

// The centre of the work circle: the leftmost roundish patch of drawing, at least 40
// to 200 pixels wide, below the menu bar. The window's background is one colour; the screen is
// looked at in 4 x 4 blocks so that a patterned ring counts as one patch.
inline std::optional<QPoint> workCircleCentre(const QImage& image)
{
    constexpr int block = 4;
    const QRgb background = image.pixel(image.width() > 300 ? 300 : 0, image.height() / 2);
    auto differs = [background](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background))
            + std::abs(qBlue(c) - qBlue(background))
            > 60;
    };
    const int bw = image.width() / block, bh = image.height() / block;
    std::vector<char> ink(size_t(bw) * size_t(bh), 0);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
            for (int y = 0; y < block && !ink[size_t(by) * bw + bx]; ++y)
                for (int x = 0; x < block; ++x)
                    if (differs(image.pixel(bx * block + x, by * block + y))) {
                        ink[size_t(by) * bw + bx] = 1;
                        break;
                    }
    std::vector<char> seen(ink.size(), 0);
    std::optional<QRect> best;
    for (int y0 = 25 / block + 1; y0 < bh; ++y0) {
        for (int x0 = 0; x0 < bw; ++x0) {
            if (seen[size_t(y0) * bw + x0] || !ink[size_t(y0) * bw + x0])
                continue;
            QRect box(x0, y0, 1, 1);
            std::queue<QPoint> todo;
            todo.push({ x0, y0 });
            seen[size_t(y0) * bw + x0] = 1;
            while (!todo.empty()) {
                const QPoint p = todo.front();
                todo.pop();
                box |= QRect(p, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q = p + QPoint(dx, dy);
                        if (q.x() < 0 || q.y() <= 25 / block || q.x() >= bw || q.y() >= bh)
                            continue;
                        const size_t at = size_t(q.y()) * bw + q.x();
                        if (!seen[at] && ink[at]) {
                            seen[at] = 1;
                            todo.push(q);
                        }
                    }
            }
            const double ratio = double(box.width()) / box.height();
            if (box.width() * block < 40 || box.width() * block > 200 || ratio < 0.6 || ratio > 1.4)
                continue;
            if (!best || box.left() < best->left())
                best = box;
        }
    }
    if (!best)
        return std::nullopt;
    return QPoint((best->left() + best->right() + 1) * block / 2,
        (best->top() + best->bottom() + 1) * block / 2);
}

// The middle of the dark pixels (text, glyphs) inside `area` of `image`; none without any.
inline std::optional<QPoint> darkCentre(const QImage& image, const QRect& area)
{
    long sx = 0, sy = 0, n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) + qGreen(c) + qBlue(c) < 300) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n == 0)
        return std::nullopt;
    return QPoint(int(sx / n), int(sy / n));
}

// The bands of rows of `picture` that hold text, top to bottom, as [first, last] rows: rows
// with pixels that stand out from the background (disabled text included), inside a margin
// that leaves the window's frame out, at least 4 rows high (so a separator line is none).
inline std::vector<std::pair<int, int>> textLines(const QImage& picture, int margin = 4)
{
    std::vector<std::pair<int, int>> lines;
    if (picture.width() <= 2 * margin || picture.height() <= 2 * margin)
        return lines;
    const QRgb background = picture.pixel(margin, margin);
    auto stands = [background](QRgb c) {
        return std::abs(qRed(c) - qRed(background)) + std::abs(qGreen(c) - qGreen(background))
            + std::abs(qBlue(c) - qBlue(background))
            > 90;
    };
    bool inLine = false;
    for (int y = margin; y < picture.height() - margin; ++y) {
        bool ink = false;
        for (int x = margin; x < picture.width() - margin && !ink; ++x)
            ink = stands(picture.pixel(x, y));
        if (ink && !inLine)
            lines.push_back({ y, y });
        if (ink)
            lines.back().second = y;
        inLine = ink;
    }
    std::erase_if(lines, [](const auto& line) { return line.second - line.first < 3; });
    return lines;
}

// A painted window on screen that is none of `known`, with its own picture; none when there
// is no such window.
inline std::optional<ShownWindow> otherWindow(const QByteArray& display,
    const std::vector<unsigned long>& known, const QString& dump, QImage* picture)
{
    for (const ShownWindow& w : viewableWindows(display)) {
        if (std::find(known.begin(), known.end(), w.id) != known.end())
            continue;
        QImage shown = windowPicture(display, w.id, dump);
        if (shown.isNull())
            continue;
        if (picture)
            *picture = shown;
        return w;
    }
    return std::nullopt;
}

// The pixels of a warning's yellow or a critical alert's red icon in `picture`. A window just
// mapped shows what lies under it until it has drawn itself: this tells an alert that has.
inline int alertIconPixels(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb c = picture.pixel(x, y);
            count += qRed(c) > 180 && qBlue(c) < 90 && (qGreen(c) < 90 || qGreen(c) > 180);
        }
    return count;
}

// The distinct colours of every second pixel of `picture` each way: an alert that has drawn its
// icon, text and buttons has many, one not drawn yet a single one.
inline int distinctColours(const QImage& picture)
{
    QSet<QRgb> seen;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            seen.insert(picture.pixel(x, y));
    return int(seen.size());
}

// Whether the window `id` is still on screen.
inline bool windowShown(const QByteArray& display, unsigned long id)
{
    for (const ShownWindow& w : viewableWindows(display)) {
        if (w.id == id)
            return true;
    }
    return false;
}

// The screen as a person sees it: every window on screen (menus included) laid over the dump
// of the whole screen, `mainWindow` first, since the others stand above it.
inline QImage composedScreenshot(
    const QByteArray& display, unsigned long mainWindow, const QString& dump)
{
    const auto windows = viewableWindows(display);
    QImage screen = screenshot(display, dump);
    if (screen.isNull())
        return screen;
    QPainter painter(&screen);
    for (int pass = 0; pass < 2; ++pass) {
        for (const ShownWindow& w : windows) {
            if ((w.id == mainWindow) != (pass == 0))
                continue;
            const QImage picture = windowPicture(display, w.id, dump);
            if (!picture.isNull())
                painter.drawImage(w.frame.topLeft(), picture);
        }
    }
    return screen;
}

// Ends the program as the system would (SIGTERM) and waits for it.
inline void endProgram(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    process.waitForFinished(15000);
}

// Starts the program of `home` on `display` (with `extra` in its environment), its output
// forwarded to the test's; false when it did not start.
inline bool startOnDisplay(const VelmoraHome& home, QProcess& process, const QByteArray& display,
    const QProcessEnvironment& extra = {})
{
    QProcessEnvironment env = home.environment(QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    env.insert(extra);
    process.setProcessEnvironment(env);
    process.setProgram(QString::fromUtf8(VELMORA_BINARY));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    return process.waitForStarted(10000);
}

// Ends the program as the desktop would (SIGTERM); its exit code, -1 when it crashed or hung.
inline int terminateProgram(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
