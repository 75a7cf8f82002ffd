#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One instance per user and data folder. The first launch holds a lock file in the data
// folder (taken before the store opens) and listens on a local socket; a later launch finds
// the lock held, asks the first one to show its main window and is told to exit.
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

    // Tries to take the lock in `folder` (made when missing). `serverName` (empty: derived from
    // the folder and the user) names the socket the first instance listens on.
    // A later launch gives up reaching the first one after `connectTimeoutMs`.
    static std::unique_ptr<SingleInstance> tryAcquire(const QString& folder,
        const QString& serverName = {}, int connectTimeoutMs = defaultConnectTimeoutMs);
    // The per-user socket name for `folder`: in XDG_RUNTIME_DIR when there is one.
    static QString defaultServerName(const QString& folder);
    static QString lockFileName() { return QStringLiteral("Velmora.lock"); }

    ~SingleInstance() override;

    Role role() const { return m_role; }
    bool isPrimary() const { return m_role == Role::Primary; }
    QString errorMessage() const { return m_error; }
    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }
    // Secondary: whether the first instance received the request.
    bool activationDelivered() const { return m_delivered; }

    // Primary: called on the main loop each time a later launch asks to be shown, with that
    // launch's startup id (DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN, empty when none).
    void onActivateRequested(std::function<void(const QString& startupId)> handler);

    // Drops the lock and stops listening (also done on destruction).
    void release();

    // How long a later launch keeps trying to reach a first one that is still starting.
    static constexpr int defaultConnectTimeoutMs = 3000;

private:
    SingleInstance() = default;
    void listen();
    void notifyPrimary(int timeoutMs);
    void readRequest(class QLocalSocket* socket);

    Role m_role = Role::Failed;
    QString m_error;
    QString m_lockPath;
    QString m_serverName;
    bool m_delivered = false;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<void(const QString&)> m_handler;
};
