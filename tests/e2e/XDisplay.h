#pragma once

// The end-to-end tests' hold on a real X server: an Xvfb of their own, real input through the
// server's XTEST extension (loaded at run time, no headers needed), screen dumps, the windows
// on the screen, and the program started on that server.
#include "VelmoraProcess.h"
#include "XwdImage.h"

#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QStandardPaths>

#include <csignal>
#include <optional>
#include <vector>

// An Xvfb server with a free display number, ended with the object.
class XvfbServer {
public:
    // Whether the programs the tests need are installed.
    static bool available()
    {
        for (const char* tool : { "Xvfb", "xwd", "xwininfo" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        }
        return true;
    }

    explicit XvfbServer(const QString& screen = QStringLiteral("800x700x24"))
    {
        m_server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        if (!m_server.waitForStarted(10000))
            return;
        const bool told = waitUntil([&] {
            m_server.waitForReadyRead(100);
            return m_server.canReadLine() || m_server.bytesAvailable() > 0;
        });
        if (told)
            m_display = ':' + m_server.readLine().trimmed();
    }
    ~XvfbServer() { stop(); }

    bool isRunning() const { return !m_display.isEmpty(); }
    QByteArray display() const { return m_display; }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

private:
    QProcess m_server;
    QByteArray m_display;
};

// The few Xlib and XTEST calls the tests need.
class XInput {
public:
    // Keysyms of the keys the tests press.
    enum Keysym : unsigned long {
        Tab = 0xff09,
        Return = 0xff0d,
        Escape = 0xff1b,
        Down = 0xff54,
        Up = 0xff52,
        Space = 0x20,
        Control = 0xffe3,
        Shift = 0xffe1,
        Alt = 0xffe9,
    };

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
        m_motion = reinterpret_cast<Motion>(m_xtst.resolve("XTestFakeMotionEvent"));
        m_button = reinterpret_cast<Button>(m_xtst.resolve("XTestFakeButtonEvent"));
        m_key = reinterpret_cast<Key>(m_xtst.resolve("XTestFakeKeyEvent"));
        if (m_open && m_close && m_flush && m_keycode && m_setFocus && m_motion && m_button
            && m_key)
            m_display = m_open(display.constData());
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
    void doubleClick(int x, int y)
    {
        moveTo(x, y);
        for (int i = 0; i < 2; ++i) {
            m_button(m_display, 1, 1, 0);
            m_button(m_display, 1, 0, 30);
        }
        m_flush(m_display);
    }
    // Gives `window` the keyboard, as a window manager would (no window manager runs here).
    void focus(unsigned long window)
    {
        m_setFocus(m_display, window, 2 /* RevertToParent */, 0 /* CurrentTime */);
        m_flush(m_display);
    }
    // The key of `keysym`, with the modifier keys of `modifiers` held.
    void key(unsigned long keysym, std::initializer_list<unsigned long> modifiers = {})
    {
        for (unsigned long m : modifiers)
            m_key(m_display, m_keycode(m_display, m), 1, 0);
        const unsigned code = m_keycode(m_display, keysym);
        m_key(m_display, code, 1, 0);
        m_key(m_display, code, 0, 10);
        for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m)
            m_key(m_display, m_keycode(m_display, *m), 0, 0);
        m_flush(m_display);
        // Each key in its own turn of the program's loop.
        QThread::msleep(120);
    }
    // Ctrl + the key of `keysym`.
    void controlKey(unsigned long keysym) { key(keysym, { Control }); }
    // Lower-case letters, digits and spaces, one key each.
    void type(const QString& text)
    {
        for (const QChar c : text)
            key(c == QLatin1Char(' ') ? static_cast<unsigned long>(Space) : c.unicode());
    }

private:
    using Display = void;
    using Open = Display* (*)(const char*);
    using Close = int (*)(Display*);
    using Flush = int (*)(Display*);
    using Keycode = unsigned char (*)(Display*, unsigned long);
    using SetFocus = int (*)(Display*, unsigned long, int, unsigned long);
    using Motion = int (*)(Display*, int, int, int, unsigned long);
    using Button = int (*)(Display*, unsigned, int, unsigned long);
    using Key = int (*)(Display*, unsigned, int, unsigned long);

    QLibrary m_x11;
    QLibrary m_xtst;
    Open m_open = nullptr;
    Close m_close = nullptr;
    Flush m_flush = nullptr;
    Keycode m_keycode = nullptr;
    SetFocus m_setFocus = nullptr;
    Motion m_motion = nullptr;
    Button m_button = nullptr;
    Key m_key = nullptr;
    Display* m_display = nullptr;
};

