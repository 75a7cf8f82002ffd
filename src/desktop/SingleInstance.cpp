/*
 * Decides by a lock whether this process is the first for a data folder, then plays one of the two
 * sides of a one-line socket exchange. The lock holder takes connections through
 * acceptConnections(), adopt() and readRequest() to the handler; a later launch sends "activate",
 * with a startup token if it has one, and waits for "ok". The lock must come before listen(),
 * because only its holder may delete a socket left under the name. A holder that cannot listen
 * logs this and stays primary.
 */
#include "desktop/SingleInstance.h"

#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/RunLoop.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kAcknowledge = QByteArrayLiteral("ok\n");
// A request is one short line; anything longer is not one of ours.
constexpr qint64 kMaxRequest = 1024;
// Connections taken in one turn of the loop, so that a flood cannot hold the loop.
constexpr int kAcceptsPerTurn = 64;
// How long accepting rests after it failed.
constexpr double kAcceptPause = 0.1;

// The activation token wins when both variables are set; the older startup id is only the
// fallback.
QByteArray startupIdOfThisLaunch()
{
    QByteArray id = qgetenv("XDG_ACTIVATION_TOKEN");
    if (id.isEmpty())
        id = qgetenv("DESKTOP_STARTUP_ID");
    return id;
}

// Tokens are opaque printable words; drop anything else rather than pass it on.
QString cleanToken(const QByteArray& raw)
{
    // The length and the characters are checked on both sides. A space or newline inside a token
    // would break the request line, and one bad character discards the whole token, not just that
    // character. With 256 characters the longest request is 8 + 1 + 256 + 1 = 266 bytes, well
    // under kMaxRequest.
    if (raw.size() > 256)
        return {};
    for (char c : raw) {
        if (c <= ' ' || c > '~')
            return {};
    }
    return QString::fromLatin1(raw);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The private folder must be a real folder of this user's that nobody else may enter.
bool checkPrivateFolder(const QString& folder, bool create, QString* error)
{
    const QByteArray path = QFile::encodeName(folder);
    // A folder that already exists is no error here; it still has to pass the checks below.
    if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("Cannot make the folder %1: %2").arg(folder, systemError(errno));
        return false;
    }
    // lstat() does not follow a symbolic link, so a link planted under this name fails the S_ISDIR
    // test even if it leads to a proper folder.
    struct stat status { };
    if (::lstat(path.constData(), &status) != 0) {
        *error = QStringLiteral("Cannot use the folder %1: %2").arg(folder, systemError(errno));
        return false;
    }
    // The mask 077 picks the group and other bits: mode 0700 gives 0 and passes, 0750 gives 050
    // and is refused.
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
        *error = QStringLiteral("The folder %1 is not this user's own (owner %2, mode %3)")
                     .arg(folder)
                     .arg(status.st_uid)
                     .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}
} // namespace

QString SingleInstance::privateSocketFolder()
{
    return QDir::tempPath() + QStringLiteral("/velmora-%1").arg(::geteuid());
}

QString SingleInstance::defaultServerName(const QString& folder)
{
    QFileInfo info(folder);
    // The canonical path makes different spellings of one folder, such as one through a symbolic
    // link, lead to the same socket. It is empty while the folder does not exist, hence the
    // absolute path as fallback.
    const QString path
        = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    // Sixteen hex digits keep the name short, as a Unix socket path has a tight length limit.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString name = QStringLiteral("/velmora-") + hash + QStringLiteral(".socket");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + name;
    // A name in the shared temporary folder could be taken by anyone first: a folder of the
    // user's own, checked at every use, keeps it.
    return privateSocketFolder() + name;
}

std::unique_ptr<SingleInstance> SingleInstance::tryAcquire(
    const QString& folder, const QString& serverName, int connectTimeoutMs)
{
    // The role starts as Failed, so each early return below reports a failure without setting it.
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    if (!PrivateFiles::makeFolder(folder)) {
        instance->m_error = QStringLiteral("Cannot create the data folder ") + folder;
        return instance;
    }
    instance->m_lockPath = QDir(folder).filePath(lockFileName());
    instance->m_serverName = serverName.isEmpty() ? defaultServerName(folder) : serverName;
    instance->m_lock = std::make_unique<QLockFile>(instance->m_lockPath);
    // Held for the life of the process: only a lock whose process is gone is stale.
    instance->m_lock->setStaleLockTime(0);
    // A timeout of 0 makes a single attempt without waiting: a held lock means at once that
    // another instance runs.
    if (instance->m_lock->tryLock(0)) {
        instance->m_role = Role::Primary;
        instance->listen();
        return instance;
    }
    switch (instance->m_lock->error()) {
    case QLockFile::LockFailedError:
        instance->m_role = Role::Secondary;
        instance->notifyPrimary(connectTimeoutMs);
        break;
    case QLockFile::PermissionError:
        instance->m_error = QStringLiteral("Cannot write the lock file ") + instance->m_lockPath
            + QStringLiteral(": permission denied");
        break;
    default:
        instance->m_error = QStringLiteral("Cannot create the lock file ") + instance->m_lockPath;
        break;
    }
    return instance;
}

