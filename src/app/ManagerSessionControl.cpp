/*
 * Forwards session requests one to one to the shared TavrinManager and keeps no state of its own;
 * they arrive here once install() has registered the object.
 */
#include "app/ManagerSessionControl.h"

#include "store/TavrinManager.h"

void ManagerSessionControl::install()
{
    // A function-local static lasts until the program exits, so the registered pointer stays
    // valid, and a second call registers the same object again.
    static ManagerSessionControl control;
    SessionControl::setShared(&control);
}

void ManagerSessionControl::startWork(std::shared_ptr<TavrinTask> task)
{
    TavrinManager::shared().startWork(std::move(task));
}

void ManagerSessionControl::startBreak(std::shared_ptr<TavrinTask> task)
{
    TavrinManager::shared().startBreak(std::move(task));
}

void ManagerSessionControl::resumeSession(std::shared_ptr<TavrinTask> task)
{
    TavrinManager::shared().resumeSession(std::move(task));
}

void ManagerSessionControl::requestPause()
{
    TavrinManager::shared().requestPause();
}

void ManagerSessionControl::applyDuration(double seconds, Mode mode)
{
    TavrinManager::shared().applyDuration(seconds, mode);
}

void ManagerSessionControl::playSound(Sound sound)
{
    TavrinManager::shared().playSound(sound);
}
