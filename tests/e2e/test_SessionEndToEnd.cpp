// The whole main road on a real X server (Xvfb) with real input: the program starts with the
// work length at one minute, a task is added with Ctrl+N, the work circle is double-clicked,
// and a minute later the session has ended: the store holds one closed work run of about
// 60 s and the session-ended panel is on screen. The screen is kept as
// artefacts/session-ended.png in the build folder.
//
// Input goes through the XTEST extension of the server, loaded at run time (no headers
// needed); the work circle is found on a screenshot by its blue ring.
#include "VelmoraProcess.h"

#include "platform/UserDefaults.h"
#include "store/Settings.h"
#include "timer/TavrinSet.h"

#include "XwdImage.h"

#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <queue>

namespace {

// The few Xlib and XTEST calls the test needs.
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
    // Ctrl + the key of `keysym`.
    void controlKey(unsigned long keysym)
    {
        const unsigned control = m_keycode(m_display, 0xffe3); // Control_L
        const unsigned key = m_keycode(m_display, keysym);
        m_key(m_display, control, 1, 0);
        m_key(m_display, key, 1, 0);
        m_key(m_display, key, 0, 0);
        m_key(m_display, control, 0, 0);
        m_flush(m_display);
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

QString run(const QString& program, const QStringList& args, const QByteArray& display)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QImage screenshot(const QByteArray& display, const QString& file)
{
    run(QStringLiteral("xwd"),
        { QStringLiteral("-silent"), QStringLiteral("-root"), QStringLiteral("-out"), file },
        display);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? readXwd(f.readAll()) : QImage();
}

// The centre of the work circle: the leftmost roundish patch of drawing, at least 40
// to 200 pixels wide, below the menu bar. The window's background is one colour; the screen is
// looked at in 4 x 4 blocks so that a patterned ring counts as one patch.
std::optional<QPoint> workCircleCentre(const QImage& image)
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

struct StoredRun {
    double start = 0;
    double end = 0;
    bool running = false;
    QString kind;
};

std::vector<StoredRun> storedRuns(const QString& path, int* tasks)
{
    std::vector<StoredRun> out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(
            db, "SELECT startDate, endDate, isRunning, kind FROM TavrinRun", -1, &s, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
            out.push_back({ sqlite3_column_double(s, 0), sqlite3_column_double(s, 1),
                sqlite3_column_int(s, 2) != 0, QString::fromUtf8(kind ? kind : "") });
        }
    }
    sqlite3_finalize(s);
    if (tasks
        && sqlite3_prepare_v2(db, "SELECT count(*) FROM TavrinTask", -1, &s, nullptr)
            == SQLITE_OK) {
        if (sqlite3_step(s) == SQLITE_ROW)
            *tasks = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

// The names of the mapped top-level windows.
QStringList topLevelWindows(const QByteArray& display)
{
    const QString tree = run(QStringLiteral("xwininfo"),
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

// The mapped windows larger than 50 x 50 pixels, by id.
struct ShownWindow {
    unsigned long id = 0;
    QRect frame;
};

// The mapped windows larger than 50 x 50 pixels.
std::vector<ShownWindow> viewableWindows(const QByteArray& display)
{
    std::vector<ShownWindow> out;
    const QString tree = run(QStringLiteral("xwininfo"),
        { QStringLiteral("-root"), QStringLiteral("-children") }, display);
    for (const QString& line : tree.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.startsWith(QLatin1String("0x")))
            continue;
        const QString id = t.section(QLatin1Char(' '), 0, 0);
        const QString info
            = run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), id }, display);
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
bool panelShown(
    const QByteArray& display, unsigned long mainWindow, const QString& dump, QImage* screen)
{
    const auto windows = viewableWindows(display);
    *screen = screenshot(display, dump);
    for (const ShownWindow& w : windows) {
        if (w.id == mainWindow || screen->isNull() || !screen->rect().contains(w.frame.center()))
            continue;
        run(QStringLiteral("xwd"),
            { QStringLiteral("-silent"), QStringLiteral("-id"),
                QStringLiteral("0x") + QString::number(w.id, 16), QStringLiteral("-out"), dump },
            display);
        QFile f(dump);
        const QImage panel = f.open(QIODevice::ReadOnly) ? readXwd(f.readAll()) : QImage();
        if (panel.isNull() || panel.pixel(panel.rect().center()) == qRgb(0, 0, 0))
            continue;
        QPainter painter(screen);
        painter.drawImage(w.frame.topLeft(), panel);
        return true;
    }
    return false;
}

} // namespace

TEST(SessionEndToEnd, AOneMinuteWorkSessionStartedByDoubleClickEndsWithThePanel)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "needs Xvfb, xwd and xwininfo";

    QProcess server;
    server.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("800x700x24"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp") });
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] {
        server.waitForReadyRead(100);
        return server.canReadLine() || server.bytesAvailable() > 0;
    }));
    const QByteArray display = ':' + server.readLine().trimmed();
    XInput input(display);
    if (!input.isValid()) {
        server.kill();
        server.waitForFinished();
        GTEST_SKIP() << "no XTEST on " << display.constData();
    }

    VelmoraHome home;
    {
        UserDefaults defaults(home.settingsFile());
        TavrinSet set;
        set.session->workDuration = 60;
        Settings::setTavrinSet(set, defaults);
        ASSERT_TRUE(defaults.flush());
    }

    QProcess velmora;
    QProcessEnvironment env = home.environment(QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    velmora.setProcessEnvironment(env);
    velmora.setProgram(QString::fromUtf8(VELMORA_BINARY));
    velmora.setProcessChannelMode(QProcess::ForwardedChannels);
    velmora.start();
    ASSERT_TRUE(velmora.waitForStarted(10000));
    auto finish = [&] {
        if (velmora.state() != QProcess::NotRunning) {
            ::kill(pid_t(velmora.processId()), SIGTERM);
            velmora.waitForFinished(15000);
        }
        input.close();
        server.terminate();
        server.waitForFinished(5000);
    };

    // The main window: named Velmora, of the program's class (not its 1x1 helper windows).
    unsigned long mainWindow = 0;
    const bool shown = waitUntil([&] {
        const QStringList found
            = topLevelWindows(display).filter(QStringLiteral("\"Velmora\": (\"velmora\""));
        if (found.isEmpty())
            return false;
        mainWindow = found.front().section(QLatin1Char(' '), 0, 0).toULong(nullptr, 16);
        return true;
    });
    if (!shown) {
        finish();
        FAIL() << "the main window did not show";
    }
    QThread::msleep(500);
    const QString dumps = home.path(QStringLiteral("screen.xwd"));
    const QImage first = screenshot(display, dumps);
    ASSERT_FALSE(first.isNull());
    const QString artefacts
        = qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/artefacts");
    QDir().mkpath(artefacts);
    first.save(artefacts + QStringLiteral("/session-launch.png"));

    // Add a task: the window takes the keyboard, then Ctrl+N.
    const std::optional<QPoint> circle = workCircleCentre(first);
    if (!circle) {
        first.save(home.path(QStringLiteral("launch.png")));
        finish();
        FAIL() << "no work circle on screen";
    }
    input.focus(mainWindow);
    input.moveTo(circle->x(), circle->y());
    QThread::msleep(300);
    input.controlKey('n');
    const QString store = home.dataFolder() + QStringLiteral("/Velmora.sqlite");
    int tasks = 0;
    const bool added = waitUntil(
        [&] {
            storedRuns(store, &tasks);
            return tasks == 1;
        },
        10000);
    if (!added) {
        finish();
        FAIL() << "no task was added";
    }
    // The name field opens after half a second; the double click must not land in it.
    QThread::msleep(800);

    // Start: a double click on the work circle, found again (the list changed).
    const QImage beforeStart = screenshot(display, dumps);
    beforeStart.save(artefacts + QStringLiteral("/session-task-added.png"));
    const std::optional<QPoint> again = workCircleCentre(beforeStart);
    ASSERT_TRUE(again);
    input.doubleClick(again->x(), again->y());
    const bool started = waitUntil([&] { return !storedRuns(store, nullptr).empty(); }, 10000);
    if (!started) {
        finish();
        FAIL() << "no run was recorded after the double click at " << again->x() << ","
               << again->y();
    }

    // The end: one closed work run of about a minute, and the panel.
    bool ended = waitUntil(
        [&] {
            const auto runs = storedRuns(store, nullptr);
            return runs.size() == 1 && !runs.front().running
                && runs.front().end - runs.front().start > 50;
        },
        75000);
    QImage last;
    const bool panel
        = ended && waitUntil([&] { return panelShown(display, mainWindow, dumps, &last); }, 10000);
    EXPECT_TRUE(last.save(artefacts + QStringLiteral("/session-ended.png")));
    finish();

    ASSERT_TRUE(ended) << "the session did not end within 75 s";
    const auto runs = storedRuns(store, nullptr);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.front().kind, QStringLiteral("work"));
    EXPECT_FALSE(runs.front().running);
    EXPECT_NEAR(runs.front().end - runs.front().start, 60, 2);
    // The session-ended panel: a painted window of its own beside the main window.
    EXPECT_TRUE(panel) << "no session-ended panel on screen";
}
