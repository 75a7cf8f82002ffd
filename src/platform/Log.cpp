#include "platform/Log.h"

#include <cstdio>
#include <cstdlib>

void logMessage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void fatal(const QString& message)
{
    const QByteArray bytes = message.toUtf8();
    std::fprintf(stderr, "Fatal error: %s\n", bytes.constData());
    std::fflush(stderr);
    std::abort();
}
