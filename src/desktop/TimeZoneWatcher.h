#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// Follows the system time zone from three sources: timedated's PropertiesChanged
// ("Timezone"), a watch on the folder of the zone link (the link is replaced, not edited, so
// a watch on the link itself would go stale) and checkTimeZone(), a cheap poll for the tick.
// Every source only leads to a fresh read of the zone id; the handler runs only when the id
// differs from the one seen last, so a source that fires for nothing changes nothing.
class TimeZoneWatcher : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QByteArray& previous, const QByteArray& current)>;

    // `bus` is the system bus (timedated lives there); `folder` holds the zone link.
    TimeZoneWatcher(QDBusConnection bus, Handler onChange,
        const QString& folder = QStringLiteral("/etc"), QObject* parent = nullptr);

    // Reads the zone id (a couple of stat calls) and calls the handler when it changed.
    // Returns whether it did.
    bool checkTimeZone();
    // The id seen last.
    const QByteArray& zoneId() const { return m_zoneId; }
    bool isWatchingFolder() const { return !m_folderWatcher.directories().isEmpty(); }

private slots:
    void onPropertiesChanged(
        const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void scheduleCheck();

    Handler m_onChange;
    QFileSystemWatcher m_folderWatcher;
    QByteArray m_zoneId;
    bool m_checkScheduled = false;
};
