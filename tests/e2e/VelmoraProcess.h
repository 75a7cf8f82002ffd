#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

// One user of the real program: private XDG folders (kept across launches of this object)
// and the program started from them, offscreen unless told otherwise.
class VelmoraHome {
public:
    VelmoraHome()
    {
        for (const char* sub : { "config", "data", "cache", "state", "runtime" })
            QDir().mkpath(path(QString::fromLatin1(sub)));
        QFile::setPermissions(path(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The update check asks a closed loopback port, never the network (a test that wants
        // a feed points it at its own server).
        UserDefaults defaults(settingsFile());
        defaults.setString(QStringLiteral("versionCheckURL"), closedFeedAddress());
        defaults.flush();
    }

    static QString closedFeedAddress()
    {
        return QStringLiteral("http://127.0.0.1:9/version_checking/Velmora.xml");
    }

    QString path(const QString& sub) const { return m_dir.path() + QLatin1Char('/') + sub; }
    QString settingsFile() const { return path(QStringLiteral("config/Velmora/Velmora.json")); }
    QString dataFolder() const { return path(QStringLiteral("data/Velmora")); }
    QString stateReport() const { return path(QStringLiteral("state-report.json")); }

    QProcessEnvironment environment(const QString& platform = QStringLiteral("offscreen")) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("VELMORA_STATE_REPORT"), stateReport());
        // No session bus of the user's: the program must start without one.
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        return env;
    }

    // Starts the program; false when it did not start.
    bool start(QProcess& process) const
    {
        process.setProcessEnvironment(environment());
        process.setProgram(QString::fromUtf8(VELMORA_BINARY));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        return process.waitForStarted(10000);
    }

    QJsonObject readJson(const QString& file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

private:
    QTemporaryDir m_dir;
};

// Waits up to `ms` for `condition`, letting `process` run (and fail) meanwhile.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}
