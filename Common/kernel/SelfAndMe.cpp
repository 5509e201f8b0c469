// Self and Me for event code written in a window for one of its controls:
// such code runs with Self = the window (or another enclosing object) and
// Me = the control. Compiled code calls these before the event code with
// the addresses of its two variables, which hold the object Self refers to
// with one reference. Afterwards each variable holds its own reference.
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RectControl.h"
#include "Common/kernel/RuntimeControl.h"
#include "Universal/FailedAssertion.h"
#include "Universal/QZString.h"

namespace {

const char kControlFile[] = "../Common/runctl";

// The position of Window in the _PaneChild interface's method table.
const int kPaneChildWindowSlot = 1;

typedef RuntimeObject* (*WindowMethod)(RuntimeObject* self);

bool CheckVariables(RuntimeObject** selfVar, RuntimeObject** meVar, long selfLine, long meLine)
{
    if (!selfVar) DisplayRuntimeError(4, kControlFile, selfLine, "selfVar", nullptr);
    if (!meVar) DisplayRuntimeError(4, kControlFile, meLine, "meVar", nullptr);
    return selfVar && meVar;
}

// Self stays what it was: both variables now name the object, so it gets
// the second reference they hold.
void KeepSelf(RuntimeObject** selfVar)
{
    RuntimeLockObject(*selfVar);
}

bool IsRectControl(RuntimeObject* object)
{
    return object && RuntimeObjectIsa(object, LookupObjectDefinition(RectControlClass())) != 0;
}

}  // namespace

extern "C" {

void RuntimeExchangeSelfAndMe(RuntimeObject** selfVar, RuntimeObject** meVar)
{
    if (!CheckVariables(selfVar, meVar, 1582, 1583)) return;
    RuntimeObject* object = *selfVar;
    *meVar = object;
    if (IsControl(object)) {
        *selfVar = controlWindowGetter(object, 0);
        return;
    }
    RuntimeClass* paneChild = LookupObjectDefinition(PaneChildInterface());
    if (object && RuntimeObjectIsa(object, paneChild)) {
        RuntimeTableEntry* vtable = RuntimeLookupInterfaceVtable(object, paneChild);
        if (!vtable) {
            DisplayRuntimeError(4, kControlFile, 1593, "vtable", nullptr);
            KeepSelf(selfVar);
            return;
        }
        *selfVar = reinterpret_cast<WindowMethod>(vtable[kPaneChildWindowSlot].function)(object);
        return;
    }
    DisplayRuntimeError(4, kControlFile, 1598, "0", "Non-control object has a window event implementation");
    KeepSelf(selfVar);
}

void RuntimeExchangeSelfAndMeClass(RuntimeObject** selfVar, RuntimeObject** meVar, RuntimeClass* cls)
{
    if (!CheckVariables(selfVar, meVar, 1615, 1616)) return;
    RuntimeObject* object = *selfVar;
    *meVar = object;
    // The walk holds a reference to each parent it stands on.
    RuntimeObject* current = object;
    RuntimeLockObject(current);
    while (IsRectControl(current)) {
        RuntimeObject* parent = ControlParentGetter(current, 0);
        RuntimeUnlockObject(current);
        current = parent;
        if (current && RuntimeObjectIsa(current, cls)) {
            *selfVar = current;
            return;
        }
    }
    RuntimeUnlockObject(current);
    const string message = string("couldn't find ") + string(cls ? cls->name : nullptr) + string(" in container chain");
    DisplayRuntimeError(4, kControlFile, 1636, "0", message.CString());
    *selfVar = nullptr;
}

void RuntimeExchangeSelfAndMeObj(RuntimeObject** selfVar, RuntimeObject** meVar, RuntimeObject* object)
{
    if (!CheckVariables(selfVar, meVar, 1655, 1656)) return;
    *meVar = *selfVar;
    RuntimeLockObject(object);
    *selfVar = object;
}

}  // extern "C"
