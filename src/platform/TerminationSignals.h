#pragma once

#include <QObject>
#include <QString>

#include <csignal>
#include <functional>
#include <vector>

class QSocketNotifier;

// Catches SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, a closed terminal, the end of the
// session) through a self-pipe: the handler only writes the signal's number to a socket,
// which is async-signal-safe, and `handler` runs later on the main loop, never inside the
// signal handler. Several signals in a row arrive one by one, in order.
//
// One object at a time may be installed in the process; destroying it puts back the
// dispositions that were there before.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    static std::vector<int> signalNumbers() { return { SIGTERM, SIGINT, SIGHUP }; }
    // "SIGTERM", "SIGINT", "SIGHUP", else "signal <n>".
    static QString signalName(int signalNumber);

    explicit TerminationSignals(
        std::function<void(int signalNumber)> handler, QObject* parent = nullptr);
    ~TerminationSignals() override;

    bool isInstalled() const { return m_installed; }
    // Why installing failed (no socket pair, another object installed); empty when installed.
    QString errorMessage() const { return m_error; }

private:
    void drain();

    std::function<void(int)> m_handler;
    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
    QString m_error;
    std::vector<std::pair<int, struct sigaction>> m_previous;
};
