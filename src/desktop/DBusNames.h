/*
 * Inline functions, rather than constants, return each bus name, object path and interface name
 * the desktop adapters use, so one spelling serves every caller and no global string has to be
 * constructed at start-up. A method call takes a service, a path and an interface together, so the
 * functions come in matching groups.
 */
#pragma once

#include <QString>

// Well-known names of the desktop services the platform adapters talk to.
namespace DBusNames {
inline QString logindService()
{
    return QStringLiteral("org.freedesktop.login1");
}
inline QString logindPath()
{
    return QStringLiteral("/org/freedesktop/login1");
}
inline QString logindManager()
{
    return QStringLiteral("org.freedesktop.login1.Manager");
}

inline QString timedatedService()
{
    return QStringLiteral("org.freedesktop.timedate1");
}
inline QString timedatedPath()
{
    return QStringLiteral("/org/freedesktop/timedate1");
}
inline QString timedatedInterface()
{
    return QStringLiteral("org.freedesktop.timedate1");
}

inline QString notificationsService()
{
    return QStringLiteral("org.freedesktop.Notifications");
}
inline QString notificationsPath()
{
    return QStringLiteral("/org/freedesktop/Notifications");
}
inline QString notificationsInterface()
{
    return QStringLiteral("org.freedesktop.Notifications");
}

// The standard properties interface is served by the objects of other services, so it has no
// service or path of its own here.
inline QString propertiesInterface()
{
    return QStringLiteral("org.freedesktop.DBus.Properties");
}
} // namespace DBusNames
