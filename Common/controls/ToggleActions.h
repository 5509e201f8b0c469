// The action objects of check boxes and radio buttons: an object that
// stands for one state of its control ("checked" or "unchecked") and lets
// other objects listen to that state alone, through the control's receiver
// list for it. The control asks for one with getBoundPart.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/ObjectDefinition.h"
#include "Common/kernel/RuntimeObject.h"

struct ToggleActionObject {
    RuntimeObject header;
    RuntimeObject* control;  // counted
    int32_t checked;         // 1: the checked receivers, 0: the unchecked ones
};
static_assert(sizeof(ToggleActionObject) == 32, "an action object is 32 bytes");
static_assert(offsetof(ToggleActionObject, control) == 24 && offsetof(ToggleActionObject, checked) == 28,
              "action object: the control at 24, the list at 28");

// Where a control keeps its two receiver lists.
struct ToggleLists {
    int32_t checkedOffset;
    int32_t uncheckedOffset;
};

// "getCheckedAction" or "getUncheckedAction" (in any case): a new action
// object of `actionClass` for the control, with one reference; else nil.
RuntimeObject* GetToggleBoundPart(ObjectDefinition* actionClass, RuntimeObject* control, stringStorage* name);
void AddToggleActionReceiver(RuntimeObject* action, const ToggleLists& lists, RuntimeObject* receiver);
void RemoveToggleActionReceiver(RuntimeObject* action, const ToggleLists& lists, RuntimeObject* receiver);
// The destroy hook's work: the control is released.
void ReleaseToggleAction(RuntimeObject* action);
// Builds the description of an action class (no superclass, 32 bytes,
// interface actionSource) with its two methods, once.
ObjectDefinition* BuildToggleActionClass(ObjectDefinition& definition, const char* className, void* add,
                                         const char* addName, void* remove, const char* removeName,
                                         RuntimeObjectHook destructor);
