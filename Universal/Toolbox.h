// The toolbox emulation of the QZ namespace: pointers and handles,
// rectangles, the tick clock, the double-click interval and the beep.
#pragma once

#include <stdint.h>

#include "Universal/Handles.h"
#include "Universal/Rectangles.h"

namespace QZ {

// Sixtieths of a second on a clock that only moves forward.
uint32_t TickCount();
// The GTK double-click time in ticks, read on the first call that finds GTK
// up (through the runtime's hook) and kept; 400 ms until then.
uint32_t GetDblTime();
// GTK's beep, through the runtime's hook; without the runtime, nothing.
void SysBeep(short duration);

}  // namespace QZ
