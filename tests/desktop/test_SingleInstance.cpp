/*
 * Checks how a launch becomes the first instance by taking a lock in the data folder, and how
 * later launches reach it over a local socket to ask it to show itself. The first instance lives
 * on the main thread and answers only while that thread turns the event loop; later launches block
 * in tryAcquire on another thread. The tests therefore wait by spinning the loop under a deadline,
 * not by sleeping. Several tests speak to the socket with raw POSIX calls to play idle peers, a
 * shortage of descriptors or files owned by another user. Environment variables and the descriptor
 * limit belong to the whole process, so the tests that change them put them back.
 */
#include "desktop/SingleInstance.h"

#include "ScopedVariable.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Runs the main loop (where the first instance answers) until `done` holds.
template <typename Pred> bool spinUntil(Pred done, int ms = 5000)
{
    // The condition is tested once more on return, so one that came true in the last round still
    // counts. A condition that is always false turns this into a plain wait of `ms` during which
    // events are still served.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A second launch in the same process: another thread, as the socket calls block.
std::unique_ptr<SingleInstance> launchAgain(const QString& folder, int timeoutMs = 3000)
{
    // The async policy forces a thread of its own. The default policy may put the call off until
    // it is asked for, and it would then block the main thread, which the first instance needs in
    // order to answer.
    auto future = std::async(std::launch::async,
        [folder, timeoutMs] { return SingleInstance::tryAcquire(folder, {}, timeoutMs); });
    // The loop turns for 5 seconds longer than the launch's own timeout, so 8000 ms for the
    // default of 3000, and a launch that gives up in time still ends inside this wait.
    spinUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        timeoutMs + 5000);
    return future.get();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // Two levels below the temporary folder, and neither exists at first, so tryAcquire has to
    // make them unless the test does so.
    QString folder() const { return dir.filePath(QStringLiteral("data/Velmora")); }
    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, FirstLaunchHoldsTheLockInTheDataFolder)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_EQ(first->role(), SingleInstance::Role::Primary) << first->errorMessage().toStdString();
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/Velmora.lock")));
    // Destroying the first instance must remove the lock file, not merely unlock it.
    first.reset();
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/Velmora.lock")));
}

TEST_F(SingleInstanceTest, SecondLaunchAsksTheFirstToShowItselfAndIsToldToExit)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_TRUE(first->isPrimary());
    std::vector<QString> requests;
    first->onActivateRequested([&](const QString& token) { requests.push_back(token); });

    // The environment is shared by all threads, so the token is set before the launching thread
    // starts and removed only after launchAgain has collected its result. The third launch then
    // finds no token and sends an empty one.
    qputenv("XDG_ACTIVATION_TOKEN", "token-123");
    auto second = launchAgain(folder());
    qunsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
    EXPECT_TRUE(second->activationDelivered()) << second->errorMessage().toStdString();
    // The second launch may have finished before the callback ran on this thread, so the loop is
    // turned until the request shows up.
    ASSERT_TRUE(spinUntil([&] { return !requests.empty(); }));
    EXPECT_EQ(requests, std::vector<QString> { QStringLiteral("token-123") });

    // Each later launch asks again.
    auto third = launchAgain(folder());
    EXPECT_EQ(third->role(), SingleInstance::Role::Secondary);
    ASSERT_TRUE(spinUntil([&] { return requests.size() == 2; }));
    EXPECT_EQ(requests[1], QString());

    // The lock goes with the first instance; the next launch is the first again.
    second.reset();
    // The third launch is still alive at this point; being a secondary, it must not keep the
    // folder from the next one.
    first.reset();
    auto next = SingleInstance::tryAcquire(folder());
    EXPECT_TRUE(next->isPrimary());
}

TEST_F(SingleInstanceTest, LockOfAProcessThatDiedIsTakenOver)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString path = folder() + QStringLiteral("/Velmora.lock");
    // A lock file names the process that owns it, so a real second process is needed to leave
    // behind one whose owner is dead.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile lock(path);
        lock.setStaleLockTime(0);
        // A crash: the lock file stays behind.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Besides giving the exit status, this reaps the child. Until then its process id would still
    // count as existing, and the lock would not look abandoned.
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
    // The owner written in the lock is this running process, so the second launch cannot take the
    // lock over as a stale one.
    ASSERT_TRUE(held.tryLock(0));
    // Nobody will ever answer, so a short timeout of 200 ms keeps the test quick.
    auto second = launchAgain(folder(), 200);
    EXPECT_EQ(second->role(), SingleInstance::Role::Secondary);
    EXPECT_FALSE(second->activationDelivered());
    EXPECT_FALSE(second->errorMessage().isEmpty());
}

