// The menu handlers that compiled code registers under item names: in a
// language window's map, in a control's and in the application's. The
// dispatch of a chosen item and the enabling pass both ask them.
#pragma once

#include <stdint.h>

#include "Common/StringMap.h"
#include "Common/framework/Menu.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/framework/RuntimeView.h"

class SubPane;

// The language Window object of a window that is a language window, or
// none.
RuntimeView* LanguageViewOf(Window* window);
// The handler registered under `name` (case ignored) in `map`, or none.
void* MenuHandlerIn(StringMap<void*>* map, const string& name);
// The controls of the view whose pane is `focus` and that have a handler
// map, each with a reference for the caller (release them).
void FocusControls(RuntimeView* view, SubPane* focus, SimpleVector<RuntimeControl*>& controls);
// Calls a menu handler: handler(object, index) -> Boolean.
bool CallMenuHandler(void* handler, RuntimeObject* object, int32_t index);
