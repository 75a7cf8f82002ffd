#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A private D-Bus daemon for one test (or one suite), with python3-dbusmock templates on it as
// fake system services. The bus has no service folders, so nothing real is ever activated;
// the templates see it as both their system and their session bus, and adapters are pointed
// at it with connection().
//
//     if (QString why = DBusTestBus::unavailableReason(); !why.isEmpty())
//         GTEST_SKIP() << why.toStdString();
//     DBusTestBus bus;
//     ASSERT_TRUE(bus.startTemplate("logind")) << bus.error();
class DBusTestBus {
public:
    // Why a private bus with dbusmock cannot run here, empty when it can (asked once).
    static QString unavailableReason();

    DBusTestBus();
    ~DBusTestBus();

    DBusTestBus(const DBusTestBus&) = delete;
    DBusTestBus& operator=(const DBusTestBus&) = delete;

    bool isRunning() const { return m_connected; }
    // The last failure, readable.
    const QString& error() const { return m_error; }
    const QString& address() const { return m_address; }
    // The fixture's own connection to the bus.
    QDBusConnection connection() const;
    // A further connection of its own (another client on the same bus).
    QDBusConnection newConnection();

    // Starts `/usr/bin/python3 -m dbusmock --template <name>` with optional JSON parameters and
    // waits until its bus name is owned. Known templates: logind, timedated,
    // notification_daemon.
    bool startTemplate(const QString& name, const QString& parametersJson = {});
    void stopTemplate(const QString& name);

    // The bus name and main object of a known template.
    static QString serviceOf(const QString& templateName);
    static QString pathOf(const QString& templateName);

    // A blocking call (5 s at most) on the bus.
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
        const QString& method, const QVariantList& args = {});
    // Has the template's mock object emit a signal of its main interface (or `interface`).
    bool emitSignal(const QString& templateName, const QString& name, const QString& signature,
        const QVariantList& args, const QString& interface = {});

    // The calls a template's mock logged for `method`, each with its arguments.
    std::vector<QVariantList> methodCalls(const QString& templateName, const QString& method);
    void clearCalls(const QString& templateName);

    // Runs the event loop until `condition` holds or `timeoutMs` passes; returns the condition.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_connectionName;
    bool m_connected = false;
    QString m_error;
    int m_extraConnections = 0;
    std::vector<QString> m_extraNames;
    std::map<QString, std::unique_ptr<QProcess>> m_mocks;
};
