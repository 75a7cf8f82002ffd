/*
 * Funnels quit requests from signals, notifications and direct calls into one handler, run inside
 * requestQuit(). m_pending holds the request being handled and decides whether a newer one may
 * replace it; cancelQuit() clears it. finishQuit() sets m_finished, after which requests are
 * dropped until reset().
 */
#include "platform/QuitRouter.h"

#include "platform/Log.h"
#include "platform/TerminationSignals.h"

#include <QCoreApplication>

QString QuitRequest::description() const
{
    switch (reason) {
    case QuitReason::Command:
        return QStringLiteral("Quit command");
    case QuitReason::Signal:
        return signalNumber ? TerminationSignals::signalName(signalNumber)
                            : QStringLiteral("signal");
    case QuitReason::Logout:
        return QStringLiteral("logout");
    case QuitReason::Shutdown:
        return QStringLiteral("shutdown");
    }
    return {};
}

QuitRouter& QuitRouter::shared()
{
    // Never deleted, so its destructor does not run among the static ones at exit.
    static QuitRouter* router = new QuitRouter();
    return *router;
}

QuitRouter::QuitRouter(QObject* parent)
    : QObject(parent)
{
}

QuitRouter::~QuitRouter() = default;

void QuitRouter::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

int QuitRouter::urgency(QuitReason reason)
{
    switch (reason) {
    case QuitReason::Command:
        return 0;
    case QuitReason::Signal:
        return 1;
    case QuitReason::Logout:
    case QuitReason::Shutdown:
        return 2;
    }
    return 0;
}

void QuitRouter::requestQuit(const QuitRequest& request)
{
    if (m_finished)
        return;
    // Equal urgency is dropped too: a Signal (1) during a Signal is ignored, while a Logout (2)
    // goes on and replaces it.
    if (m_pending && urgency(request.reason) <= urgency(m_pending->reason)) {
        logMessage(QStringLiteral("Quit already in progress, ignoring ") + request.description());
        return;
    }
    // Set before the handler runs, since a handler that spins a nested event loop can bring
    // another request in here, which must be weighed against this one.
    m_pending = request;
    if (request.reason != QuitReason::Command)
        logMessage(QStringLiteral("Quitting on ") + request.description());
    if (!m_handler) {
        finishQuit(0);
        return;
    }
    // A copy: the handler may replace itself.
    const Handler handler = m_handler;
    handler(request);
}

void QuitRouter::cancelQuit()
{
    // m_finished stays as it is, so a cancel after finishQuit() does not let new requests in.
    m_pending.reset();
}

void QuitRouter::finishQuit(int exitCode)
{
    m_finished = true;
    m_exitCode = exitCode;
    // Does nothing when no event loop is running; m_exitCode still holds the status then.
    QCoreApplication::exit(exitCode);
}

bool QuitRouter::installTerminationSignals()
{
    if (m_signals && m_signals->isInstalled())
        return true;
    m_signals = std::make_unique<TerminationSignals>([this](int signalNumber) {
        requestQuit(QuitRequest { QuitReason::Signal, signalNumber });
    });
    if (!m_signals->isInstalled()) {
        logMessage(
            QStringLiteral("Cannot catch the termination signals: ") + m_signals->errorMessage());
        // Dropping the failed object lets a later call try again.
        m_signals.reset();
        return false;
    }
    return true;
}

void QuitRouter::removeTerminationSignals()
{
    m_signals.reset();
}

Observation QuitRouter::quitOnNotification(
    NotificationCenter& center, const QString& name, QuitReason reason)
{
    // The callback holds a bare this, so the router must outlive the observation.
    return center.addObserver(
        name, nullptr, [this, reason](const Notification&) { requestQuit(reason); });
}

void QuitRouter::reset()
{
    m_pending.reset();
    m_finished = false;
    m_exitCode.reset();
}
