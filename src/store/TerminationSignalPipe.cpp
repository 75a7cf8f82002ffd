/*
 * Turns termination signals into ordinary calls of a function on the Qt event loop. The
 * constructor creates a socket pair, publishes its write end in a process-wide atomic and then
 * installs the signal handler. The signal handler writes one byte per signal, which wakes the
 * notifier on the read end, and drain() passes the numbers on. The destructor undoes these steps,
 * restoring the old handlers before the descriptors are closed.
 */
#include "store/TerminationSignalPipe.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
std::atomic<int> g_writeFd { -1 };
// A signal handler may only touch lock-free atomics: a lock could be held by the very thread it
// interrupted.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onTerminationSignal(int signalNumber)
{
    // The interrupted code may be about to read errno, which write() can change.
    const int savedErrno = errno;
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // With the socket full the signal is dropped: one already waiting ends the program.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

TerminationSignalPipe::TerminationSignalPipe(std::function<void(int)> handler)
    : m_handler(std::move(handler))
{
    // A descriptor already published means another instance is active; this one stays uninstalled.
    if (!QCoreApplication::instance() || g_writeFd.load() >= 0)
        return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    QObject::connect(
        m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { drain(); });
    // Published before sigaction(), so that the first signal already finds a descriptor to write
    // to.
    g_writeFd.store(m_writeFd);

    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers()) {
        struct sigaction previous { };
        if (::sigaction(signalNumber, &action, &previous) == 0)
            m_previous.emplace_back(signalNumber, previous);
    }
    m_installed = true;
}

TerminationSignalPipe::~TerminationSignalPipe()
{
    for (const auto& [signalNumber, previous] : m_previous)
        ::sigaction(signalNumber, &previous, nullptr);
    if (m_installed)
        g_writeFd.store(-1);
    m_notifier.reset();
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

void TerminationSignalPipe::drain()
{
    unsigned char bytes[16];
    std::vector<int> received;
    for (;;) {
        const ssize_t n = ::read(m_readFd, bytes, sizeof bytes);
        if (n > 0) {
            received.insert(received.end(), bytes, bytes + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // An empty non-blocking socket ends the loop here with EAGAIN.
        break;
    }
    // The handler may end the program, and with it this object.
    const auto handler = m_handler;
    for (int signalNumber : received) {
        if (handler)
            handler(signalNumber);
    }
}
