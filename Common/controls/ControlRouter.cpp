/*
 * Carries a pane's report to the compiled handler of its control: the event's hook is looked up on
 * the control's object, and without a handler nothing is called. The handler gets the object
 * header first, then any coordinates. The two free functions serve the steps before that, adding
 * CreatePane to a class and putting a new pane inside its parent's.
 */
#include "Common/controls/ControlRouter.h"

#include "Common/framework/SubPane.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"

void ControlRouter::Watch(SubPane* pane)
{
    delete mPaneWatcher;
    mPaneWatcher = pane ? new SubPaneWatcher(pane) : nullptr;
}

void ControlRouter::Fire(const ObjectHookTemplate& event)
{
    if (void* handler = FindObjectCode(&mControl->header, event.hook))
        CallEventHandlerFromRuntime<void>(handler, &mControl->header);
}

bool ControlRouter::FireMouse(const ObjectHookTemplate& event, int x, int y)
{
    void* handler = FindObjectCode(&mControl->header, event.hook);
    if (!handler) return false;
    // A handler result of 0x100 counts as false, because the bits above the low byte are dropped.
    return (CallEventHandlerFromRuntime<int32_t>(handler, &mControl->header, (int32_t)x, (int32_t)y) & 0xff) != 0;
}

void ControlRouter::FireFocus(const ObjectHookTemplate& event, SubPane* pane)
{
    void* handler = FindObjectCode(&mControl->header, event.hook);
    if (!handler) return;
    pane->Lock();
    CallEventHandlerFromRuntime<void>(handler, &mControl->header);
    pane->Unlock();
}

void SetCreatePane(ObjectDefinition* definition, void (*createPane)(RuntimeObject*))
{
    ObjectHookInstance* record = new ObjectHookInstance;
    record->name = string("CreatePane");
    record->function = (void*)createPane;
    record->next = definition->hookInstances;
    definition->hookInstances = record;
}

void MoveIntoInitialParent(RuntimeControl* control)
{
    RuntimeControl* parent = control->mInitialParent;
    if (control->mPane && parent && parent->mPane) control->mPane->ReassignParent(parent->mPane);
}