// Callbacks still waiting in the run loop hold only a weak pointer to m_alive, so after
// destruction they find it expired and leave the object alone.
SingleInstance::~SingleInstance()
{
    *m_alive = false;
    release();
}

void SingleInstance::release()
{
    for (const Connection& c : m_connections) {
        // Disconnected first, because abort() can emit disconnected(), and forget() would then
        // erase from the list being walked.
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
    }
    m_connections.clear();
    // The socket goes before the lock. The other way round, a new first instance could bind its
    // own socket in between and have it unlinked here. The notifier is deleted while its
    // descriptor is still open, and the reset members let release() run twice.
    if (m_listenFd >= 0) {
        delete m_acceptNotifier;
        m_acceptNotifier = nullptr;
        ::close(m_listenFd);
        m_listenFd = -1;
        ::unlink(QFile::encodeName(m_serverName).constData());
    }
    if (m_lock && m_role == Role::Primary)
        m_lock->unlock();
}

void SingleInstance::onActivateRequested(std::function<void(const QString&)> handler)
{
    m_handler = std::move(handler);
}

bool SingleInstance::socketPathIsSafe(bool primary, QString* error) const
{
    const QFileInfo socket(m_serverName);
    // Only a socket directly in the private folder brings the folder check; a runtime folder or a
    // path given by the caller skips it. The first instance may create the folder, a later launch
    // only looks.
    if (socket.absolutePath() == privateSocketFolder()
        && !checkPrivateFolder(socket.absolutePath(), primary, error))
        return false;
    struct stat status { };
    // A missing socket passes: the first instance has yet to bind it, and a later launch may be
    // early.
    if (::lstat(QFile::encodeName(m_serverName).constData(), &status) == 0
        && status.st_uid != ::geteuid()) {
        *error = QStringLiteral("The socket %1 belongs to another user").arg(m_serverName);
        return false;
    }
    return true;
}

void SingleInstance::listen()
{
    QString error;
    const QByteArray path = QFile::encodeName(m_serverName);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // An equal length is refused too, as the terminating zero needs a byte. On Linux sun_path has
    // 108 bytes, so 107 is the longest path that fits; the zeroed address supplies the terminator.
    if (path.size() >= qsizetype(sizeof address.sun_path))
        error = QStringLiteral("The socket path %1 is too long").arg(m_serverName);
    if (error.isEmpty() && socketPathIsSafe(true, &error)) {
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // We hold the lock, so a socket of ours left under this name belongs to a process that
        // died.
        ::unlink(path.constData());
        // Non-blocking, so that the accept loop ends with EAGAIN when the queue is empty instead
        // of hanging the main thread. The chmod() below comes before listen(), so no peer can
        // connect while the socket still has its initial mode.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error = systemError(errno);
        } else if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            // Read before close(), which may change errno.
            error = systemError(errno);
            ::close(fd);
        } else {
            m_listenFd = fd;
        }
    }
    if (m_listenFd < 0) {
        logMessage(QStringLiteral("Cannot listen for later launches: ") + error);
        return;
    }
    m_acceptNotifier = new QSocketNotifier(m_listenFd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
}

void SingleInstance::acceptConnections()
{
    // The descriptor is tested again on each round because adopt() can reach the handler, and the
    // handler may call release(). Connections beyond the limit stay queued and wake the notifier
    // again on the next turn.
    for (int i = 0; i < kAcceptsPerTurn && m_listenFd >= 0; ++i) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            m_acceptFailureLogged = false;
            adopt(fd);
            continue;
        }
        const int error = errno;
        // These errors concern one attempt only, so the next connection is tried; they still use
        // up a round.
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        // Out of file descriptors or memory: the connection waits in the queue and the
        // socket stays open; accepting rests a moment instead of spinning on it.
        if (!m_acceptFailureLogged)
            logMessage(QStringLiteral("Cannot take a later launch's request for now: ")
                + systemError(error));
        m_acceptFailureLogged = true;
        pauseAccepting();
        return;
    }
}

