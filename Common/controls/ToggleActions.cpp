/*
 * Makes action objects that each stand for one state of a control, and passes their receivers on
 * to the list the control keeps for that state. An action stores no receivers itself: its flag
 * picks one of two offsets into the control it holds. The reference to the control taken when the
 * action is made is given back by ReleaseToggleAction.
 */
#include "Common/controls/ToggleActions.h"

#include "Common/database/DataBindClasses.h"
#include "Common/database/NotifierHandler.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

namespace {

ToggleActionObject* AsAction(RuntimeObject* object)
{
    return reinterpret_cast<ToggleActionObject*>(object);
}

// Null once the control has been released, and adding or removing a receiver then does nothing.
// The offsets count bytes from the start of the control's record, hence the char cast.
NotifierHandler* ListOf(RuntimeObject* action, const ToggleLists& lists)
{
    ToggleActionObject* a = AsAction(action);
    if (!a->control) return nullptr;
    const int32_t offset = a->checked ? lists.checkedOffset : lists.uncheckedOffset;
    return reinterpret_cast<NotifierHandler*>(reinterpret_cast<char*>(a->control) + offset);
}

}  // namespace

RuntimeObject* GetToggleBoundPart(ObjectDefinition* actionClass, RuntimeObject* control, stringStorage* name)
{
    if (!control) return nullptr;
    const string part(name);
    int32_t checked = -1;
    if (part == string("getCheckedAction"))
        checked = 1;
    else if (part == string("getUncheckedAction"))
        checked = 0;
    // Still -1 when the name matched neither action, so no object is created for it.
    if (checked < 0) return nullptr;
    RuntimeObject* object = CreateInstance(actionClass);
    if (!object) return nullptr;
    RuntimeLockObject(control);
    AsAction(object)->control = control;
    AsAction(object)->checked = checked;
    return object;
}

void AddToggleActionReceiver(RuntimeObject* action, const ToggleLists& lists, RuntimeObject* receiver)
{
    if (!action) return;
    if (NotifierHandler* list = ListOf(action, lists)) list->AddHandler(receiver);
}

void RemoveToggleActionReceiver(RuntimeObject* action, const ToggleLists& lists, RuntimeObject* receiver)
{
    if (!action) return;
    if (NotifierHandler* list = ListOf(action, lists)) list->RemoveHandler(receiver);
}

void ReleaseToggleAction(RuntimeObject* action)
{
    RuntimeObject* control = AsAction(action)->control;
    // Cleared before the unlock, which may drop the last reference, so the action keeps no pointer
    // to a control that is gone.
    AsAction(action)->control = nullptr;
    RuntimeUnlockObject(control);
}

ObjectDefinition* BuildToggleActionClass(ObjectDefinition& definition, const char* className, void* add,
                                         const char* addName, void* remove, const char* removeName,
                                         RuntimeObjectHook destructor)
{
    if (!definition.className.IsEmpty()) return &definition;
    // One parameter table serves both methods of every action class.
    static ObjectParameterTemplate receiverParameters[1] = {
        {"receiver", nullptr, 0, 0, {0, 0}, 0, {0, 0, 0, 0}},
    };
    receiverParameters[0].parameterType = ActionNotificationReceiverClass();
    PropertyMethod methods[2];
    SetUpMethod(methods[0], "addActionNotificationReceiver", receiverParameters, 1, nullptr, add, addName);
    SetUpMethod(methods[1], "removeActionNotificationReceiver", receiverParameters, 1, nullptr, remove,
                removeName);
    definition.objectSize = sizeof(ToggleActionObject);
    definition.destructor = destructor;
    definition.methods = FillMethods(methods, 2);
    definition.staticRecords = 1;
    definition.addInterface(ActionSourceClass());
    // Set last, because a non-empty name is what marks the description as built: later calls
    // return it at the top unchanged.
    definition.className = string(className);
    return &definition;
}
