#pragma once

#include "platform/SystemEvents.h"

#include <vector>

// SystemEvents for tests: the test fires the events, and the fake posts exactly the
// notifications the Linux adapter posts. It keeps a log of the sleep-lock requests.
class SystemEventsFake : public SystemEvents {
public:
    explicit SystemEventsFake(NotificationCenter& center = NotificationCenter::defaultCenter())
        : SystemEvents(center)
    {
    }

    void acquireSleepInhibitor() override;
    void releaseSleepInhibitor() override;
    bool holdsSleepInhibitor() const override { return m_holds; }
    void poll() override { ++m_pollCount; }

    void simulateWillSleep() { postWillSleep(); }
    void simulateDidWake(double slept, bool announced = true) { postDidWake(slept, announced); }
    void simulateWillPowerOff() { postWillPowerOff(); }
    void simulateTimeZoneChange(const QByteArray& previous, const QByteArray& current)
    {
        postTimeZoneDidChange(previous, current);
    }

    int pollCount() const { return m_pollCount; }
    // Every acquire (true) and release (false) in call order, repeats included.
    const std::vector<bool>& lockRequests() const { return m_lockRequests; }

private:
    bool m_holds = false;
    int m_pollCount = 0;
    std::vector<bool> m_lockRequests;
};
