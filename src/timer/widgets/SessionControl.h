#pragma once

#include "timer/Mode.h"
#include "timer/Sound.h"

#include <memory>

class TavrinTask;

// What the buttons and panels ask of the timer's session control. The manager's session
// control implements it and registers itself; asking before that is the fatal stop
// "session control missing".
class SessionControl {
public:
    virtual ~SessionControl() = default;

    virtual void startWork(std::shared_ptr<TavrinTask> task) = 0;
    virtual void startBreak(std::shared_ptr<TavrinTask> task) = 0;
    virtual void resumeSession(std::shared_ptr<TavrinTask> task) = 0;
    // Pauses the recorded session at the engine's next tick; nothing without one.
    virtual void requestPause() = 0;
    virtual void applyDuration(double seconds, Mode mode) = 0;
    virtual void playSound(Sound sound) = 0;

    static SessionControl& shared();
    // Not owned; nullptr unregisters.
    static void setShared(SessionControl* control);
};
