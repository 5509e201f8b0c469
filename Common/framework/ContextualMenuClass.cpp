// The ContextualMenu control: rows kept in a contextual-menu context, popped
// up by Open, the chosen row's text reported through Action.
#include "Common/framework/ContextualMenu.h"

#include "Common/Linux/ContextualMenuGTK.h"
#include "Common/controls/ControlRouter.h"
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/RuntimeView.h"
#include "Common/framework/RuntimeViewWindow.h"
#include "Common/framework/SubPane.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/FieldAccessors.h"
#include "Common/kernel/KernelClasses.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

namespace {

const char kContextualMenuFile[] = "../Common/runcmm";

ContextualMenuControl* AsMenu(RuntimeObject* object)
{
    return reinterpret_cast<ContextualMenuControl*>(object);
}

CMMContext* ContextOf(RuntimeObject* object)
{
    ContextualMenuControl* menu = AsMenu(object);
    if (!menu->context) menu->context = newCMMContext();
    return menu->context;
}

void ForgetContext(ContextualMenuControl* menu)
{
    CMMContext* context = menu->context;
    menu->context = nullptr;
    closeCMMContext(context);
}

// The window the control lives in: the one it was added to, else its
// language window's native window; none for a control outside windows.
Window* WindowOf(RuntimeControl& control)
{
    if (control.mWindowPane) return control.mWindowPane->GetWindow();
    if (control.m_view) return reinterpret_cast<RuntimeView*>(control.m_view)->nativeWindow;
    return nullptr;
}

}  // namespace

extern "C" {

void contextualMenuResetContent(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) ForgetContext(AsMenu(object));
}

void contextualMenuAddRow(RuntimeObject* object, stringStorage* text)
{
    QZ_ENTRY_FRAME();
    if (object) addCMMContextItem(ContextOf(object), string(text), nullptr);
}

void contextualMenuAddSeparator(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (object) addCMMContextSeparator(ContextOf(object));
}

void contextualMenuOpen(RuntimeObject* object)
{
    QZ_ENTRY_FRAME();
    if (!object) return;
    // Timers run while the menu is shown and may drop every other reference
    // to the control, or its rows (the context then goes by itself when the
    // pop-up ends and reports no choice).
    RuntimeLockObject(object);
    ContextualMenuControl* menu = AsMenu(object);
    CMMContext* context = ContextOf(object);
    if (triggerCMMContext(context, menu->useCMM, WindowOf(menu->control))) {
        const string text = GetCMMHitText(context);
        // Compiled code waits in Open: an exception the handler leaves
        // unhandled goes on to Open's caller.
        if (void* handler = FindObjectCode(object, ContextualMenuHooks[0].hook))
            CallEventHandler<void>(handler, object, text.GetStringStorage());
    }
    RuntimeUnlockObject(object);
}

void RuntimeContextualMenuDestructor(RuntimeObject* object)
{
    if (!object) {
        DisplayRuntimeError(4, kContextualMenuFile, __LINE__, "ctl", nullptr);
        return;
    }
    ForgetContext(AsMenu(object));
}

}  // extern "C"

// ---------------------------------------------------------------------------
// The class description.

#define QZ_ACCESSOR(function) (void*)function, #function

ObjectHookTemplate ContextualMenuHooks[1] = {
    {0, "Action", "item As String", nullptr, nullptr, 0},
};

ObjectDefinition* ContextualMenuClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[1] = {
        {0, "UseCMM", &booleanType, QZ_ACCESSOR(boolGetter), QZ_ACCESSOR(boolSetter),
         offsetof(ContextualMenuControl, useCMM), 0},
    };
    static ObjectParameterTemplate rowParameters[1] = {
        {"Text", &stringType, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "DeleteAllRows", nullptr, 0, nullptr, QZ_ACCESSOR(contextualMenuResetContent));
    SetUpMethod(methods[1], "AddRow", rowParameters, 1, nullptr, QZ_ACCESSOR(contextualMenuAddRow));
    SetUpMethod(methods[2], "AddSeparator", nullptr, 0, nullptr, QZ_ACCESSOR(contextualMenuAddSeparator));
    SetUpMethod(methods[3], "Open", nullptr, 0, nullptr, QZ_ACCESSOR(contextualMenuOpen));

    definition.super = ControlClass();
    definition.objectSize = sizeof(ContextualMenuControl);
    definition.destructor = RuntimeContextualMenuDestructor;
    SetCreatePane(&definition, NilCreatePane);
    FillHooks(&definition, ContextualMenuHooks, 1);
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 4);
    definition.staticRecords = 1;
    definition.className = string("ContextualMenu");
    return &definition;
}
