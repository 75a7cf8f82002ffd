/*
 * Turns the protected post calls into notifications on one center, with this object as sender, and
 * keeps the process-wide instance in a SharedService. Derived classes decide when to post.
 */
#include "platform/SystemEvents.h"

#include "platform/SharedService.h"

// The center is kept by pointer and not owned, so it must outlive this object.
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
SharedService<SystemEvents>& service()
{
    // The bus and the watchers of the one made go down with the process.
    static SharedService<SystemEvents> instance("system events");
    return instance;
}
} // namespace

SystemEvents& SystemEvents::shared()
{
    return service().get();
}

// References taken from shared() before this call still name the earlier object, so fetch it again
// after a switch.
void SystemEvents::setShared(SystemEvents* events)
{
    service().install(events);
}

void SystemEvents::registerMaker(SystemEvents* (*make)())
{
    service().setMaker(make);
}
