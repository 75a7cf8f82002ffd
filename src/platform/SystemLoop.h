#pragma once

#include "platform/RunLoop.h"

// The production loop: system clocks, QTimer and queued invocations on the main thread.
class SystemLoop : public RunLoop {
public:
    Date now() const override;
    double monotonic() const override;
    double bootTime() const override;
    void post(std::function<void()> work) override;
    void after(double seconds, std::function<void()> work) override;
    std::shared_ptr<Timer> repeating(
        double interval, double tolerance, std::function<void()> work) override;
};
