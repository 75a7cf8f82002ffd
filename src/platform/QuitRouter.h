#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TerminationSignals;

enum class QuitReason {
    Command, // the Quit command: the user is there and may be asked
    Signal, // SIGTERM, SIGINT or SIGHUP
    Logout, // the desktop session ends, or the event loop ended without this router
    Shutdown, // logind's PrepareForShutdown
};

struct QuitRequest {
    QuitReason reason = QuitReason::Command;
    // The signal, for QuitReason::Signal.
    int signalNumber = 0;

    // Only a quit the user asked for may show an alert ("Quit anyway?").
    bool canAskUser() const { return reason == QuitReason::Command; }
    // The saving must be done before the handler returns: the system will not wait for a
    // later turn of the loop.
    bool mustFinishNow() const
    {
        return reason == QuitReason::Logout || reason == QuitReason::Shutdown;
    }
    // For the log: "Quit command", "SIGTERM", "logout", "shutdown".
    QString description() const;
};

// The one way out of the program. The Quit command, the termination signals, the end of the
// desktop session and the machine's shutdown all become a QuitRequest handed to one handler
// (the application's should-terminate logic) on the main thread. The handler then either
// calls finishQuit() (the event loop ends with the given status) or cancelQuit() (only a
// request that could ask the user may be cancelled).
//
// While a request is being handled, a new one is passed on only when it is more urgent
// (Command < Signal < Logout and Shutdown): a SIGTERM that arrives while "Quit anyway?" is
// up takes over, a second Quit command or a repeated signal is dropped.
//
// The desktop's sources (the Quit command, the end of the desktop session) come through
// DesktopQuitSources.
class QuitRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QuitRequest&)>;

    static QuitRouter& shared();

    explicit QuitRouter(QObject* parent = nullptr);
    ~QuitRouter() override;

    // Without a handler a request ends the event loop at once with status 0.
    void setHandler(Handler handler);

    // The entry of every source. Runs the handler synchronously (on the main thread).
    void requestQuit(const QuitRequest& request);
    void requestQuit(QuitReason reason) { requestQuit(QuitRequest { reason, 0 }); }

    // The handler gave up quitting (the user chose to stay): the next request enters afresh.
    void cancelQuit();
    // The handler is done: the event loop (nested ones included) ends with `exitCode`.
    void finishQuit(int exitCode = 0);

    bool isQuitting() const { return m_pending.has_value(); }
    std::optional<QuitRequest> pendingRequest() const { return m_pending; }
    bool isFinished() const { return m_finished; }
    std::optional<int> exitCode() const { return m_exitCode; }

    // Sources. SIGTERM, SIGINT and SIGHUP through a self-pipe; false (and a log line) when
    // they could not be installed.
    bool installTerminationSignals();
    void removeTerminationSignals();
    // A notification (the system events' power-off one) that means a shutdown.
    [[nodiscard]] Observation quitOnNotification(
        NotificationCenter& center, const QString& name, QuitReason reason = QuitReason::Shutdown);

    // Forgets every request (tests).
    void reset();

private:
    static int urgency(QuitReason reason);

    Handler m_handler;
    std::optional<QuitRequest> m_pending;
    bool m_finished = false;
    std::optional<int> m_exitCode;
    std::unique_ptr<TerminationSignals> m_signals;
};
