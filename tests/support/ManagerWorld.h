#pragma once

// What a manager under test stands on: the virtual loop from a fixed moment, settings of its
// own, a temporary store folder, the application's stand-in, fakes of the desktop services and
// the timer's settings. A fixture derives from it and makes `manager` in its constructor.
#include "DesktopNotifierFake.h"
#include "FakeAppDelegate.h"
#include "ScopedServices.h"
#include "SoundPlayerFake.h"
#include "SystemEventsFake.h"
#include "TestSupport.h"

#include "store/TavrinManager.h"
#include "timer/TavrinSet.h"

#include <QTemporaryDir>

#include <memory>

struct ManagerWorld {
    ScopedVirtualLoop clock { 1'700'000'000.0 };
    ScopedDefaults defaults;
    QTemporaryDir dir;
    FakeAppDelegate app;
    SoundPlayerFake sound;
    DesktopNotifierFake notifier;
    SystemEventsFake events;
    ScopedServices services { &sound, &notifier, &events };
    std::shared_ptr<TavrinSet> set = std::make_shared<TavrinSet>();
    std::shared_ptr<TavrinManager> manager;
};
