#pragma once

#include "timer/widgets/SessionControl.h"

// The session control the circles and panels ask for, answered by the shared TavrinManager.
// install() registers the one instance for the life of the process.
class ManagerSessionControl : public SessionControl {
public:
    static void install();

    void startWork(std::shared_ptr<TavrinTask> task) override;
    void startBreak(std::shared_ptr<TavrinTask> task) override;
    void resumeSession(std::shared_ptr<TavrinTask> task) override;
    void requestPause() override;
    void applyDuration(double seconds, Mode mode) override;
    void playSound(Sound sound) override;
};
