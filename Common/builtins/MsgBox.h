// The language's MsgBox in its two forms, shown with the runtime's message
// dialog. A message holding two line endings is split there into the
// dialog's message and its explanation.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

extern "C" {
void RuntimeMsgBox(stringStorage* message);
// buttons: the button set (AND 0x0F), the default button (AND 0x300) and
// the icon (AND 0x70). Answers 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
// 6 Yes, 7 No.
int32_t VB_RuntimeMsgBox(stringStorage* message, int32_t buttons, stringStorage* title);
}

// RuntimeMsgBox with a string; nothing in the system calls it.
void MessageBox(const string& message);
