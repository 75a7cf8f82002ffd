#pragma once

class PersistentContainer;

// How the session and the manager reach the application's store container. The application
// registers its container here at start-up, next to registering its delegate.
namespace LifecycleStore {

// The application's container. Fatal "Invalid app delegate" without a registered application
// delegate, fatal "store is not open" without a registered container.
PersistentContainer& container();
// The registered container with a loaded store, or null; never a fatal stop (for launch steps
// that may run without a store, and for the fatal-signal handler).
PersistentContainer* existingContainer();
// Not owned; nullptr unregisters.
void setContainer(PersistentContainer* container);

} // namespace LifecycleStore
