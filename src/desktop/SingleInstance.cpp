#include "desktop/SingleInstance.h"

#include "platform/Log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <unistd.h>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kAcknowledge = QByteArrayLiteral("ok\n");
// A request is one short line; anything longer is not one of ours.
constexpr qint64 kMaxRequest = 1024;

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
    if (raw.size() > 256)
        return {};
    for (char c : raw) {
        if (c <= ' ' || c > '~')
            return {};
    }
    return QString::fromLatin1(raw);
}
} // namespace

QString SingleInstance::defaultServerName(const QString& folder)
{
    QFileInfo info(folder);
    const QString path
        = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/velmora-") + hash + QStringLiteral(".socket");
    // Without a private runtime folder the name lands in /tmp: keep users apart by uid.
    return QStringLiteral("velmora-%1-%2").arg(::getuid()).arg(hash);
}

std::unique_ptr<SingleInstance> SingleInstance::tryAcquire(
    const QString& folder, const QString& serverName, int connectTimeoutMs)
{
    std::unique_ptr<SingleInstance> instance(new SingleInstance());
    if (!QDir().mkpath(folder)) {
        instance->m_error = QStringLiteral("Cannot create the data folder ") + folder;
        return instance;
    }
    instance->m_lockPath = QDir(folder).filePath(lockFileName());
    instance->m_serverName = serverName.isEmpty() ? defaultServerName(folder) : serverName;
    instance->m_lock = std::make_unique<QLockFile>(instance->m_lockPath);
    // Held for the life of the process: only a lock whose process is gone is stale.
    instance->m_lock->setStaleLockTime(0);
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

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
    if (m_lock && m_role == Role::Primary)
        m_lock->unlock();
}

void SingleInstance::onActivateRequested(std::function<void(const QString&)> handler)
{
    m_handler = std::move(handler);
}

void SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket left under this name belongs to a process that died.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        logMessage(QStringLiteral("Cannot listen for later launches: ") + m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(
                socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            if (socket->bytesAvailable() > 0)
                readRequest(socket);
        }
    });
}

void SingleInstance::readRequest(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxRequest).trimmed();
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = space < 0 ? line : line.left(space);
    if (verb != kActivate) {
        socket->abort();
        return;
    }
    const QString token = space < 0 ? QString() : cleanToken(line.mid(space + 1));
    socket->write(kAcknowledge);
    socket->flush();
    socket->disconnectFromServer();
    if (m_handler)
        m_handler(token);
}

void SingleInstance::notifyPrimary(int timeoutMs)
{
    QLocalSocket socket;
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
    if (!socket.waitForBytesWritten(
            static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
        m_error = QStringLiteral("Cannot reach the running instance: ") + socket.errorString();
        return;
    }
    QByteArray reply;
    while (!reply.contains('\n') && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
        reply += socket.readAll();
    }
    m_delivered = reply.startsWith(kAcknowledge.trimmed());
    if (!m_delivered)
        m_error = QStringLiteral("The running instance did not confirm the request");
}
