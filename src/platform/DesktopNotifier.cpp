#include "platform/DesktopNotifier.h"

#include "desktop/DesktopNotifierDBus.h"

namespace {
DesktopNotifier* g_installed = nullptr;
}

DesktopNotifier& DesktopNotifier::shared()
{
    if (g_installed)
        return *g_installed;
    static DesktopNotifier* desktop = new DesktopNotifierDBus(); // lives as long as the process
    return *desktop;
}

void DesktopNotifier::setShared(DesktopNotifier* notifier)
{
    g_installed = notifier;
}
