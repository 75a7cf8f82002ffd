#pragma once

// Registers the desktop's implementations of the core platform's service interfaces: the
// sound player over the built-in sounds, the notifier on the session bus and the system
// events from the system bus. Each is made on first use. The program calls this at start-up,
// before anything plays, notifies or watches the machine; calling it again changes nothing.
void registerDesktopServices();
