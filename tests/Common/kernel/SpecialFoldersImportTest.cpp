// An image that imports a function the runtime exports to the dynamic
// linker but offers no entry point for (images/special_folders_image.c):
// binding reports it and goes on, and calling it reports again and gives
// nil; the application runs to its end.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

namespace {

TEST(SpecialFoldersImport, AnExportedFunctionThatIsNoEntryPointIsReportedAsNotExported)
{
    ScratchFolder folder;
    const ProgramResult result = RunProgram(SPECIAL_FOLDERS_IMAGE, SPECIAL_FOLDERS_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "alert: ../Common/loaderX86|187|foundFunction|"
                  "Function 'systemGetSpecialFoldersClass' was not exported",
                  "note: SpecialFolder",
                  "alert: ../Common/loaderX86|0|0|Function 'systemGetSpecialFoldersClass' is not available",
                  "done",
              }),
              SplitLines(result.out));
}

}  // namespace
