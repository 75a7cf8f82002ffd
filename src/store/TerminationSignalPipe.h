#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP through a self-pipe: the signal handler only writes the signal's
// number to a non-blocking socket (async-signal-safe), and `handler` runs later on the Qt main
// loop, never inside the signal handler. Needs a QCoreApplication; one instance at a time.
// Destroying it puts the previous dispositions back.
class TerminationSignalPipe {
public:
    static std::vector<int> signalNumbers() { return { SIGTERM, SIGINT, SIGHUP }; }

    explicit TerminationSignalPipe(std::function<void(int signalNumber)> handler);
    ~TerminationSignalPipe();
    TerminationSignalPipe(const TerminationSignalPipe&) = delete;
    TerminationSignalPipe& operator=(const TerminationSignalPipe&) = delete;

    bool isInstalled() const { return m_installed; }

private:
    void drain();

    std::function<void(int)> m_handler;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
    std::vector<std::pair<int, struct sigaction>> m_previous;
};