// Runs an X client on `display`; its standard output.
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

// The whole screen, dumped through `file`.
inline QImage screenshot(const QByteArray& display, const QString& file)
{
    runOnDisplay(QStringLiteral("xwd"),
        { QStringLiteral("-silent"), QStringLiteral("-root"), QStringLiteral("-out"), file },
        display);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? readXwd(f.readAll()) : QImage();
}

// One window, dumped through `file`.
inline QImage windowShot(const QByteArray& display, unsigned long window, const QString& file)
{
    runOnDisplay(QStringLiteral("xwd"),
        { QStringLiteral("-silent"), QStringLiteral("-id"),
            QStringLiteral("0x") + QString::number(window, 16), QStringLiteral("-out"), file },
        display);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? readXwd(f.readAll()) : QImage();
}

// The lines of the named top-level windows as xwininfo lists them.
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

// The id of the first top-level window named `name` of the program's class, or 0.
inline unsigned long windowNamed(const QByteArray& display, const QString& name)
{
    const QStringList found = topLevelWindows(display).filter(
        QLatin1Char('"') + name + QStringLiteral("\": (\"velmora\""));
    return found.isEmpty() ? 0 : found.front().section(QLatin1Char(' '), 0, 0).toULong(nullptr, 16);
}

struct ShownWindow {
    unsigned long id = 0;
    QRect frame;
};

// The mapped windows larger than 50 x 50 pixels.
inline std::vector<ShownWindow> viewableWindows(const QByteArray& display)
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
        if (info.contains(QLatin1String("Map State: IsViewable")) && frame.width() > 50
            && frame.height() > 50)
            out.push_back({ id.toULong(nullptr, 16), frame });
    }
    return out;
}

// A window other than `mainWindow` that is on screen and painted. Xvfb leaves a transient
// window over its parent black in a dump of the whole screen, although the window itself
// holds its picture; so the window is dumped on its own, checked (its middle is not the black
// of a window that has not drawn), and laid over the screen's picture for the person looking.
// `found`, when given, receives that window.
inline bool panelShown(const QByteArray& display, unsigned long mainWindow, const QString& dump,
    QImage* screen, ShownWindow* found = nullptr)
{
    const auto windows = viewableWindows(display);
    *screen = screenshot(display, dump);
    for (const ShownWindow& w : windows) {
        if (w.id == mainWindow || screen->isNull() || !screen->rect().contains(w.frame.center()))
            continue;
        const QImage panel = windowShot(display, w.id, dump);
        if (panel.isNull() || panel.pixel(panel.rect().center()) == qRgb(0, 0, 0))
            continue;
        QPainter painter(screen);
        painter.drawImage(w.frame.topLeft(), panel);
        if (found)
            *found = w;
        return true;
    }
    return false;
}

// The screen as a person sees it: Xvfb leaves menus and other windows over the main window
// black in a dump of the root, so each window on screen is dumped on its own and laid over it,
// `mainWindow` first (the others stand above it).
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
            const QImage shot = windowShot(display, w.id, dump);
            if (!shot.isNull())
                painter.drawImage(w.frame.topLeft(), shot);
        }
    }
    return screen;
}

// The program on an X server, with its main window found; ended by SIGTERM with the object.
class VelmoraOnDisplay {
public:
    VelmoraOnDisplay(
        const VelmoraHome& home, const QByteArray& display, const QProcessEnvironment& extra = {})
        : m_display(display)
    {
        QProcessEnvironment env = home.environment(QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QString::fromUtf8(VELMORA_BINARY));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        waitUntil([&] {
            m_mainWindow = windowNamed(m_display, QStringLiteral("Velmora"));
            return m_mainWindow != 0 || m_process.state() == QProcess::NotRunning;
        });
    }
    ~VelmoraOnDisplay() { quit(); }

    // The main window's id; 0 when it did not show.
    unsigned long mainWindow() const { return m_mainWindow; }
    QProcess& process() { return m_process; }
    // Ends the program as the desktop would (SIGTERM); its exit code, -1 when it crashed.
    int quit()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(15000)) {
                m_process.kill();
                m_process.waitForFinished();
                return -1;
            }
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

private:
    QByteArray m_display;
    QProcess m_process;
    unsigned long m_mainWindow = 0;
};

// Where the build keeps the pictures for a person to look at.
inline QString artefactsFolder()
{
    const QString folder
        = qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    return folder;
}
