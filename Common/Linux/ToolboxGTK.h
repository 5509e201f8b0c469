// What the core library's toolbox (Universal/Toolbox.h) asks of GTK, through
// its hooks: the double-click interval and the beep.
#pragma once

// The "gtk-double-click-time" setting of the default settings, in
// milliseconds; -1 before GTK is up (there are no settings to read).
int GTKDoubleClickMilliseconds();
void GTKBeep();
