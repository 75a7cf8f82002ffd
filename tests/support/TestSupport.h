#pragma once

#include "platform/RunLoop.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualLoop.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

// Installs a VirtualLoop as the main loop for the life of the fixture object.
class ScopedVirtualLoop {
public:
    explicit ScopedVirtualLoop(Date start = 1'700'000'000.0) : loop(start) { RunLoop::setMain(&loop); }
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
