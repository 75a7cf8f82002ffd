/*
 * Runs a private dbus-daemon and dbusmock processes as children and talks to them through Qt's
 * D-Bus connections. The constructor writes a configuration, starts the daemon, reads its address
 * from standard output and connects; a failed step leaves m_connected false and the reason in
 * m_error. startTemplate() then adds one mock process per template, and emitSignal(),
 * methodCalls() and clearCalls() steer that mock through its control interface. Waiting goes
 * through waitUntil(), which keeps the Qt event loop turning.
 */
#include "DBusTestBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {
const char* const python = "/usr/bin/python3";
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// Numbers the connection names. Qt keeps connections in one table for the whole process, so two
// buses sharing a name would get in each other's way.
int g_busCount = 0;

// Ties a template to the bus name that shows it is up and to the object its calls are sent to.
struct Known {
    const char* templ;
    const char* service;
    const char* path;
};
constexpr Known knownTemplates[] = {
    { "logind", "org.freedesktop.login1", "/org/freedesktop/login1" },
    { "timedated", "org.freedesktop.timedate1", "/org/freedesktop/timedate1" },
    { "notification_daemon", "org.freedesktop.Notifications", "/org/freedesktop/Notifications" },
};

// The result points into the static table, so it stays valid; it is null for a name not listed
// there.
const Known* findTemplate(const QString& name)
{
    for (const Known& k : knownTemplates)
        if (name == QLatin1String(k.templ))
            return &k;
    return nullptr;
}

// Asks the process to end and kills it if it has not done so within 2 s. With the wait after the
// kill, this can block for about 3 s.
void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}
} // namespace

QString DBusTestBus::unavailableReason()
{
    // The lambda runs on the first call and its answer is kept for the life of the process, so the
    // slow Python probe is paid for once.
    static const QString reason = [] {
        if (!QFileInfo(QStringLiteral("/usr/bin/dbus-daemon")).isExecutable())
            return QStringLiteral(
                "dbus-daemon is not installed (scripts/install-deps.sh installs dbus)");
        if (!QFileInfo(QString::fromLatin1(python)).isExecutable())
            return QStringLiteral("/usr/bin/python3 is missing");
        // A file check cannot tell whether the Python module is there, so it is imported for real.
        // A failed start, a hang of over 10 s, a crash and a nonzero exit all count as missing.
        QProcess probe;
        probe.start(QString::fromLatin1(python),
            { QStringLiteral("-c"), QStringLiteral("import dbusmock") });
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0)
            return QStringLiteral(
                "python3-dbusmock is not installed (scripts/install-deps.sh installs it)");
        return QString();
    }();
    return reason;
}

DBusTestBus::DBusTestBus()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the bus");
        return;
    }
    // No <servicedir>: nothing on this bus is ever activated, so a real notification daemon
    // or logind can never answer in place of the fakes.
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // unix:dir= lets the daemon choose a fresh socket name inside the temporary folder, so buses
    // running side by side do not collide.
    file.write(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=");
    file.write(m_dir.path().toUtf8());
    // Any client may own any name, which lets the mocks take the names of system services without
    // special rights.
    file.write("</listen>\n  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
               "  </policy>\n</busconfig>\n");
    // Flushes the buffered text to disk before the daemon reads it.
    file.close();

    m_daemon.setStandardErrorFile(QProcess::nullDevice()); // its rlimit complaint as root
    // --nofork keeps the daemon as the direct child, so stopping m_daemon stops the bus itself.
    // The address has to be printed because the socket name is not known beforehand.
    m_daemon.start(QStringLiteral("/usr/bin/dbus-daemon"),
        { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return;
    }
    QDeadlineTimer deadline(5000);
    // A started daemon may not have printed yet, and output can arrive in pieces, so this waits
    // for a whole line, for about 5 s at most.
    while (!m_daemon.canReadLine() && !deadline.hasExpired())
        m_daemon.waitForReadyRead(100);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon printed no address");
        return;
    }
    m_connectionName = QStringLiteral("velmora-test-bus-%1").arg(++g_busCount);
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_connectionName);
    m_connected = bus.isConnected();
    if (!m_connected)
        m_error = QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
}

// The mocks go first, while their bus still runs. The connections must be dropped by name, since
// Qt keeps them open otherwise. The daemon goes last, and m_dir, declared before it, removes the
// folder after that.
DBusTestBus::~DBusTestBus()
{
    for (auto& [name, process] : m_mocks)
        stopProcess(*process);
    m_mocks.clear();
    for (const QString& name : m_extraNames)
        QDBusConnection::disconnectFromBus(name);
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    stopProcess(m_daemon);
}

QDBusConnection DBusTestBus::connection() const
{
    // Looks up the connection opened by the constructor and opens nothing itself. If the
    // constructor stopped before naming one, the result is not connected.
    return QDBusConnection(m_connectionName);
}

QDBusConnection DBusTestBus::newConnection()
{
    // Gives names such as velmora-test-bus-1-2 for the second extra connection of the first bus;
    // they are remembered so the destructor can close them.
    const QString name = m_connectionName + QStringLiteral("-%1").arg(++m_extraConnections);
    m_extraNames.push_back(name);
    return QDBusConnection::connectToBus(m_address, name);
}

