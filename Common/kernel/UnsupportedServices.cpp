// Entry points for compiled code that this platform does not support:
// scripting, and menu arrays and cloned menus. Compiled code still binds
// them by name, so they exist and answer nothing.
#include "Common/kernel/RelocEntry.h"
#include "Universal/FailedAssertion.h"

#include <stdint.h>

extern "C" {

int32_t RuntimeScriptExecute()
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t RuntimeScriptFunction()
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t RuntimeStartParamScript()
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t RuntimeAddStringScriptParam()
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t RuntimeAddIntegerScriptParam()
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t RuntimeCompleteParamScriptExecute()
{
    QZ_ENTRY_FRAME();
    return 0;
}

int32_t RuntimeCompleteParamScriptFunction()
{
    QZ_ENTRY_FRAME();
    return 0;
}

void* RuntimeMenuArrayReference()
{
    DisplayRuntimeError(4, "../Common/RuntimeMain", 2557, "0", nullptr);
    return nullptr;
}

void* RuntimeCloneMenu()
{
    DisplayRuntimeError(4, "../Common/RuntimeMain", 2563, "0", nullptr);
    return nullptr;
}

}  // extern "C"
