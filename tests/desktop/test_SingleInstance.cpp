#include "desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// Runs the main loop (where the first instance answers) until `done` holds.
template <typename Pred> bool spinUntil(Pred done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A second launch in the same process: another thread, as the socket calls block.
std::unique_ptr<SingleInstance> launchAgain(const QString& folder, int timeoutMs = 3000)
{
    auto future = std::async(std::launch::async,
        [folder, timeoutMs] { return SingleInstance::tryAcquire(folder, {}, timeoutMs); });
    spinUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        timeoutMs + 5000);
    return future.get();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QString folder() const { return dir.filePath(QStringLiteral("data/Velmora")); }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, FirstLaunchHoldsTheLockInTheDataFolder)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_EQ(first->role(), SingleInstance::Role::Primary) << first->errorMessage().toStdString();
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/Velmora.lock")));
    first.reset();
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/Velmora.lock")));
}

TEST_F(SingleInstanceTest, SecondLaunchAsksTheFirstToShowItselfAndIsToldToExit)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_TRUE(first->isPrimary());
    std::vector<QString> requests;
    first->onActivateRequested([&](const QString& token) { requests.push_back(token); });

    qputenv("XDG_ACTIVATION_TOKEN", "token-123");
    auto second = launchAgain(folder());
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
    EXPECT_TRUE(second->activationDelivered()) << second->errorMessage().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests, std::vector<QString> { QStringLiteral("token-123") });

    // Each later launch asks again.
    auto third = launchAgain(folder());
    EXPECT_EQ(third->role(), SingleInstance::Role::Secondary);
    ASSERT_TRUE(spinUntil([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests[1], QString());

    // The lock goes with the first instance; the next launch is the first again.
    second.reset();
    first.reset();
    auto next = SingleInstance::tryAcquire(folder());
    EXPECT_TRUE(next->isPrimary());
}

TEST_F(SingleInstanceTest, LockOfAProcessThatDiedIsTakenOver)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString path = folder() + QStringLiteral("/Velmora.lock");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        // A crash: the lock file stays behind.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(path));

    auto instance = SingleInstance::tryAcquire(folder());
    EXPECT_TRUE(instance->isPrimary()) << instance->errorMessage().toStdString();
}

TEST_F(SingleInstanceTest, FirstInstanceThatDoesNotAnswerLetsTheSecondGiveUp)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Holds the lock but never listens, like a first launch stuck before its server.
    QLockFile held(folder() + QStringLiteral("/Velmora.lock"));
    ASSERT_TRUE(held.tryLock(0));
    auto second = launchAgain(folder(), 200);
    EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
    EXPECT_FALSE(second->activationDelivered());
    EXPECT_FALSE(second->errorMessage().isEmpty());
}

TEST_F(SingleInstanceTest, FolderThatCannotBeMadeFails)
{
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto instance = SingleInstance::tryAcquire(blocker.fileName() + QStringLiteral("/Velmora"));
    EXPECT_EQ(instance->role(), SingleInstance::Role::Failed);
    EXPECT_TRUE(instance->errorMessage().contains(QStringLiteral("data folder")));
}

TEST_F(SingleInstanceTest, RequestsThatAreNotOursAreIgnored)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_TRUE(first->isPrimary());
    int requests = 0;
    first->onActivateRequested([&](const QString&) { ++requests; });
    for (const QByteArray& junk :
        { QByteArray("hello\n"), QByteArray("activatex\n"), QByteArray(4096, 'a') }) {
        QLocalSocket socket;
        socket.connectToServer(first->serverName());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(junk);
        socket.flush();
        spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 1000);
    }
    EXPECT_EQ(requests, 0);
}

TEST(SingleInstanceName, IsPerFolderAndPerUser)
{
    QTemporaryDir a;
    QTemporaryDir b;
    EXPECT_NE(
        SingleInstance::defaultServerName(a.path()), SingleInstance::defaultServerName(b.path()));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", a.path().toUtf8());
    EXPECT_TRUE(
        SingleInstance::defaultServerName(b.path()).startsWith(a.path() + QLatin1Char('/')));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(SingleInstance::defaultServerName(b.path()).startsWith(
        QStringLiteral("velmora-%1-").arg(::getuid())));
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}
} // namespace
