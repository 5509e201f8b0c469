// The native window. The window framework is not built yet: only what the
// runtime kernel's main loop and quit protocol call is declared here.
#pragma once

#include "Common/framework/SubPane.h"
#include "Universal/QZString.h"

class Window : public SubPane {
public:
    // Called at the start of every main-loop turn: brings every window's
    // stored position up to date and shows the windows that became visible.
    static void AboutToYield();
    // True when the window carries the named property; its value goes
    // through `value`. Windows bound to a language Window object carry
    // "RuntimeViewWindow".
    bool getProperty(const string& name, long* value);
};
