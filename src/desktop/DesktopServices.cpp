/*
 * Gives each service interface a maker function and constructs nothing itself; the notifier's
 * default session bus is therefore looked up only when its maker runs.
 */
#include "desktop/DesktopServices.h"

#include "desktop/DesktopNotifierDBus.h"
#include "desktop/SoundPlayerQt.h"
#include "desktop/SystemEventsLinux.h"

void registerDesktopServices()
{
    SoundPlayer::registerMaker([]() -> SoundPlayer* { return new SoundPlayerQt(); });
    DesktopNotifier::registerMaker([]() -> DesktopNotifier* { return new DesktopNotifierDBus(); });
    SystemEvents::registerMaker([]() -> SystemEvents* { return new SystemEventsLinux(); });
}
