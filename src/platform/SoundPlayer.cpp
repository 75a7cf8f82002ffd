/*
 * Routes the static accessors to one SharedService built on first use; a maker registered after
 * the player was made has no effect.
 */
#include "platform/SoundPlayer.h"

#include "platform/SharedService.h"

namespace {
SharedService<SoundPlayer>& service()
{
    static SharedService<SoundPlayer> instance("sound player");
    return instance;
}
} // namespace

SoundPlayer& SoundPlayer::shared()
{
    return service().get();
}

void SoundPlayer::setShared(SoundPlayer* player)
{
    service().install(player);
}

void SoundPlayer::registerMaker(SoundPlayer* (*make)())
{
    service().setMaker(make);
}
