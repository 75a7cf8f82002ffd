#pragma once

#include <QString>

// The program's fixed log texts go to stderr exactly as they stand (and to the journal, which
// collects stderr of desktop programs).
void logMessage(const QString& text);

// A broken programming contract: prints the message and aborts.
[[noreturn]] void fatal(const QString& message);
