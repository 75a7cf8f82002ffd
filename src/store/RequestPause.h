#pragma once

// Pauses the running session at the engine's next tick (within about a second): the engine
// goes paused and the run on its task closes (sessionModified(paused)). Nothing while no run
// is being recorded. For the buttons, the progress ring and the session menu.
void requestPause();
