#pragma once

#include <QString>

#include <functional>

// The program's fixed log texts go to stderr exactly as they stand, one line each (and so to
// the journal, which collects stderr of desktop programs).
void logMessage(const QString& text);
inline void logMessage(const char* text)
{
    logMessage(QString::fromUtf8(text));
}

// A broken programming contract: prints "Fatal error: <message>" to stderr and aborts.
[[noreturn]] void fatal(const QString& message);
[[noreturn]] inline void fatal(const char* message)
{
    fatal(QString::fromUtf8(message));
}

// Receives every logged text as well as stderr (tests read the log through it); nullptr
// removes it. Returns the sink it replaces.
using LogSink = std::function<void(const QString&)>;
LogSink setLogSink(LogSink sink);
