// The language's Keyboard: which modifier keys were down at the last key or
// mouse press, which keys are down now, and the names of the runtime's key
// codes. Compiled code reaches it through the global Keyboard, a new
// _Keyboard object on every use.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"
#include "Universal/StringStorage.h"

extern "C" {
// A new _Keyboard object with one reference for the caller.
RuntimeObject* getKeyboardObject();
// Whether the modifier bit `mask` (0x100 Command, 0x200 Shift, 0x800
// Option, 0x1000 Control) was set at the last press.
int32_t modifierKeyGetter(RuntimeObject* keyboard, int32_t mask);
// Whether one of the two keys of that modifier is down now; false for any
// other mask.
int32_t asyncModifierKeyGetter(RuntimeObject* keyboard, int32_t mask);
// Whether the key of a runtime key code (0-127) or GDK key value is down.
int32_t keyboardAsyncKeyDown(RuntimeObject* keyboard, int32_t keyCode);
// The key's display name, or "key" and the code in eight hexadecimal
// digits; one reference for the caller.
stringStorage* keyboardKeyName(RuntimeObject* keyboard, int32_t keyCode);
}
