#pragma once

#include "desktop/DBusInhibitor.h"
#include "desktop/TimeZoneWatcher.h"
#include "platform/SleepDetector.h"
#include "platform/SystemEvents.h"

#include <QDBusConnection>
#include <QObject>

// The system events of a Linux desktop:
// - sleep and wake from logind's PrepareForSleep(bool), with a "delay" lock for sleep that the
//   session control takes while a session runs;
// - power-off from PrepareForShutdown(true), with a "delay" lock for shutdown held from the
//   start and dropped once the willPowerOff observers have run (taken again when the shutdown
//   is cancelled);
// - sleeps nobody announced (no logind, or a lost signal), found by poll() from the clocks
//   and posted as a wake;
// - time-zone changes through a TimeZoneWatcher.
// Where the system bus or logind is missing, the clocks and the zone poll still work.
class SystemEventsLinux : public QObject, public SystemEvents {
    Q_OBJECT

public:
    // `systemBus` is injectable so that tests can point it at a private bus.
    explicit SystemEventsLinux(QDBusConnection systemBus = QDBusConnection::systemBus(),
        NotificationCenter& center = NotificationCenter::defaultCenter(),
        const QString& zoneFolder = QStringLiteral("/etc"));

    void acquireSleepInhibitor() override { m_sleepLock.acquire(); }
    void releaseSleepInhibitor() override { m_sleepLock.release(); }
    bool holdsSleepInhibitor() const override { return m_sleepLock.isWanted(); }
    void poll() override;

    // Parts, for tests and diagnostics.
    const DBusInhibitor& sleepLock() const { return m_sleepLock; }
    const DBusInhibitor& shutdownLock() const { return m_shutdownLock; }
    TimeZoneWatcher& timeZoneWatcher() { return m_zoneWatcher; }
    const SleepDetector& sleepDetector() const { return m_sleepDetector; }
    bool isListeningToLogind() const { return m_listening; }

private slots:
    void onPrepareForSleep(bool start);
    void onPrepareForShutdown(bool start);

private:
    DBusInhibitor m_sleepLock;
    DBusInhibitor m_shutdownLock;
    SleepDetector m_sleepDetector;
    TimeZoneWatcher m_zoneWatcher;
    bool m_listening = false;
};
