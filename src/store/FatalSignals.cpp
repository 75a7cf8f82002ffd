/*
 * Turns a fatal signal into at most one time-limited save attempt, then ends the process.
 * install() stores the callbacks and the calling thread's id in atomics before it points the
 * signals at the handler, which decides from those atomics and the busy callback whether to save.
 * setReady() and StoreCallScope update the same shared state during normal running. uninstall()
 * puts back what install() recorded.
 */
#include "store/FatalSignals.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>

namespace {

constexpr std::array<int, 6> kSignals { SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE };
// SQLite and the save path need far more than SIGSTKSZ.
constexpr std::size_t kAltStackSize = 1024 * 1024;

// The handler can interrupt its own thread in the middle of an access to one of these, where an
// atomic built on a lock could deadlock; such a platform fails to build instead.
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<FatalSignals::SaveFunction>::is_always_lock_free);

std::atomic<FatalSignals::SaveFunction> g_save { nullptr };
std::atomic<FatalSignals::BusyFunction> g_storeBusy { nullptr };
std::atomic<bool> g_ready { false };
// Set by the first entry and never cleared, because every path through the handler ends the
// process.
std::atomic<bool> g_entered { false };
// A count rather than a flag, so that scopes can nest: two open scopes give 2, and closing the
// inner one leaves 1, still inside a call.
std::atomic<int> g_storeCalls { 0 };
std::atomic<pid_t> g_mainThread { 0 };

bool g_installed = false;
struct sigaction g_previous[kSignals.size()];
struct sigaction g_previousFileSize { };
void* g_altStack = nullptr;
stack_t g_previousAltStack {};

extern "C" void onAlarm(int)
{
    _exit(FatalSignals::exitStatus);
}

extern "C" void onFatalSignal(int)
{
    // A fault raised by busy() or save() comes back here, finds the flag set and exits.
    if (g_entered.exchange(true))
        _exit(FatalSignals::exitStatus);
    if (!g_ready.load() || g_storeCalls.load() > 0 || gettid() != g_mainThread.load())
        _exit(FatalSignals::exitStatus);

    // Whatever the save runs into (a lock held by the code that faulted, a loop), the alarm
    // ends the process.
    struct sigaction alarmAction { };
    alarmAction.sa_handler = onAlarm;
    sigemptyset(&alarmAction.sa_mask);
    alarmAction.sa_flags = SA_NODEFER;
    sigaction(SIGALRM, &alarmAction, nullptr);
    // The thread may have SIGALRM blocked; the alarm would then stay pending and could not end a
    // save that hangs.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    // Armed before busy() is called, so the time limit covers both callbacks.
    alarm(FatalSignals::alarmSeconds);

    const FatalSignals::BusyFunction busy = g_storeBusy.load();
    if (busy && busy())
        _exit(FatalSignals::exitStatus);
    if (const FatalSignals::SaveFunction save = g_save.load())
        save();
    // _exit skips atexit handlers and static destructors, which could touch state the fault left
    // broken.
    _exit(FatalSignals::exitStatus);
}

} // namespace

namespace FatalSignals {

std::vector<int> signalNumbers()
{
    return { kSignals.begin(), kSignals.end() };
}

void install(SaveFunction save, BusyFunction storeBusy)
{
    g_save.store(save);
    g_storeBusy.store(storeBusy);
    g_mainThread.store(gettid());
    // A repeated call stops after refreshing the callbacks and thread id. Going on would record
    // this handler as the previous disposition, and uninstall() could no longer restore the real
    // one.
    if (g_installed)
        return;

    g_altStack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    // Stays 0 when the stack cannot be mapped or registered; the handlers are then installed on
    // the normal stack.
    int stackFlag = 0;
    if (g_altStack != MAP_FAILED) {
        stack_t stack {};
        stack.ss_sp = g_altStack;
        stack.ss_size = kAltStackSize;
        if (sigaltstack(&stack, &g_previousAltStack) == 0)
            stackFlag = SA_ONSTACK;
    } else {
        g_altStack = nullptr;
    }

    struct sigaction action { };
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_NODEFER a fault inside the handler would meet a blocked signal, and the
    // kernel would kill the process outright instead of letting the handler end it.
    action.sa_flags = SA_NODEFER | stackFlag;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &g_previous[i]);
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &g_previousFileSize);
    g_installed = true;
}

void uninstall()
{
    if (!g_installed)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &g_previous[i], nullptr);
    sigaction(SIGXFSZ, &g_previousFileSize, nullptr);
    // Unmapped only after the old dispositions and the old alternate stack are back, so that no
    // signal is delivered onto freed memory.
    if (g_altStack) {
        sigaltstack(&g_previousAltStack, nullptr);
        munmap(g_altStack, kAltStackSize);
        g_altStack = nullptr;
    }
    g_installed = false;
    g_ready.store(false);
    g_save.store(nullptr);
    g_storeBusy.store(nullptr);
}

bool isInstalled()
{
    return g_installed;
}

void setReady(bool ready)
{
    g_ready.store(ready);
}

bool isReady()
{
    return g_ready.load();
}

StoreCallScope::StoreCallScope()
{
    g_storeCalls.fetch_add(1);
}

StoreCallScope::~StoreCallScope()
{
    g_storeCalls.fetch_sub(1);
}

bool isInsideStoreCall()
{
    return g_storeCalls.load() > 0;
}

} // namespace FatalSignals
