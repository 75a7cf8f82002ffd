#pragma once

#include "VirtualLoop.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"

#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

// Installs a VirtualLoop as the main loop for the life of the fixture object.
class ScopedVirtualLoop {
public:
    explicit ScopedVirtualLoop(Date start = 1'700'000'000.0)
        : loop(start)
    {
        RunLoop::setMain(&loop);
    }
    ~ScopedVirtualLoop() { RunLoop::setMain(nullptr); }
    VirtualLoop loop;
};

// Sets TZ for the life of the object and tells the C library.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old, m_had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had = false;
};

// A fresh standard UserDefaults in its own temporary folder.
class ScopedDefaults {
public:
    ScopedDefaults() { UserDefaults::resetStandard(dir.path()); }
    ~ScopedDefaults() { UserDefaults::resetStandard(); }
    QTemporaryDir dir;
};

// Collects what is logged through logMessage() while it lives (stderr still gets it too).
class ScopedLogCapture {
public:
    ScopedLogCapture()
    {
        m_previous = setLogSink([this](const QString& text) {
            m_messages.append(text);
            if (m_previous)
                m_previous(text);
        });
    }
    ~ScopedLogCapture() { setLogSink(m_previous); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const QStringList& messages() const { return m_messages; }
    // True when some message contains `part`.
    bool contains(const QString& part) const
    {
        for (const QString& m : m_messages)
            if (m.contains(part))
                return true;
        return false;
    }
    void clear() { m_messages.clear(); }

private:
    LogSink m_previous;
    QStringList m_messages;
};

// Sleeps until the fraction of the current second of the monotonic clock (the clock of Qt's
// timers) lies in [from, to), so that a test can start a timer at a known phase: a coarse
// one-second timer started just after a whole second wakes on that whole second, early.
inline void waitForMonotonicFraction(double from, double to)
{
    for (;;) {
        timespec ts {};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        const double fraction = static_cast<double>(ts.tv_nsec) / 1e9;
        if (fraction >= from && fraction < to)
            return;
        const double wait = fraction < from ? from - fraction : 1.0 - fraction + from;
        timespec pause { 0, static_cast<long>(wait * 1e9) };
        nanosleep(&pause, nullptr);
    }
}
