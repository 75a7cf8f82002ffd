/*
 * Writes log lines and fatal messages to stderr and hands each logged text to an optional sink.
 */
#include "platform/Log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_mutex;
LogSink g_sink;
} // namespace

void logMessage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    LogSink sink;
    {
        std::lock_guard lock(g_mutex);
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
        // Copied under the lock but called after it, so that a sink can call setLogSink() without
        // deadlocking on g_mutex.
        sink = g_sink;
    }
    if (sink)
        sink(text);
}

void fatal(const QString& message)
{
    const QByteArray bytes = message.toUtf8();
    std::fprintf(stderr, "Fatal error: %s\n", bytes.constData());
    std::fflush(stderr);
    std::abort();
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(g_mutex);
    std::swap(g_sink, sink);
    return sink;
}
