/*
 * Passes lookup, replacement and maker registration on to one SharedService, a function-local
 * static that exists from the first call on, whichever of the three comes first.
 */
#include "platform/DesktopNotifier.h"

#include "platform/SharedService.h"

namespace {
SharedService<DesktopNotifier>& service()
{
    static SharedService<DesktopNotifier> instance("desktop notifier");
    return instance;
}
} // namespace

DesktopNotifier& DesktopNotifier::shared()
{
    return service().get();
}

void DesktopNotifier::setShared(DesktopNotifier* notifier)
{
    service().install(notifier);
}

void DesktopNotifier::registerMaker(DesktopNotifier* (*make)())
{
    service().setMaker(make);
}
