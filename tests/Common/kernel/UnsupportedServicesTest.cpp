// Scripting and menu arrays are not supported: the entry points answer
// nothing, and the menu ones say so.
#include "support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <stdint.h>

extern "C" {
// Calls the script entry points, which must answer 0, and then the two menu ones, which must
// return null and raise one alert each.
int32_t RuntimeScriptExecute();
int32_t RuntimeScriptFunction();
int32_t RuntimeStartParamScript();
int32_t RuntimeAddStringScriptParam();
int32_t RuntimeAddIntegerScriptParam();
int32_t RuntimeCompleteParamScriptExecute();
int32_t RuntimeCompleteParamScriptFunction();
void* RuntimeMenuArrayReference();
void* RuntimeCloneMenu();
}

namespace {

TEST(UnsupportedServicesTest, ScriptingDoesNothingAndMenuArraysAreReported)
{
    // The shared signature, no arguments and an int32_t result, lets one loop call them through a
    // plain function pointer.
    for (int32_t (*f)() : {RuntimeScriptExecute, RuntimeScriptFunction, RuntimeStartParamScript,
                           RuntimeAddStringScriptParam, RuntimeAddIntegerScriptParam,
                           RuntimeCompleteParamScriptExecute, RuntimeCompleteParamScriptFunction})
        EXPECT_EQ(f(), 0);
    {
        // This recorder ends with its block, so the one below starts empty and counts just the
        // alert of RuntimeCloneMenu.
        AlertRecorder alerts;
        EXPECT_EQ(RuntimeMenuArrayReference(), nullptr);
        EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeMain", 2557, "0"));
    }
    AlertRecorder alerts;
    EXPECT_EQ(RuntimeCloneMenu(), nullptr);
    EXPECT_TRUE(alerts.firedOnce("../Common/RuntimeMain", 2563, "0"));
}

}  // namespace
