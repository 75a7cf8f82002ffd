#include "store/AppDelegate.h"

#include "platform/Log.h"

namespace {
AppDelegate* g_shared = nullptr;
} // namespace

AppDelegate::~AppDelegate()
{
    if (g_shared == this)
        g_shared = nullptr;
}

AppDelegate& AppDelegate::shared()
{
    if (!g_shared)
        fatal(QStringLiteral("Invalid app delegate"));
    return *g_shared;
}

bool AppDelegate::isRegistered()
{
    return g_shared != nullptr;
}

void AppDelegate::setShared(AppDelegate* delegate)
{
    g_shared = delegate;
}
