// The menu items with a meaning of their own: QuitMenuItem quits unless
// its Action handles the choice, PrefsMenuItem hands the choice to its
// Action, AppleMenuItem adds nothing. Quit and Prefs implement MenuItem's
// Action themselves and declare an Action of their own for compiled code,
// so a choice of either always counts as handled and never reaches the
// focus pane.
#include "Common/framework/FrameworkClasses.h"
#include "Common/framework/MenuItemClass.h"
#include "Common/kernel/Application.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

ObjectHookTemplate QuitMenuItemHooks[1] = {{0, "Action", nullptr, "Boolean", nullptr, 0}};
ObjectHookTemplate PrefsMenuItemHooks[1] = {{0, "Action", nullptr, "Boolean", nullptr, 0}};

// Fires the class's own Action: true when a handler exists and answers
// true.
bool FireOwnAction(RuntimeObject* item, const ObjectHookTemplate& hook)
{
    void* handler = FindObjectCode(item, hook.hook);
    return handler && (CallEventHandler<int32_t>(handler, item) & 0xff) != 0;
}

int32_t QuitMenuItemAction(RuntimeObject* item)
{
    if (!FireOwnAction(item, QuitMenuItemHooks[0])) ApplicationQuit(nullptr, 0);
    return 1;
}

int32_t PrefsMenuItemAction(RuntimeObject* item)
{
    FireOwnAction(item, PrefsMenuItemHooks[0]);
    return 1;
}

// A subclass of MenuItem with MenuItem's instance layout.
ObjectDefinition* SpecialItem(ObjectDefinition& definition, const char* name)
{
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.super = MenuItemClass();
    definition.objectSize = sizeof(RunMenuItem);
    definition.className = string(name);
    return &definition;
}

// Declares the class's own Action and answers MenuItem's with `action`.
void TakeOverAction(ObjectDefinition& definition, ObjectHookTemplate* hooks, int32_t (*action)(RuntimeObject*))
{
    FillHooks(&definition, hooks, 1);
    ObjectHookInstance* implementation = new ObjectHookInstance;
    implementation->name = string("Action");
    implementation->function = (void*)action;
    implementation->next = definition.hookInstances;
    definition.hookInstances = implementation;
}

}  // namespace

ObjectDefinition* QuitMenuItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    TakeOverAction(definition, QuitMenuItemHooks, QuitMenuItemAction);
    return SpecialItem(definition, "QuitMenuItem");
}

ObjectDefinition* PrefsMenuItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    TakeOverAction(definition, PrefsMenuItemHooks, PrefsMenuItemAction);
    return SpecialItem(definition, "PrefsMenuItem");
}

ObjectDefinition* AppleMenuItemClass()
{
    static ObjectDefinition definition;
    if (!definition.className.IsEmpty()) return &definition;
    return SpecialItem(definition, "AppleMenuItem");
}
