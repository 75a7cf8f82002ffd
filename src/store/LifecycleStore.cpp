/*
 * Keeps one borrowed container pointer in an atomic global. Both getters load it once into a
 * local, so the check and the returned pointer agree even if setContainer() runs in between.
 */
#include "store/LifecycleStore.h"

#include "platform/Log.h"
#include "platform/PersistentContainer.h"
#include "store/AppDelegate.h"

#include <atomic>

namespace {
// Atomic because the fatal-signal handler reads it.
std::atomic<PersistentContainer*> g_container { nullptr };
} // namespace

namespace LifecycleStore {

PersistentContainer& container()
{
    // Called only for its check: a missing delegate is reported before a missing container.
    AppDelegate::shared();
    PersistentContainer* c = g_container.load();
    if (!c || !c->isLoaded())
        fatal(QStringLiteral("store is not open"));
    return *c;
}

PersistentContainer* existingContainer()
{
    PersistentContainer* c = g_container.load();
    return c && c->isLoaded() ? c : nullptr;
}

void setContainer(PersistentContainer* container)
{
    g_container.store(container);
}

} // namespace LifecycleStore
