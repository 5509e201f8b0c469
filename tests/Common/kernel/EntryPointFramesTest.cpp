// Every function bound in the entry-point tables opens a standard frame
// (push ebp; mov ebp, esp), so that the exception mechanism's walk of the
// frame-pointer chain finds the real return address at [ebp+4] in each.
// So do the runtime's raisers, which stand between a raise and the handler.
#include "Common/kernel/ExceptionRaising.h"
#include "Common/kernel/HandlerSearch.h"
#include "Common/kernel/RelocEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// The first instruction of the function's own code: instrumentation may put
// a short jump over data, or a branch-target marker, in front.
const unsigned char* OwnCode(const unsigned char* code)
{
    if (code[0] == 0xEB) code += 2 + code[1];
    static const unsigned char kBranchTarget[4] = {0xF3, 0x0F, 0x1E, 0xFB};
    if (std::equal(kBranchTarget, kBranchTarget + 4, code)) code += 4;
    return code;
}

bool OpensStandardFrame(const unsigned char* code)
{
    return code[0] == 0x55 && ((code[1] == 0x89 && code[2] == 0xE5) || (code[1] == 0x8B && code[2] == 0xEC));
}

TEST(EntryPointFramesTest, EveryStaticEntryPointOpensAStandardFrame)
{
    std::set<const void*> checked;
    for (long i = 0; i < kStaticRelocEntryCount; ++i) {
        const RelocEntry& row = sStaticRelocTable[i];
        if (!checked.insert(row.code).second) continue;
        EXPECT_TRUE(OpensStandardFrame(OwnCode((const unsigned char*)row.code))) << row.name;
    }
}

TEST(EntryPointFramesTest, RaisersOpenAStandardFrame)
{
    const struct {
        const char* name;
        const void* code;
    } raisers[] = {
        {"RaiseExceptionClass(RuntimeClass*)", (const void*)static_cast<void (*)(RuntimeClass*)>(RaiseExceptionClass)},
        {"RaiseExceptionClass(ObjectDefinition*)",
         (const void*)static_cast<void (*)(ObjectDefinition*)>(RaiseExceptionClass)},
        {"RaiseExceptionClassWMessage", (const void*)RaiseExceptionClassWMessage},
        {"RaiseNilObjectException", (const void*)RaiseNilObjectException},
        {"RaiseIllegalCastException", (const void*)RaiseIllegalCastException},
        {"RaiseOutOfBoundsException", (const void*)RaiseOutOfBoundsException},
        {"DeliverToCompiledHandler", (const void*)DeliverToCompiledHandler},
    };
    for (const auto& r : raisers) EXPECT_TRUE(OpensStandardFrame(OwnCode((const unsigned char*)r.code))) << r.name;
}

}  // namespace
