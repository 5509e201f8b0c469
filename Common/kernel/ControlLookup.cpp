// Services compiled code calls on a window's controls: lookup by name in
// the window's controls map, and the focus.
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/WindowClass.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RelocEntry.h"
#include "Common/kernel/RuntimeMain.h"
#include "Universal/ValueStrings.h"

namespace {

RuntimeObject* FindControl(RuntimeObject* window, const string& key)
{
    if (!window) return nullptr;
    StringMap<RuntimeObject*>* controls = reinterpret_cast<RuntimeView*>(window)->controls;
    RuntimeObject* control = nullptr;
    if (!controls || !controls->GetEntry(key, control)) return nullptr;
    return control;
}

}  // namespace

extern "C" {

RuntimeObject* RuntimeControlFetch(RuntimeObject* window, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    return FindControl(window, string(name));
}

RuntimeObject* RuntimeControlReference(RuntimeObject* window, stringStorage* name)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* control = RuntimeControlFetch(window, name);
    RuntimeLockObject(control);
    return control;
}

// A member of a control array is entered under its name, "$" and its index.
RuntimeObject* RuntimeControlArrayItemReference(RuntimeObject* window, stringStorage* name, int32_t index)
{
    QZ_ENTRY_FRAME();
    RuntimeObject* control = FindControl(window, string(name) + string("$") + ultoa(index));
    RuntimeLockObject(control);
    return control;
}

// Window objects reach this entry too: their SetFocus method is bound to it.
void formSetFocus(RuntimeObject* control)
{
    QZ_ENTRY_FRAME();
    if (!control) return;
    if (RuntimeObjectIsa(control, LookupObjectDefinition(WindowBaseClass()))) {
        WindowSetFocus(control);
        return;
    }
    SubPane* pane = reinterpret_cast<RuntimeControl*>(control)->mPane;
    if (pane) SetFocusPane(pane);
}

void clearFocus()
{
    QZ_ENTRY_FRAME();
    InvalidateFocus();
}

}  // extern "C"
