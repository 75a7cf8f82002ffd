#pragma once

#include "timer/Mode.h"
#include "timer/RestFrequency.h"
#include "timer/Sound.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>

class TavrinRun;
class TavrinTask;

// The parameters of the work/break cycle and the run being recorded. One shared, mutable
// instance lives in the manager's TavrinSet.
//
// The run in currentRun is marked running, and a run that leaves it is never left running:
// changes go through setCurrentRun(). Main thread only.
//
// The settings are the timer's and sit here, below the store; the operations on the run
// work on the store's tasks and runs and so are defined with them, in
// store/TavrinSessionRuns.cpp.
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

    // The session length of the current mode.
    double duration() const { return mode == Mode::Break ? breakDuration : workDuration; }

    // The run being recorded; never stored, none at launch. Changed through setCurrentRun();
    // a direct assignment skips the ending, the marking and the saves (only for code that
    // closes the run itself).
    std::shared_ptr<TavrinRun> currentRun;
    // Ends the old run (not running, end = now, saved), then marks the new one running and
    // saves it. Setting the same run again does both to it.
    void setCurrentRun(std::shared_ptr<TavrinRun> run);

    // Makes the task's last run current again when it can simply go on (it ended at most
    // duration() / 20 ago, or it is the current run itself; with this session it stays under
    // maxRunDuration; same kind; same description as the task), otherwise a new run of the
    // current mode with the task's description, starting and ending now, in the application's
    // view context. Fatal "Invalid app delegate" without the application.
    void startRun(const std::shared_ptr<TavrinTask>& task);
    // Closes the current run at now and clears currentRun. A run shorter than
    // Settings::minimumRunTime() is deleted, unless `complete` (the countdown reached zero)
    // and the session length is exactly that minimum: then it starts minimumRunTime before
    // now. Returns the task the run was on (taken before a deletion forgets it); null
    // without a current run, in which case nothing changes.
    std::shared_ptr<TavrinTask> stopRun(bool complete);

    // Saves the context holding `run` when it has changes. A failure logs
    // "Error saving run: <why>" and keeps every pending change for the next save. Nothing
    // for a run without a context.
    static void saveRunContext(const std::shared_ptr<TavrinRun>& run);

    // A run that a process which died left running, closed at launch. It is never resumed:
    // its end is the last save before the death, so going on with it would count the time
    // the program was not running as work.
    void markInterrupted(const TavrinRun& run);
    bool wasInterrupted(const TavrinRun& run) const;

private:
    // Row ids, which stay with a run for good (the objects may be loaded anew).
    std::unordered_set<int64_t> m_interruptedRuns;
};
