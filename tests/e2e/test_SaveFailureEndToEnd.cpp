// The real program on a real X server (Xvfb) whose disk fills up: a task added with Ctrl+N
// cannot be saved, an alert says so and the window title marks the work as not saved; once
// there is room again, Ctrl+S saves it, the mark goes, and the store holds the task. The alert
// is kept as artefacts/save-failed.png in the build folder.
//
// The full disk is a small tmpfs mounted on the data folder where the test may mount (root);
// elsewhere a file-size limit set on the running program (RLIMIT_FSIZE, through prlimit)
// makes its writes fail the same way.
#include "ProgramOnScreen.h"
#include "StoredRuns.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A disk that fills up on request: a tmpfs of its own, or a file-size limit on the program.
class FillingDisk {
public:
    explicit FillingDisk(const QString& folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                        "size=8m,mode=0700")
            == 0;
    }
    ~FillingDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool isTmpfs() const { return m_mounted; }

    void fill(qint64 pid)
    {
        if (!m_mounted) {
            const rlimit small { 8192, RLIM_INFINITY };
            ::prlimit(pid_t(pid), RLIMIT_FSIZE, &small, nullptr);
            return;
        }
        const QByteArray filler = QFile::encodeName(m_folder + QStringLiteral("/filler"));
        const int fd = ::open(filler.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), block.size()) > 0) { }
        while (::write(fd, block.constData(), 1) > 0) { }
        ::close(fd);
    }
    void free(qint64 pid)
    {
        if (!m_mounted) {
            const rlimit none { RLIM_INFINITY, RLIM_INFINITY };
            ::prlimit(pid_t(pid), RLIMIT_FSIZE, &none, nullptr);
            return;
        }
        QFile::remove(m_folder + QStringLiteral("/filler"));
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// The largest mapped window of the program: its alerts carry the program's name too.
unsigned long mainWindowOf(const QByteArray& display, QString* title = nullptr)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(0x[0-9a-f]+) \"([^\"]*)\": \\(\"velmora\".*\\s(\\d+)x(\\d+)\\+"));
    unsigned long best = 0;
    int area = 0;
    for (const QString& line : topLevelWindows(display)) {
        const QRegularExpressionMatch m = pattern.match(line);
        if (!m.hasMatch())
            continue;
        const int a = m.captured(3).toInt() * m.captured(4).toInt();
        if (a > area) {
            area = a;
            best = m.captured(1).toULong(nullptr, 16);
            if (title)
                *title = m.captured(2);
        }
    }
    return best;
}

class SaveFailureEndToEnd : public ProgramOnScreen { };

} // namespace

TEST_F(SaveFailureEndToEnd, AFullDiskIsToldOnceMarkedInTheTitleAndTheWorkSavedWhenThereIsRoom)
{
    FillingDisk disk(home.dataFolder());
    std::cout << (disk.isTmpfs() ? "full disk: a tmpfs\n" : "full disk: RLIMIT_FSIZE\n");
    ASSERT_TRUE(startOnDisplay(home, velmora, display));
    if (!waitUntil([&] { return (mainWindow = mainWindowOf(display)) != 0; })) {
        finish();
        FAIL() << "the main window did not show";
    }
    QThread::msleep(500);

    // Whatever is on screen before the save fails is not its alert.
    std::vector<unsigned long> before { mainWindow };
    for (const ShownWindow& w : viewableWindows(display))
        before.push_back(w.id);
    disk.fill(velmora.processId());
    input->focus(mainWindow);
    input->controlKey('n');

    // The alert of the failed save, over the main window.
    unsigned long alert = 0;
    QImage picture;
    const bool alerted = waitUntil([&] {
        const std::optional<ShownWindow> shown = otherWindow(display, before, dump(), &picture);
        if (!shown || alertIconPixels(picture) < 50)
            return false;
        QImage whole = screenshot(display, dump());
        QPainter(&whole).drawImage(shown->frame.topLeft(), picture);
        whole.save(artefactsFolder() + QStringLiteral("/save-failed.png"));
        alert = shown->id;
        return true;
    });
    if (!alerted) {
        finish();
        FAIL() << "no alert after the failed save";
    }
    // The alert has drawn its icon, text and button: many colours, not one.
    EXPECT_GT(distinctColours(picture), 8);
    QString title;
    EXPECT_TRUE(waitUntil([&] {
        mainWindowOf(display, &title);
        // The server's title adds the program's name after a dash.
        return title.startsWith(QStringLiteral("Velmora (Not Saved)"));
    })) << title.toStdString();
    input->focus(alert);
    QThread::msleep(200);
    input->key(XInput::returnKey);

    // Room again: the save command writes the task and the mark goes.
    disk.free(velmora.processId());
    QThread::msleep(300);
    input->focus(mainWindow);
    QThread::msleep(200);
    input->controlKey('s');
    EXPECT_TRUE(waitUntil([&] {
        mainWindowOf(display, &title);
        return title == QStringLiteral("Velmora");
    })) << title.toStdString();
    EXPECT_TRUE(waitUntil([&] { return storedTaskCount(store()) == 1; }));

    ::kill(pid_t(velmora.processId()), SIGTERM);
    ASSERT_TRUE(velmora.waitForFinished(15000));
    EXPECT_EQ(velmora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(velmora.exitCode(), 0);
    input->close();

    EXPECT_EQ(storedTaskCount(store()), 1);
    const QJsonObject report = home.readJson(home.stateReport());
    const QJsonArray alerts = report[QStringLiteral("alerts")].toArray();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].toString().startsWith(QStringLiteral("Your changes could not be saved.")))
        << alerts[0].toString().toStdString();
    EXPECT_EQ(report[QStringLiteral("mainWindow")].toObject()[QStringLiteral("title")].toString(),
        QStringLiteral("Velmora"));
    EXPECT_TRUE(home.readJson(home.settingsFile()).contains(QStringLiteral("tavrinSet")));
}
