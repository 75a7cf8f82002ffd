#pragma once

#include "timer/Mode.h"
#include "timer/TavrinWork.h"

#include <Qt>

// How the main window drives a work or break button: it sets the button's mode, mirrors the
// engine's state into it, keeps its duration at the session length of its kind, and on every
// tick shows the time left and the share of the ring that remains.
class TavrinButtonProtocol {
public:
    virtual ~TavrinButtonProtocol() = default;

    virtual Mode mode() const = 0;
    virtual void setMode(Mode mode) = 0;
    virtual double duration() const = 0;
    virtual void setDuration(double seconds) = 0;
    virtual Qt::CheckState state() const = 0;
    virtual void setState(Qt::CheckState state) = 0;
    virtual TavrinWork::State tavrinWorkState() const = 0;
    virtual void setTavrinWorkState(TavrinWork::State state) = 0;
    virtual bool pulse() const = 0;
    virtual void setPulse(bool pulse) = 0;

    virtual void stopPulse() = 0;
    virtual void updateRunningTimeSliceEditor() = 0;
    virtual void showRemainingTime(double seconds) = 0;
    virtual void flash() = 0;
    virtual void setRemainingPercentage(double percentage) = 0;
    virtual void startOrResume() = 0;
};
