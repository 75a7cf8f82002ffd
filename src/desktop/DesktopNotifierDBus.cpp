/*
 * Sends notifications through a small state machine driven by replies. A request enters the queue,
 * and pump() either asks for the server's capabilities or sends the front request; each reply
 * handler then clears the busy flag and calls pump() again. The busy flag allows one call in
 * flight at a time, which is what lets a request see the id stored by the one before it. When an
 * error shows that nobody is serving, the queue is emptied instead of being tried request by
 * request.
 */
#include "desktop/DesktopNotifierDBus.h"

#include "desktop/DBusNames.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace {
// A server that takes longer than this is hung; the reply would come too late to matter.
constexpr int callTimeoutMs = 5000;

// Errors that mean nobody serves notifications: the waiting requests can only fail too.
bool meansNoServer(const QDBusError& error)
{
    // Other errors, such as a refused call, come from a server that is there, so the queue goes on
    // after them.
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
        return true;
    default:
        return false;
    }
}
} // namespace

DesktopNotifierDBus::DesktopNotifierDBus(QDBusConnection sessionBus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(sessionBus))
{
}

QString DesktopNotifierDBus::appIcon() const
{
    return m_appIcon.value_or(QGuiApplication::desktopFileName());
}

QString DesktopNotifierDBus::desktopEntry() const
{
    return m_desktopEntry.value_or(QGuiApplication::desktopFileName());
}

void DesktopNotifierDBus::notify(
    const QString& identifier, const QString& summary, const QString& body)
{
    // Without a bus the request is dropped, not kept: nothing here would call pump() again once a
    // connection came back.
    if (!m_bus.isConnected())
        return;
    m_queue.push_back({ identifier, summary, body });
    pump();
}

std::optional<uint> DesktopNotifierDBus::serverId(const QString& identifier) const
{
    auto it = m_ids.find(identifier);
    return it == m_ids.end() ? std::nullopt : std::optional<uint>(it->second);
}

// Each character of the original is looked at once, so the ampersands this adds are not escaped
// again, as they would be by one replacement after another. For example, the three characters of
// "a<b" become six.
QString DesktopNotifierDBus::escapeMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DesktopNotifierDBus::pump()
{
    // A busy notifier needs no further step here, because the reply handler calls pump() again.
    // That also keeps a burst of notify() calls from asking for the capabilities twice.
    if (m_busy || m_queue.empty())
        return;
    if (!m_capabilities) {
        // The request stays in the queue while the question is out; onCapabilities() comes back to
        // it through pump().
        askCapabilities();
        return;
    }
    Request next = std::move(m_queue.front());
    m_queue.pop_front();
    send(next);
}

void DesktopNotifierDBus::askCapabilities()
{
    m_busy = true;
    const QDBusMessage call = QDBusMessage::createMethodCall(DBusNames::notificationsService(),
        DBusNames::notificationsPath(), DBusNames::notificationsInterface(),
        QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, &DesktopNotifierDBus::onCapabilities);
}

void DesktopNotifierDBus::onCapabilities(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    // The flag must drop before pump() below, which would otherwise return at once and leave the
    // queue stuck.
    m_busy = false;
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) {
        if (meansNoServer(reply.error())) {
            // Not remembered: a server that starts later is asked again.
            m_queue.clear();
            return;
        }
        m_capabilities = QStringList(); // a server without the call: assume the least
    } else {
        m_capabilities = reply.value();
    }
    pump();
}

// Expects the capabilities to be known: pump() calls this only once they are set, and the
// dereference below relies on it.
void DesktopNotifierDBus::send(const Request& request)
{
    m_busy = true;
    const bool markup = m_capabilities->contains(QStringLiteral("body-markup"));
    QDBusMessage call = QDBusMessage::createMethodCall(DBusNames::notificationsService(),
        DBusNames::notificationsPath(), DBusNames::notificationsInterface(),
        QStringLiteral("Notify"));
    QVariantMap hints;
    // An empty entry name is left out, so the server gets no hint at all rather than a blank one.
    if (const QString entry = desktopEntry(); !entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    // Argument order and types must match the signature of Notify. The id is unsigned, and 0 means
    // a new notification instead of a replacement; the empty list means no action buttons, and the
    // signed -1 leaves the expiry time to the server. The summary is not escaped, since only the
    // body can carry markup.
    call << QStringLiteral("Velmora") << serverId(request.identifier).value_or(0u) << appIcon()
         << request.summary << (markup ? escapeMarkup(request.body) : request.body) << QStringList()
         << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    // The identifier is captured by copy because the request is a local of pump() and is gone when
    // the reply arrives.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [this, identifier = request.identifier](
            QDBusPendingCallWatcher* w) { onNotified(identifier, w); });
}

void DesktopNotifierDBus::onNotified(const QString& identifier, QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    m_busy = false;
    const QDBusPendingReply<uint> reply = *watcher;
    if (!reply.isError()) {
        // The next request under this identifier passes the new id. If the server answers 7 for
        // "run", the next "run" is sent with 7 and replaces that notification.
        m_ids[identifier] = reply.value();
    } else if (meansNoServer(reply.error())) {
        m_capabilities.reset(); // the server went away; ask the next one afresh
        m_queue.clear();
        return;
    }
    pump();
}
