#pragma once

#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <deque>
#include <map>
#include <optional>

class QDBusPendingCallWatcher;

// org.freedesktop.Notifications on the session bus. Every call is asynchronous: notify()
// queues the request and returns. Requests go out one at a time, in order, so that each one
// can pass the id the server returned for the previous one under its identifier and replace it.
// The server's capabilities are asked once first: the body is escaped where the server reads
// markup, so our texts always show as plain text.
class DesktopNotifierDBus : public QObject, public DesktopNotifier {
    Q_OBJECT

public:
    explicit DesktopNotifierDBus(
        QDBusConnection sessionBus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void notify(const QString& identifier, const QString& summary, const QString& body) override;

    // An icon name or file URI for the server; by default the program's desktop entry name
    // (QGuiApplication::desktopFileName()), whose icon is installed under that name.
    void setAppIcon(const QString& icon) { m_appIcon = icon; }
    QString appIcon() const;
    // The "desktop-entry" hint: the desktop entry the server groups and styles the
    // notifications by; by default the program's desktop entry name, none when that is empty.
    void setDesktopEntry(const QString& entry) { m_desktopEntry = entry; }
    QString desktopEntry() const;
    // Nothing queued and no call waiting for its reply.
    bool isIdle() const { return m_queue.empty() && !m_busy; }
    // The id the server gave the last notification under `identifier`.
    std::optional<uint> serverId(const QString& identifier) const;

    // Makes text safe for a server that reads markup in the body.
    static QString escapeMarkup(const QString& text);

private:
    struct Request {
        QString identifier;
        QString summary;
        QString body;
    };
    void pump();
    void askCapabilities();
    void onCapabilities(QDBusPendingCallWatcher* watcher);
    void send(const Request& request);
    void onNotified(const QString& identifier, QDBusPendingCallWatcher* watcher);

    QDBusConnection m_bus;
    std::optional<QString> m_appIcon;
    std::optional<QString> m_desktopEntry;
    std::optional<QStringList> m_capabilities;
    std::deque<Request> m_queue;
    bool m_busy = false;
    std::map<QString, uint> m_ids;
};
