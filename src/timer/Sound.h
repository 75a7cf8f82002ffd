#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The session sounds, in menu order. The raw value is the menu title and the resource name.
enum class Sound {
    Arpeggios,
    Boing,
    Cartoon,
    Clapping,
    Click,
    Coin,
    Data,
    Door,
    Droplet,
    Drum,
    Elastic,
    Honk,
    Indigo,
    Klank,
    Movement,
    Rooster,
    Rumble,
    Sosumi,
    Spring,
    Temple,
    UhOh,
    Whistle,
};

inline constexpr int soundCount = 22;

// Every sound in declaration order.
const std::array<Sound, soundCount>& allSounds();
QString rawValue(Sound sound);
// Matches the raw values only ("Uh oh" makes UhOh, "UhOh" makes nothing).
std::optional<Sound> soundFromRawValue(QStringView raw);
