// The session control's reactions to sleep, wake and time-zone changes. The observers that
// call them are installed when the manager launches; until the session control fills these
// in, the events change nothing.
#include "store/TavrinManager.h"

void TavrinManager::systemWillSleep(const Notification&) { }

void TavrinManager::systemDidWake(const Notification&) { }

void TavrinManager::systemTimeZoneDidChange(const Notification&) { }
