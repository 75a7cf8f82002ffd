// The real program's files and single-instance socket: whatever the umask, its folders and
// files are the user's alone; a flood of idle connections does not keep a second launch out,
// and a second launch that gets no answer says so and fails.
#include "VelmoraProcess.h"
#include "ScopedUmask.h"

#include "platform/ObjectContext.h"
#include "platform/PersistentContainer.h"
#include "store/StoreBackup.h"
#include "store/TavrinModel.h"
#include "store/TavrinTask.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                      : mode_t(-1);
}

// The socket the running program listens on, in the home's runtime folder.
QString socketOf(const VelmoraHome& home)
{
    const QStringList found = QDir(home.path(QStringLiteral("runtime")))
                                  .entryList({ QStringLiteral("velmora-*.socket") }, QDir::System);
    return found.isEmpty() ? QString() : home.path(QStringLiteral("runtime/")) + found.front();
}

// Launched: the store is open, the socket listens and the settings of the launch are written
// (read as text, so that the test itself changes nothing of the folder).
bool launched(const VelmoraHome& home)
{
    return QFileInfo::exists(home.dataFolder() + QStringLiteral("/Velmora.sqlite"))
        && !socketOf(home).isEmpty()
        && home.readJson(home.settingsFile()).contains(QStringLiteral("minimumRunTime"));
}

} // namespace

TEST(FilesAndSocket, UnderUmask022EverythingOfTheProgramIsTheUsersAlone)
{
    ScopedUmask mask(022);
    VelmoraHome home;
    // What an older version might have left, open to everyone who can read the home.
    const QString data = home.dataFolder();
    const QString backups = data + QStringLiteral("/VelmoraBackups");
    const QString store = data + QStringLiteral("/Velmora.sqlite");
    {
        PersistentContainer container(QStringLiteral("Velmora"), TavrinModel::shared());
        ASSERT_TRUE(container.loadPersistentStore(data).ok);
        TavrinTask::create(container.viewContext())->setName(QStringLiteral("kept"));
        ASSERT_TRUE(container.viewContext().save().ok);
    }
    ASSERT_TRUE(StoreBackup::makeTimeStampedCopy(store, backups, 1'700'000'000.0).ok);
    ASSERT_TRUE(QFile::copy(store, data + QStringLiteral("/Velmora.backup.sqlite")));
    // The settings VelmoraHome wrote (they keep the update check off the network).
    ASSERT_EQ(::chmod(QFile::encodeName(home.settingsFile()).constData(), 0644), 0);
    for (const QString& folder : { data, backups, QFileInfo(home.settingsFile()).absolutePath() })
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    for (const QString& file : QDir(data).entryList(QDir::Files))
        ASSERT_EQ(::chmod(QFile::encodeName(data + QLatin1Char('/') + file).constData(), 0644), 0);
    for (const QString& file : QDir(backups).entryList(QDir::Files))
        ASSERT_EQ(
            ::chmod(QFile::encodeName(backups + QLatin1Char('/') + file).constData(), 0644), 0);

    QProcess process;
    ASSERT_TRUE(home.start(process));
    ASSERT_TRUE(waitUntil([&] { return launched(home); }));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitCode(), 0);

    const QString config = QFileInfo(home.settingsFile()).absolutePath();
    for (const QString& folder : { data, backups, config })
        EXPECT_EQ(modeOf(folder), mode_t(0700)) << folder.toStdString();
    QStringList files;
    for (const QString& folder : { data, backups, config }) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext())
            files << it.next();
    }
    EXPECT_TRUE(files.contains(data + QStringLiteral("/Velmora.sqlite")));
    EXPECT_TRUE(files.contains(home.settingsFile()));
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
}

TEST(FilesAndSocket, AThousandIdleConnectionsStillLetASecondLaunchRaiseTheFirst)
{
    VelmoraHome home;
    QProcess first;
    ASSERT_TRUE(home.start(first));
    ASSERT_TRUE(waitUntil([&] { return launched(home); }));
    const QByteArray path = QFile::encodeName(socketOf(home));
    // The first instance may hold few descriptors, as on a busy desktop: whatever it cannot
    // take must not end its listening.
    const rlimit few { 256, 256 };
    ASSERT_EQ(::prlimit(pid_t(first.processId()), RLIMIT_NOFILE, &few, nullptr), 0);

    // Room for a thousand sockets in this process.
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    rlimit more = files;
    more.rlim_cur = std::min<rlim_t>(files.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &more);
    if (more.rlim_cur < 1100)
        GTEST_SKIP() << "this process may not hold a thousand sockets";

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Each one waits until the first instance has room for it, then says nothing.
    std::vector<int> idle;
    for (int i = 0; i < 1000; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        const timeval wait { 2, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            idle.push_back(fd);
        else
            ::close(fd);
    }
    EXPECT_EQ(idle.size(), 1000u);

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(home.start(second));
    ASSERT_TRUE(second.waitForFinished(15000));
    const QByteArray said = second.readAll();
    EXPECT_EQ(second.exitCode(), 0) << said.constData();
    EXPECT_EQ(first.state(), QProcess::Running);

    for (int fd : idle)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &files);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(FilesAndSocket, ASecondLaunchThatGetsNoAnswerSaysSoAndFails)
{
    VelmoraHome home;
    QProcess first;
    ASSERT_TRUE(home.start(first));
    ASSERT_TRUE(waitUntil([&] { return launched(home); }));
    // A first instance that hangs: it holds its lock and its socket, and answers nothing.
    ::kill(pid_t(first.processId()), SIGSTOP);

    QProcess second;
    QProcessEnvironment env = home.environment();
    second.setProcessEnvironment(env);
    second.setProgram(QString::fromUtf8(VELMORA_BINARY));
    second.start();
    ASSERT_TRUE(second.waitForStarted(10000));
    const bool ended = second.waitForFinished(20000);
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(second.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("did not answer"))) << said.toStdString();

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_EQ(first.exitCode(), 0);
}
