#pragma once

#include <QString>

// What became of a request to play a sound.
enum class SoundLoad {
    Ok, // playing (or, without an audio device, silently nothing)
    Missing, // no asset of that name: a broken build; the caller stops
    Unplayable, // the asset is not a sound we can play: nothing plays, the previous one goes on
};

// Plays the timer's named sounds. One sound at a time: a new one replaces (and so ends) the
// one before, except when it cannot be played. Playback runs by itself; nobody waits for it.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // `name` is the sound's name (its asset is "<name>.wav"), `volume` 0.0 to 1.0 (clamped).
    virtual SoundLoad play(const QString& name, float volume) = 0;

    // The one in use: the desktop's player over the built-in sounds (registered at start-up,
    // see registerDesktopServices()) unless a test installed another.
    static SoundPlayer& shared();
    // Installs `player` (not owned); nullptr goes back to the registered one.
    static void setShared(SoundPlayer* player);
    // The maker of the registered player, called on first use.
    static void registerMaker(SoundPlayer* (*make)());
};
