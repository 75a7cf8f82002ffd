#pragma once

#include "desktop/CommandResponder.h"

#include <QObject>

class QGuiApplication;
class QuitRouter;

// The desktop's ways into the quit path of a QuitRouter. As a responder (put it among the
// action router's application responders) it answers the Quit command, "terminate:", with a
// Command request; watchApplication() turns the end of the desktop session into a Logout one.
class DesktopQuitSources : public QObject, public CommandResponder {
    Q_OBJECT
public:
    explicit DesktopQuitSources(QuitRouter& router, QObject* parent = nullptr);

    // The session's end: commitDataRequest, and aboutToQuit when the loop ends without
    // finishQuit() (someone called QCoreApplication::quit, the session manager's "die").
    void watchApplication(QGuiApplication* application);

    bool handlesCommand(const QString& command) const override;
    void performCommand(const QString& command, QObject* sender) override;

private:
    QuitRouter* m_router;
};
