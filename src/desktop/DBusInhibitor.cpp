#include "desktop/DBusInhibitor.h"

#include "desktop/DBusNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace {
// logind answers at once or not at all; a lock that comes this late is useless anyway.
constexpr int inhibitTimeoutMs = 5000;
} // namespace

DBusInhibitor::DBusInhibitor(QDBusConnection bus, QString what, QString why, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_what(std::move(what))
    , m_why(std::move(why))
{
}

DBusInhibitor::~DBusInhibitor()
{
    closeLock();
}

void DBusInhibitor::acquire()
{
    m_wanted = true;
    if (isHeld() || m_pending || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(DBusNames::logindService(),
        DBusNames::logindPath(), DBusNames::logindManager(), QStringLiteral("Inhibit"));
    call << m_what << QStringLiteral("Velmora") << m_why << QStringLiteral("delay");
    m_pending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, inhibitTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &DBusInhibitor::onReply);
}

void DBusInhibitor::release()
{
    m_wanted = false;
    closeLock();
}

void DBusInhibitor::onReply(QDBusPendingCallWatcher* watcher)
{
    m_pending = false;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    watcher->deleteLater();
    if (reply.isError() || !reply.value().isValid())
        return; // refused or no logind: the session simply runs without the lock
    if (!m_wanted || isHeld())
        return; // the reply's own copy closes with the message: the lock is dropped at once
    // Our own descriptor, so that the lock lives exactly as long as we say.
    m_fd = ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

void DBusInhibitor::closeLock()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
