/*
 * Maps sounds to their texts and back through one table, using the enumerator's value as the
 * index.
 */
#include "timer/Sound.h"

namespace {
// Order and length must match the Sound enumeration and soundCount, since both lookups cast
// between index and enumerator.
constexpr std::array<const char16_t*, soundCount> rawValues = {
    u"Arpeggios",
    u"Boing",
    u"Cartoon",
    u"Clapping",
    u"Click",
    u"Coin",
    u"Data",
    u"Door",
    u"Droplet",
    u"Drum",
    u"Elastic",
    u"Honk",
    u"Indigo",
    u"Klank",
    u"Movement",
    u"Rooster",
    u"Rumble",
    u"Sosumi",
    u"Spring",
    u"Temple",
    u"Uh oh",
    u"Whistle",
};
} // namespace

const std::array<Sound, soundCount>& allSounds()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const std::array<Sound, soundCount> sounds = [] {
        std::array<Sound, soundCount> all {};
        for (int i = 0; i < soundCount; ++i)
            all[i] = static_cast<Sound>(i);
        return all;
    }();
    return sounds;
}

QString rawValue(Sound sound)
{
    return QString::fromUtf16(rawValues[static_cast<int>(sound)]);
}

std::optional<Sound> soundFromRawValue(QStringView raw)
{
    // The comparison is exact, including case: "boing" finds nothing.
    for (int i = 0; i < soundCount; ++i) {
        if (raw == QStringView(rawValues[i]))
            return static_cast<Sound>(i);
    }
    return std::nullopt;
}