QString DBusTestBus::serviceOf(const QString& templateName)
{
    const Known* k = findTemplate(templateName);
    return k ? QString::fromLatin1(k->service) : QString();
}

QString DBusTestBus::pathOf(const QString& templateName)
{
    const Known* k = findTemplate(templateName);
    return k ? QString::fromLatin1(k->path) : QString();
}

bool DBusTestBus::startTemplate(const QString& name, const QString& parametersJson)
{
    if (!m_connected) {
        m_error = QStringLiteral("the private bus is not running");
        return false;
    }
    const QString service = serviceOf(name);
    if (service.isEmpty()) {
        m_error = QStringLiteral("unknown template ") + name;
        return false;
    }
    // Starting a template again replaces its mock. The old one has to release the bus name first,
    // or the wait below would take its name for that of the new process.
    stopTemplate(name);
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With both variables set to this bus, it does not matter which of the two a template asks
    // for.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    process->setProcessEnvironment(env);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Standard error goes to a file so that nobody has to drain a pipe and the text can still be
    // read after the process has died.
    const QString errors = m_dir.filePath(name + QStringLiteral(".err"));
    process->setStandardErrorFile(errors);
    QStringList args { QStringLiteral("-m"), QStringLiteral("dbusmock"),
        QStringLiteral("--template"), name };
    if (!parametersJson.isEmpty())
        args << QStringLiteral("-p") << parametersJson;
    process->start(QString::fromLatin1(python), args);
    if (!process->waitForStarted(5000)) {
        m_error = QStringLiteral("dbusmock did not start: ") + process->errorString();
        return false;
    }
    // Ownership moves into the map next; the process object itself stays put, so this pointer
    // remains valid for the wait.
    QProcess* raw = process.get();
    m_mocks[name] = std::move(process);
    QDBusConnectionInterface* bus = connection().interface();
    // Also ends when the process exits, so a template that crashes is reported soon and not after
    // the full 15 s.
    const bool owned = waitUntil(
        [&] {
            return raw->state() != QProcess::Running || bus->isServiceRegistered(service).value();
        },
        15000);
    // A true result may mean that the process died, so its state is checked again.
    if (!owned || raw->state() != QProcess::Running) {
        QFile log(errors);
        log.open(QIODevice::ReadOnly);
        m_error = QStringLiteral("dbusmock template %1 did not come up: %2")
                      .arg(name, QString::fromUtf8(log.readAll()));
        stopTemplate(name);
        return false;
    }
    return true;
}

void DBusTestBus::stopTemplate(const QString& name)
{
    auto it = m_mocks.find(name);
    if (it == m_mocks.end())
        return;
    stopProcess(*it->second);
    m_mocks.erase(it);
    const QString service = serviceOf(name);
    QDBusConnectionInterface* bus = connection().interface();
    // The bus may notice the lost client a little after the process ends. Waiting for the name to
    // become free, up to 3 s, lets a new mock start without meeting the old owner.
    waitUntil([&] { return !bus->isServiceRegistered(service).value(); }, 3000);
}

QDBusMessage DBusTestBus::call(const QString& service, const QString& path,
    const QString& interface, const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    // Block waits without running the event loop, so signals that arrive meanwhile reach their
    // slots later, for instance inside waitUntil(). A timeout comes back as an error message.
    return connection().call(message, QDBus::Block, 5000);
}

bool DBusTestBus::emitSignal(const QString& templateName, const QString& name,
    const QString& signature, const QVariantList& args, const QString& interface)
{
    // The signature tells the mock which D-Bus types to give the arguments, such as "b" for one
    // boolean. A good reply means the mock handled the request, not that a client has received the
    // signal yet.
    const QDBusMessage reply = call(serviceOf(templateName), pathOf(templateName), mockInterface,
        QStringLiteral("EmitSignal"), { interface, name, signature, QVariant::fromValue(args) });
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}

std::vector<QVariantList> DBusTestBus::methodCalls(
    const QString& templateName, const QString& method)
{
    std::vector<QVariantList> calls;
    const QDBusMessage reply = call(serviceOf(templateName), pathOf(templateName), mockInterface,
        QStringLiteral("GetMethodCalls"), { method });
    // The caller gets an empty list here too, so empty can mean a failed request as well as no
    // calls.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = reply.errorMessage();
        return calls;
    }
    // a(tav): (timestamp, arguments) per call
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    // A QDBusArgument is read strictly in order, so the timestamp has to be taken out to reach the
    // arguments, though it is not kept.
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong timestamp = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> timestamp >> arguments;
        list.endStructure();
        calls.push_back(arguments);
    }
    list.endArray();
    return calls;
}

void DBusTestBus::clearCalls(const QString& templateName)
{
    // The reply is ignored, but waiting for it means the mock has dealt with the request before
    // the test goes on.
    call(
        serviceOf(templateName), pathOf(templateName), mockInterface, QStringLiteral("ClearCalls"));
}

bool DBusTestBus::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the deadline, so it gets at least one try even with a timeout
    // of 0, and one that already holds returns without running any events.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() leaves objects marked with deleteLater() alone, so their deletion is
        // sent explicitly for conditions that depend on it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A short sleep keeps the loop from using a whole core.
        QThread::msleep(2);
    }
    return true;
}
