/*
 * A plain pointer holds the current session control, so each setShared() call replaces the
 * previous one.
 */
#include "timer/widgets/SessionControl.h"

#include "platform/Log.h"

namespace {
SessionControl* registered = nullptr;
}

SessionControl& SessionControl::shared()
{
    if (!registered)
        fatal("session control missing");
    return *registered;
}

void SessionControl::setShared(SessionControl* control)
{
    registered = control;
}
