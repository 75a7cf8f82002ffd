/*
 * Forwards to the shared manager, so callers need not include its header.
 */
#include "store/RequestPause.h"

#include "store/TavrinManager.h"

void requestPause()
{
    TavrinManager::shared().requestPause();
}
