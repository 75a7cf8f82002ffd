/*
 * Brings the Quit command, the session manager's commit request and the end of the event loop
 * together in requestQuit() of one router, with a reason that tells a command from a logout. The
 * router is not owned and must outlive this object, which calls it through a plain pointer.
 */
#include "desktop/DesktopQuitSources.h"

#include "platform/QuitRouter.h"

#include <QGuiApplication>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

DesktopQuitSources::DesktopQuitSources(QuitRouter& router, QObject* parent)
    : QObject(parent)
    , m_router(&router)
{
}

void DesktopQuitSources::watchApplication(QGuiApplication* application)
{
    if (!application)
        return;
#if QT_CONFIG(sessionmanager)
    // The router is the connection's context, so the connection ends with the router, not with
    // this object.
    connect(application, &QGuiApplication::commitDataRequest, m_router,
        [router = m_router](QSessionManager&) { router->requestQuit(QuitReason::Logout); });
#endif
    connect(application, &QCoreApplication::aboutToQuit, m_router, [router = m_router] {
        // The loop has ended already: whatever the handler does must happen now.
        if (!router->isFinished())
            router->requestQuit(QuitReason::Logout);
    });
}

bool DesktopQuitSources::handlesCommand(const QString& command) const
{
    return command == QLatin1String("terminate:");
}

void DesktopQuitSources::performCommand(const QString&, QObject*)
{
    m_router->requestQuit(QuitReason::Command);
}
