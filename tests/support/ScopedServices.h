#pragma once

#include "platform/DesktopNotifier.h"
#include "platform/SoundPlayer.h"
#include "platform/SystemEvents.h"

// Installs a sound player, a notifier and system events for the life of the object.
struct ScopedServices {
    ScopedServices(SoundPlayer* sound, DesktopNotifier* notifier, SystemEvents* events)
    {
        SoundPlayer::setShared(sound);
        DesktopNotifier::setShared(notifier);
        SystemEvents::setShared(events);
    }
    ~ScopedServices()
    {
        SoundPlayer::setShared(nullptr);
        DesktopNotifier::setShared(nullptr);
        SystemEvents::setShared(nullptr);
    }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;
};
