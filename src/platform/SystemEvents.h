#pragma once

#include "platform/NotificationCenter.h"

#include <QByteArray>
#include <QString>

// The machine's sleep, wake, power-off and time-zone changes, announced as notifications on a
// NotificationCenter (the default one unless another is given), with this object as sender:
//
//   willSleepNotification()     the machine is about to sleep. Observers run synchronously;
//                               the sleep waits for the sleep inhibitor (see below).
//   didWakeNotification()       the machine woke. userInfo "slept" (double, seconds asleep as far
//                               as the clocks tell, 0 when unknown) and "announced" (bool: true
//                               when the sleep was announced by willSleep first, false when it
//                               was only found afterwards from the clocks).
//   willPowerOffNotification()  the machine is shutting down. Observers must do their saving
//                               synchronously: the shutdown lock is dropped right after them.
//   timeZoneDidChangeNotification()  the system zone id changed. userInfo "previousZone" and
//                               "zone" (QByteArray ids).
//
// Notifications arrive on the main thread. Each service sits behind this interface so that
// session control is tested with SystemEventsFake, without a bus.
class SystemEvents {
public:
    static QString willSleepNotification() { return QStringLiteral("systemWillSleepNotification"); }
    static QString didWakeNotification() { return QStringLiteral("systemDidWakeNotification"); }
    static QString willPowerOffNotification()
    {
        return QStringLiteral("systemWillPowerOffNotification");
    }
    static QString timeZoneDidChangeNotification()
    {
        return QStringLiteral("systemTimeZoneDidChangeNotification");
    }

    explicit SystemEvents(NotificationCenter& center = NotificationCenter::defaultCenter());
    virtual ~SystemEvents() = default;

    SystemEvents(const SystemEvents&) = delete;
    SystemEvents& operator=(const SystemEvents&) = delete;

    // The sleep lock: while it is held, a sleep waits (a few seconds at most) so that the pause
    // lands before the machine sleeps. Take it while a session runs, drop it once the session
    // is paused or idle. Idempotent; never blocks.
    virtual void acquireSleepInhibitor() = 0;
    virtual void releaseSleepInhibitor() = 0;
    virtual bool holdsSleepInhibitor() const = 0;

    // Cheap; call on every tick. Finds a sleep nobody announced and posts it as didWake with
    // "announced" false (a check after a tick has counted the sleep already: "slept" says how
    // much of it to leave out), and a changed zone id.
    virtual void poll() = 0;

    NotificationCenter& center() const { return *m_center; }

    // The one in use: the desktop's events from the system bus (registered at start-up, see
    // registerDesktopServices()) unless a test installed another.
    static SystemEvents& shared();
    // Installs `events` (not owned); nullptr goes back to the registered one.
    static void setShared(SystemEvents* events);
    // The maker of the registered events, called on first use.
    static void registerMaker(SystemEvents* (*make)());

protected:
    void postWillSleep();
    void postDidWake(double slept, bool announced);
    void postWillPowerOff();
    void postTimeZoneDidChange(const QByteArray& previous, const QByteArray& current);

private:
    NotificationCenter* m_center;
};
