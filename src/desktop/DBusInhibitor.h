#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// One logind inhibitor lock in "delay" mode: while it is held, logind waits (up to its
// InhibitDelayMaxSec) before it suspends or powers off, which gives us time to close the run.
//
// Taking the lock is asynchronous, so a missing or slow logind never blocks the caller: the
// lock arrives later, or never. A release before the reply arrives closes the lock on arrival.
class DBusInhibitor : public QObject {
    Q_OBJECT

public:
    // `what` is logind's lock kind ("sleep", "shutdown"); `why` is shown by tools that list locks.
    DBusInhibitor(QDBusConnection bus, QString what, QString why, QObject* parent = nullptr);
    ~DBusInhibitor() override;

    DBusInhibitor(const DBusInhibitor&) = delete;
    DBusInhibitor& operator=(const DBusInhibitor&) = delete;

    // Both are idempotent and return at once.
    void acquire();
    void release();

    // The caller wants the lock (it may still be on its way, or logind may have refused it).
    bool isWanted() const { return m_wanted; }
    // logind's lock is in our hands now.
    bool isHeld() const { return m_fd >= 0; }
    bool isPending() const { return m_pending; }
    const QString& what() const { return m_what; }

private:
    void onReply(QDBusPendingCallWatcher* watcher);
    void closeLock();

    QDBusConnection m_bus;
    QString m_what;
    QString m_why;
    bool m_wanted = false;
    bool m_pending = false;
    int m_fd = -1;
};
