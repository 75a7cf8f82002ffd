/*
 * Logs each sleep inhibitor request and keeps the latest as state.
 */
#include "SystemEventsFake.h"

void SystemEventsFake::acquireSleepInhibitor()
{
    m_holds = true;
    m_lockRequests.push_back(true);
}

void SystemEventsFake::releaseSleepInhibitor()
{
    m_holds = false;
    m_lockRequests.push_back(false);
}
