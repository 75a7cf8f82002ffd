#include "desktop/SystemEventsLinux.h"

#include "desktop/DBusNames.h"

SystemEventsLinux::SystemEventsLinux(
    QDBusConnection systemBus, NotificationCenter& center, const QString& zoneFolder)
    : SystemEvents(center)
    , m_sleepLock(systemBus, QStringLiteral("sleep"), QStringLiteral("Pausing the running session"))
    , m_shutdownLock(systemBus, QStringLiteral("shutdown"), QStringLiteral("Saving the sessions"))
    , m_zoneWatcher(
          systemBus,
          [this](const QByteArray& previous, const QByteArray& current) {
              postTimeZoneDidChange(previous, current);
          },
          zoneFolder)
{
    if (!systemBus.isConnected())
        return;
    // Qt follows the owner of the name, so a logind that starts (or restarts) later is heard.
    const bool sleep = systemBus.connect(DBusNames::logindService(), DBusNames::logindPath(),
        DBusNames::logindManager(), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
    const bool shutdown = systemBus.connect(DBusNames::logindService(), DBusNames::logindPath(),
        DBusNames::logindManager(), QStringLiteral("PrepareForShutdown"), this,
        SLOT(onPrepareForShutdown(bool)));
    m_listening = sleep && shutdown;
    m_shutdownLock.acquire();
}

void SystemEventsLinux::poll()
{
    if (const double slept = m_sleepDetector.check(); slept > 0)
        postDidWake(slept, false);
    m_zoneWatcher.checkTimeZone();
}

void SystemEventsLinux::onPrepareForSleep(bool start)
{
    if (start) {
        // logind reports the wake itself; until then the clocks must not report it a second
        // time. The baseline starts here so that the wake tells the length of this sleep.
        m_sleepDetector.reset();
        m_sleepDetector.holdOff();
        postWillSleep();
    } else {
        const double slept = m_sleepDetector.sleptSinceBaseline();
        m_sleepDetector.endHoldOff();
        postDidWake(slept > 0 ? slept : 0, true);
    }
}

void SystemEventsLinux::onPrepareForShutdown(bool start)
{
    if (start) {
        postWillPowerOff();
        m_shutdownLock.release();
    } else {
        m_shutdownLock.acquire(); // the shutdown was cancelled
    }
}
