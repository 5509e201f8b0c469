// Plug-in control classes: registration of their records, the construct
// and destroy hooks every such class shares, and the CreatePane that shows
// an instance in a RuntimeCustomControlPane.
#pragma once

#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

struct LoadedControl;

// The plug-in control class of the instance's run-time class or its nearest
// ancestor that is one; null for none.
LoadedControl* FindLoadedControlOf(RuntimeObject* instance);

extern "C" {
// Registers a control record by its own version: 1 converted, 3 and above
// as is, others ignored. A record whose sizes or counts cannot be right is
// refused with an alert naming the plug-in.
void PluginRegisterControl(void* record);
void PluginControlConstructHook(RuntimeObject* instance);
void PluginControlDestructHook(RuntimeObject* instance);
void PluginControlCreatePane(RuntimeObject* instance);

// The generic setters of plug-in control properties flagged to redraw: the
// field is stored, then the control's pane invalidated.
void intInvalidateSetter(RuntimeObject* object, int32_t offset, int32_t value);
void boolInvalidateSetter(RuntimeObject* object, int32_t offset, int32_t value);
void stringInvalidateSetter(RuntimeObject* object, int32_t offset, stringStorage* value);
void objInvalidateSetter(RuntimeObject* object, int32_t offset, RuntimeObject* value);
}
