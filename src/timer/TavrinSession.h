#pragma once

#include "timer/Mode.h"
#include "timer/RestFrequency.h"
#include "timer/Sound.h"

#include <memory>
#include <optional>

class TavrinRun;

// The parameters of the work/break cycle and the run being recorded. One shared, mutable
// instance lives in the manager's TavrinSet.
class TavrinSession {
public:
    using Mode = ::Mode;
    using RestFrequency = ::RestFrequency;
    using Sound = ::Sound;

    TavrinSession() = default;

    Mode mode = Mode::Work;
    // Given to the audio player, 0.0 to 1.0.
    float volume = 1.0f;
    double workDuration = 3000;
    std::optional<Sound> endWorkSound = Sound::Temple;
    double breakDuration = 600;
    std::optional<Sound> endBreakSound = Sound::Coin;
    RestFrequency restFrequency = RestFrequency::Six;
    std::optional<Sound> startRestSound = Sound::Clapping;
    // The run being recorded; never stored.
    std::shared_ptr<TavrinRun> currentRun;

    // The session length of the current mode.
    double duration() const { return mode == Mode::Break ? breakDuration : workDuration; }
};
