#include "platform/SystemEvents.h"

#include "desktop/SystemEventsLinux.h"

SystemEvents::SystemEvents(NotificationCenter& center)
    : m_center(&center)
{
}

void SystemEvents::postWillSleep()
{
    m_center->post(willSleepNotification(), this);
}

void SystemEvents::postDidWake(double slept, bool announced)
{
    m_center->post(didWakeNotification(), this,
        { { QStringLiteral("slept"), slept }, { QStringLiteral("announced"), announced } });
}

void SystemEvents::postWillPowerOff()
{
    m_center->post(willPowerOffNotification(), this);
}

void SystemEvents::postTimeZoneDidChange(const QByteArray& previous, const QByteArray& current)
{
    m_center->post(timeZoneDidChangeNotification(), this,
        { { QStringLiteral("previousZone"), previous }, { QStringLiteral("zone"), current } });
}

namespace {
SystemEvents* g_installed = nullptr;
}

SystemEvents& SystemEvents::shared()
{
    if (g_installed)
        return *g_installed;
    // Lives as long as the process: the bus and the watchers go down with it.
    static SystemEvents* system = new SystemEventsLinux();
    return *system;
}

void SystemEvents::setShared(SystemEvents* events)
{
    g_installed = events;
}