void SingleInstance::pauseAccepting()
{
    // A waiting connection keeps the socket readable, so an enabled notifier would fire on every
    // turn of the loop.
    m_acceptNotifier->setEnabled(false);
    const std::weak_ptr<bool> alive = m_alive;
    RunLoop::main().after(kAcceptPause, [this, alive] {
        // The notifier is null when release() ran during the pause.
        if (alive.expired() || !m_acceptNotifier)
            return;
        m_acceptNotifier->setEnabled(true);
        acceptConnections();
    });
}

void SingleInstance::adopt(int fd)
{
    // A flood of connections pushes out the oldest: a real later launch asks at once.
    if (int(m_connections.size()) >= maxConnections)
        forget(m_connections.front().socket);
    auto* socket = new QLocalSocket(this);
    // The socket owns the descriptor only once this succeeds; on failure it must be closed here.
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    // The timeout looks a connection up by number, not by pointer, since a later socket could be
    // allocated at the address of a deleted one.
    const quint64 id = ++m_nextConnection;
    m_connections.push_back({ id, socket });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
    const std::weak_ptr<bool> alive = m_alive;
    // The timer is not cancelled when a request is answered. The connection has left the list by
    // then, so the lookup finds nothing.
    RunLoop::main().after(requestTimeoutMs / 1000.0, [this, alive, id] {
        if (alive.expired())
            return;
        const auto it = std::find_if(m_connections.begin(), m_connections.end(),
            [id](const Connection& c) { return c.id == id; });
        if (it != m_connections.end())
            forget(it->socket);
    });
    // Bytes that arrived before readyRead was connected are handled now rather than left to a
    // signal that may not come.
    if (socket->bytesAvailable() > 0)
        readRequest(socket);
}

void SingleInstance::forget(QLocalSocket* socket)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
        [socket](const Connection& c) { return c.socket == socket; });
    if (it == m_connections.end())
        return;
    // Erased before abort(), so that a nested call finds nothing and returns. The deletion is
    // deferred because this often runs inside one of the socket's own signals.
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    // A request may arrive in pieces: without a newline the bytes stay buffered until more come,
    // up to kMaxRequest.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            forget(socket);
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest).trimmed();
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = space < 0 ? line : line.left(space);
    if (verb != kActivate) {
        forget(socket);
        return;
    }
    const QString token = space < 0 ? QString() : cleanToken(line.mid(space + 1));
    socket->write(kAcknowledge);
    socket->flush();
    // Closes only after the pending reply is written. If that happens at once, forget() has
    // already removed the entry and scheduled the deletion, so the lookup below may find nothing.
    socket->disconnectFromServer();
    // Answered: it no longer counts against the others, and closes once written.
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
        [socket](const Connection& c) { return c.socket == socket; });
    if (it != m_connections.end())
        m_connections.erase(it);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (m_handler)
        m_handler(token);
}

void SingleInstance::notifyPrimary(int timeoutMs)
{
    if (!socketPathIsSafe(false, &m_error))
        return;
    QLocalSocket socket;
    // One deadline covers connecting, writing and the reply together. A connection attempt gets at
    // most 500 ms of it, followed by a 50 ms rest, so a missing socket does not make the loop
    // spin.
    QDeadlineTimer deadline(timeoutMs);
    // The first instance may hold the lock but not listen yet: try again for a while.
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(
                static_cast<int>(std::min<qint64>(deadline.remainingTime(), 500))))
            break;
        socket.abort();
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("The running instance does not answer on ") + m_serverName;
            return;
        }
        QThread::msleep(50);
    }
    QByteArray request = kActivate;
    const QString token = cleanToken(startupIdOfThisLaunch());
    if (!token.isEmpty())
        request += ' ' + token.toLatin1();
    request += '\n';
    socket.write(request);
    // At least 1 ms, so a connection made just as the deadline runs out still gets a try.
    if (!socket.waitForBytesWritten(
            static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        m_error = QStringLiteral("Cannot reach the running instance: ") + socket.errorString();
        return;
    }
    QByteArray reply;
    // Collects until the newline, since the reply may come split; a closed connection or a timeout
    // ends the wait.
    while (!reply.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        reply += socket.readAll();
    }
    // Compared without the newline, so "ok" alone counts as delivered.
    m_delivered = reply.startsWith(kAcknowledge.trimmed());
    if (!m_delivered)
        m_error = QStringLiteral("The running instance did not answer on ") + m_serverName;
}