TEST_F(SingleInstanceTest, FolderThatCannotBeMadeFails)
{
    // A regular file stands where a parent folder is needed. That makes creating the folder fail
    // even for root, whom permission bits would not stop.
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
    // The cases are a wrong word, a word that merely begins with the real request, and 4096 bytes
    // with no newline, so no line is ever completed.
    for (const QByteArray& junk :
        { QByteArray("hello\n"), QByteArray("activatex\n"), QByteArray(4096, 'a') }) {
        QLocalSocket socket;
        socket.connectToServer(first->serverName());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(junk);
        socket.flush();
        // Gives the first instance up to a second to read the junk and hang up. Whether it did is
        // not checked here; only the count of requests matters.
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
    // Kept so that the variable can be put back for later tests in the same process.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The socket's place must follow this variable and not the data folder, which is why the name
    // for folder b is expected below folder a.
    qputenv("XDG_RUNTIME_DIR", a.path().toUtf8());
    EXPECT_TRUE(
        SingleInstance::defaultServerName(b.path()).startsWith(a.path() + QLatin1Char('/')));
    qunsetenv("XDG_RUNTIME_DIR");
    // Not a name in the shared temporary folder that anyone could take first.
    EXPECT_TRUE(SingleInstance::defaultServerName(b.path()).startsWith(
        QDir::tempPath() + QStringLiteral("/velmora-%1/").arg(::geteuid())));
    if (!saved.isEmpty())
        qputenv("XDG_RUNTIME_DIR", saved);
}
} // namespace

namespace {
// A peer of the first instance's socket that connects and says nothing.
int idlePeer(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The address was filled with zeros, so the copied path is already followed by its terminator.
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end closed `fd` (without waiting).
bool closedByPeer(int fd)
{
    char byte = 0;
    // Zero means that the other end has closed. An open but silent connection gives -1 at once
    // because of MSG_DONTWAIT, and waiting data would give 1.
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat status { };
    // lstat looks at the entry itself and does not follow a symbolic link. The mask drops the file
    // type, so the result is at most 07777 and can never equal the -1 that stands for a failed
    // call.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                      : mode_t(-1);
}

} // namespace

TEST_F(SingleInstanceTest, AFloodOfIdlePeersNeverKeepsALaterLaunchOut)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_TRUE(first->isListening());
    int requests = 0;
    first->onActivateRequested([&](const QString&) { ++requests; });
    std::vector<int> peers;
    // Events are processed after each connect so that the first instance can accept, or turn away,
    // one peer before the next arrives.
    for (int i = 0; i < 40; ++i) {
        const int fd = idlePeer(first->serverName());
        if (fd >= 0)
            peers.push_back(fd);
        QCoreApplication::processEvents();
    }
    // Some of the 40 connects may fail, but with fewer than 20 open peers this would be no flood.
    ASSERT_GE(peers.size(), 20u);
    spinUntil([] { return false; }, 200);
    EXPECT_LE(first->openConnections(), SingleInstance::maxConnections);

    // Launched while the idle peers still hold their ends open, so the request has to get past
    // them.
    auto second = launchAgain(folder());
    EXPECT_TRUE(second->activationDelivered()) << second->errorMessage().toStdString();
    EXPECT_TRUE(spinUntil([&] { return requests == 1; }));

    // Within a second of saying nothing, every idle peer has been let go.
    EXPECT_TRUE(spinUntil(
        [&] {
            // Asking again in each round is harmless: once the other end has closed, recv keeps
            // answering zero.
            return std::all_of(peers.begin(), peers.end(), [](int fd) { return closedByPeer(fd); });
        },
        3000));
    EXPECT_EQ(first->openConnections(), 0);
    for (int fd : peers)
        ::close(fd);
}

