#include "platform/SoundPlayer.h"

#include "desktop/SoundPlayerQt.h"

namespace {
SoundPlayer* g_installed = nullptr;
}

SoundPlayer& SoundPlayer::shared()
{
    if (g_installed)
        return *g_installed;
    static SoundPlayer* builtIn = new SoundPlayerQt(); // lives as long as the process
    return *builtIn;
}

void SoundPlayer::setShared(SoundPlayer* player)
{
    g_installed = player;
}
