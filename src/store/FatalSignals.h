#pragma once

#include <atomic>
#include <csignal>
#include <vector>

// The last chance to save when the process is about to die from SIGABRT, SIGILL, SIGSEGV,
// SIGFPE, SIGBUS or SIGPIPE.
//
// The handler must never hang and never recurse, and it cannot make a store call safe while
// the store is inside one. So it ends the process with _exit(1) at once when it is entered a
// second time, when the owner is not ready yet (setReady), when it runs on a thread other than
// the main one (the store belongs to the main thread), or when the store is inside a call
// (a StoreCallScope is open, or the `storeBusy` check says so). Otherwise it arms an alarm of
// alarmSeconds that also ends the process with status 1, makes the one save attempt and
// ends with _exit(1).
//
// One installation at a time per process; uninstall() puts the previous dispositions back.
namespace FatalSignals {

using SaveFunction = void (*)();
using BusyFunction = bool (*)();

inline constexpr int exitStatus = 1;
inline constexpr unsigned alarmSeconds = 2;

// In the order they are installed.
std::vector<int> signalNumbers();

// Installs the handler for every signal of signalNumbers() with sigaction (on an alternate
// stack, so that a stack overflow is caught too). Replaces an earlier installation's
// functions. Not ready until setReady(true).
//
// SIGXFSZ (a file grown past `ulimit -f`) is ignored meanwhile: the write that went too far
// then fails with EFBIG, and the save it belongs to fails and keeps its changes, instead of
// the process dying with them.
void install(SaveFunction save, BusyFunction storeBusy);
void uninstall();
bool isInstalled();
void setReady(bool ready);
bool isReady();

// Marks the main thread as inside a store call while it lives; nests.
class StoreCallScope {
public:
    StoreCallScope();
    ~StoreCallScope();
    StoreCallScope(const StoreCallScope&) = delete;
    StoreCallScope& operator=(const StoreCallScope&) = delete;
};
bool isInsideStoreCall();

} // namespace FatalSignals
