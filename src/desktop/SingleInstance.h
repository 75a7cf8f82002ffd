#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QLocalSocket;
class QLockFile;
class QSocketNotifier;

// One instance per user and data folder. The first launch holds a lock file in the data
// folder (taken before the store opens) and listens on a local socket; a later launch finds
// the lock held, asks the first one to show its main window and is told to exit.
//
// The socket lives in XDG_RUNTIME_DIR, or without one in a folder of the user's own in the
// temporary folder ("velmora-<uid>", made 0700 and checked to be the user's, with no access for
// anyone else, before every use). A socket path that belongs to another user is never
// removed, listened on or connected to.
//
// The listener outlasts whatever its peers do: at most maxConnections are open at once (a new
// one pushes out the oldest), a peer that has not sent its request within requestTimeoutMs is
// dropped, and a failed accept (no file descriptor left, say) pauses accepting for a moment
// instead of closing the socket.
//
// A lock left by a process that died is stale and taken over. Everything runs on the main
// thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        Primary, // this process holds the lock: go on starting
        Secondary, // another process holds it and was asked to show itself: exit
        Failed, // no lock could be made (an unwritable folder): errorMessage() says why
    };

    // Tries to take the lock in `folder` (made 0700 when missing). `serverName` (empty:
    // defaultServerName()) is the path of the socket the first instance listens on. A later
    // launch gives up reaching the first one after `connectTimeoutMs`.
    static std::unique_ptr<SingleInstance> tryAcquire(const QString& folder,
        const QString& serverName = {}, int connectTimeoutMs = defaultConnectTimeoutMs);
    // The per-user socket path for `folder`: in XDG_RUNTIME_DIR when there is one, else in
    // privateSocketFolder().
    static QString defaultServerName(const QString& folder);
    // The folder of the sockets without a runtime folder: "velmora-<uid>" in the temporary
    // folder.
    static QString privateSocketFolder();
    static QString lockFileName() { return QStringLiteral("Velmora.lock"); }

    ~SingleInstance() override;

    Role role() const { return m_role; }
    bool isPrimary() const { return m_role == Role::Primary; }
    QString errorMessage() const { return m_error; }
    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }
    // Secondary: whether the first instance received the request.
    bool activationDelivered() const { return m_delivered; }
    // Primary: whether later launches can reach it.
    bool isListening() const { return m_listenFd >= 0; }
    // Primary: the connections open now.
    int openConnections() const { return static_cast<int>(m_connections.size()); }

    // Primary: called on the main loop each time a later launch asks to be shown, with that
    // launch's startup id (DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN, empty when none).
    void onActivateRequested(std::function<void(const QString& startupId)> handler);

    // Drops the lock and stops listening (also done on destruction).
    void release();

    // How long a later launch keeps trying to reach a first one that is still starting.
    static constexpr int defaultConnectTimeoutMs = 3000;
    // Connections the first instance keeps open at once.
    static constexpr int maxConnections = 8;
    // How long a peer may take to send its request.
    static constexpr int requestTimeoutMs = 1000;

private:
    SingleInstance() = default;
    // Whether the socket's folder and the socket path may be used; `error` says why not.
    bool socketPathIsSafe(bool primary, QString* error) const;
    void listen();
    void acceptConnections();
    void pauseAccepting();
    void adopt(int fd);
    void forget(QLocalSocket* socket);
    void notifyPrimary(int timeoutMs);
    void readRequest(QLocalSocket* socket);

    struct Connection {
        quint64 id = 0;
        QLocalSocket* socket = nullptr;
    };

    Role m_role = Role::Failed;
    QString m_error;
    QString m_lockPath;
    QString m_serverName;
    bool m_delivered = false;
    std::unique_ptr<QLockFile> m_lock;
    int m_listenFd = -1;
    QSocketNotifier* m_acceptNotifier = nullptr;
    bool m_acceptFailureLogged = false;
    std::deque<Connection> m_connections;
    quint64 m_nextConnection = 0;
    std::function<void(const QString&)> m_handler;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
