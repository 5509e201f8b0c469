// The failed-assertion alert as the runtime shows it: a modal GTK message
// dialog run on the spot, so it works before the main loop runs and while
// other windows are modal. The core library reaches it through its hook
// (Universal/RuntimeHooks.h).
#pragma once

#include "Universal/RuntimeHooks.h"

// Shows `text` with OK and Cancel and waits; NotShown when there is no
// display to show it on.
AlertAnswer ShowFailedAssertionDialog(const char* text);