TEST_F(SingleInstanceTest, RunningOutOfFileDescriptorsPausesTheListenerButNeverEndsIt)
{
    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_TRUE(first->isListening());
    int requests = 0;
    first->onActivateRequested([&](const QString&) { ++requests; });

    // The peer's socket is made first; then every descriptor this process may have is taken.
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(peer, 0);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again later without privileges. At most
    // 256 descriptors also keeps the loop that uses them up short.
    small.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    std::vector<int> taken;
    // Each dup takes one more descriptor until the call fails at the limit.
    for (int fd; (fd = ::dup(peer)) >= 0;)
        taken.push_back(fd);
    // Proves that the loop ended for want of descriptors and not for another reason. It must come
    // straight after the failing dup, before another call can change errno.
    ASSERT_EQ(errno, EMFILE);

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(first->serverName());
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Connecting needs no new descriptor on this side, so it succeeds and waits in the listen
    // queue, while accepting it would need one that is not to be had.
    ASSERT_EQ(::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ScopedLogCapture log;
    // Turning the loop for 300 ms lets the listener meet the failure while all descriptors are
    // still taken.
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot take a later launch's request for now")));
    EXPECT_TRUE(first->isListening());

    for (int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // This peer connected during the shortage. Its 9 bytes arriving as a request show that the
    // waiting connection was kept and accepted afterwards.
    ASSERT_EQ(::send(peer, "activate\n", 9, 0), 9);
    EXPECT_TRUE(spinUntil([&] { return requests == 1; }));
    ::close(peer);

    // And later launches still get through.
    auto second = launchAgain(folder());
    EXPECT_TRUE(second->activationDelivered()) << second->errorMessage().toStdString();
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheSocketIsInAFolderOfTheUsersOwn)
{
    const QByteArray temporary = QFile::encodeName(dir.filePath(QStringLiteral("tmp")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("tmp"))));
    // Both variables have to be in place before a socket path is worked out, because the private
    // folder is used only without a runtime folder and lies below TMPDIR.
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedVariable tmp("TMPDIR", temporary.constData());
    const QString own = SingleInstance::privateSocketFolder();
    EXPECT_EQ(own, QFile::decodeName(temporary) + QStringLiteral("/velmora-%1").arg(::geteuid()));

    auto first = SingleInstance::tryAcquire(folder());
    ASSERT_TRUE(first->isListening());
    EXPECT_TRUE(first->serverName().startsWith(own + QLatin1Char('/')));
    // The folder is open to its owner alone, and the socket in it can be read and written by the
    // owner alone.
    EXPECT_EQ(modeOf(own), mode_t(0700));
    EXPECT_EQ(modeOf(first->serverName()), mode_t(0600));
    auto second = launchAgain(folder());
    EXPECT_TRUE(second->activationDelivered()) << second->errorMessage().toStdString();
}

TEST_F(SingleInstanceTest, AFolderOrSocketOfSomeoneElseIsNeverUsed)
{
    const QByteArray temporary = QFile::encodeName(dir.filePath(QStringLiteral("tmp")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("tmp"))));
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedVariable tmp("TMPDIR", temporary.constData());
    const QString own = SingleInstance::privateSocketFolder();

    // Made first by another user (root can play one), or open to everyone.
    ASSERT_TRUE(QDir().mkpath(own));
    // Only root may give a file away, so an ordinary user gets the other variant: a folder that is
    // still its own but that everyone can write to. Both must be refused.
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
    else
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    {
        ScopedLogCapture log;
        auto first = SingleInstance::tryAcquire(folder());
        // The role comes from the lock in the data folder, so this launch is still the first one.
        // It merely has no socket, and later launches cannot reach it.
        EXPECT_TRUE(first->isPrimary());
        EXPECT_FALSE(first->isListening());
        EXPECT_TRUE(log.contains(QStringLiteral("is not this user's own")));
        auto second = launchAgain(folder(), 300);
        EXPECT_FALSE(second->activationDelivered());
        EXPECT_TRUE(second->errorMessage().contains(own)) << second->errorMessage().toStdString();
    }
    // The rest needs a socket owned by another user, which only root can arrange.
    if (!root)
        return;

    // The folder is the user's, but the socket in it is someone else's: left alone.
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), ::geteuid(), ::getegid()), 0);
    // With owner and mode both right again the folder is accepted, so only the socket can be the
    // cause of what follows.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    const QString socket = SingleInstance::defaultServerName(folder());
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socket);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        // Binding creates the socket file, and closing the descriptor afterwards does not remove
        // it. That leaves an entry with no listener behind it, which then gets a foreign owner.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    }
    auto first = SingleInstance::tryAcquire(folder());
    EXPECT_FALSE(first->isListening());
    // Refusing to listen must not go along with deleting the other user's file.
    EXPECT_TRUE(QFileInfo::exists(socket));
    auto second = launchAgain(folder(), 300);
    EXPECT_FALSE(second->activationDelivered());
    EXPECT_TRUE(second->errorMessage().contains(QStringLiteral("another user")));
}
