/*
 * Turns Unix signals into ordinary calls on the Qt event loop. The constructor makes a socket
 * pair, stores its write end in a global and installs the C handler. That handler sends one byte
 * per signal, and the notifier on the read end then wakes drain(), which passes the numbers on.
 * The global descriptor is the only link between handler and object, and also marks that an object
 * is installed.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace {
std::atomic<int> g_writeFd { -1 };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free fd");

extern "C" void onTerminationSignal(int signalNumber)
{
    // The signal may land between a failed call and its errno check, and write() can change errno,
    // so the interrupted code gets its value back.
    const int savedErrno = errno;
    const int fd = g_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // Non-blocking: with the socket full the signal is dropped, and one already waiting
        // there ends the program anyway.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

QString TerminationSignals::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signalNumber);
    }
}

TerminationSignals::TerminationSignals(std::function<void(int)> handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
    // A refused object keeps m_installed false and both descriptors at -1, so its destructor
    // leaves the installed one alone.
    if (g_writeFd.load() >= 0) {
        m_error = QStringLiteral("Termination signals are already installed");
        return;
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        m_error = QStringLiteral("Cannot make the signal socket: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    // Stored before sigaction(), since the handler drops a signal that finds -1 here.
    g_writeFd.store(m_writeFd);

    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Restarted system calls keep the rest of the program unaware of the interruption.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers()) {
        struct sigaction previous { };
        if (::sigaction(signalNumber, &action, &previous) == 0)
            m_previous.emplace_back(signalNumber, previous);
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    // The old dispositions return first, then the global is cleared and the sockets are closed. In
    // another order a late signal could write to a closed or reused descriptor.
    for (const auto& [signalNumber, previous] : m_previous)
        ::sigaction(signalNumber, &previous, nullptr);
    if (m_installed)
        g_writeFd.store(-1);
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

void TerminationSignals::drain()
{
    unsigned char bytes[64];
    std::vector<int> received;
    for (;;) {
        const ssize_t n = ::read(m_readFd, bytes, sizeof bytes);
        if (n > 0) {
            received.insert(received.end(), bytes, bytes + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: nothing more for now
    }
    // The handler may destroy this object (the program is quitting).
    const auto handler = m_handler;
    // From here on only locals are used. With SIGTERM (15) and then SIGINT (2) waiting, received
    // is {15, 2} and the handler runs twice.
    for (int signalNumber : received) {
        if (handler)
            handler(signalNumber);
    }
}
