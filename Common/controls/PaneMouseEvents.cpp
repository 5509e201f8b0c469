/*
 * Runs a control's mouse handler between Protect and UnprotectCausesDeath, whose answer decides
 * whether the pane may be used again. Without a control or handler nothing is called and the pane
 * stays untouched.
 */
#include "Common/controls/PaneMouseEvents.h"

#include "Common/framework/SubPane.h"
#include "Common/kernel/CompiledCalls.h"
#include "Common/kernel/ObjectDefinitionConverter.h"
#include "Common/kernel/RuntimeControl.h"
#include "Common/kernel/RuntimeMain.h"

MouseDownResult FirePaneMouseDown(SubPane* pane, RuntimeControl* control, const ObjectHookTemplate& event, int x,
                                  int y)
{
    void* handler = control ? FindObjectCode(&control->header, event.hook) : nullptr;
    if (!handler) return kNoMouseDownHandler;
    pane->Protect();
    const int32_t answer = CallEventHandlerFromRuntime<int32_t>(handler, &control->header, (int32_t)x, (int32_t)y);
    // Tested before the answer, so that a pane that died is not given the mouse even if the
    // handler answered True.
    if (pane->UnprotectCausesDeath()) return kMouseDownPaneDied;
    // The Boolean is in the low byte: 0x100 counts as False, 0x101 as True.
    if (!(answer & 0xff)) return kMouseDownDeclined;
    CaptureMouse(pane);
    return kMouseDownTaken;
}

bool FirePaneMouseEvent(SubPane* pane, RuntimeControl* control, const ObjectHookTemplate& event, int x, int y)
{
    void* handler = control ? FindObjectCode(&control->header, event.hook) : nullptr;
    if (!handler) return true;
    pane->Protect();
    CallEventHandlerFromRuntime<void>(handler, &control->header, (int32_t)x, (int32_t)y);
    return !pane->UnprotectCausesDeath();
}
