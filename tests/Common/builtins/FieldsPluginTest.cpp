// replaceAll and split as the database plug-in binds them: a library built
// on its own, without the core library, is loaded by apphost for an
// application image and binds both by name to apphost's definitions.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

TEST(FieldsPlugin, ASeparateLibraryBindsReplaceAllAndSplitFromAppHost)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "apphost needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    ASSERT_TRUE(CopyTestFile(FIELDS_PLUGIN_LIBRARY, folder / "libqzfieldsplugin.so"));
    const ProgramResult result = RunProgram(FIELDS_PLUGIN_IMAGE, FIELDS_PLUGIN_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{"replaceAll: Bye Bye, Bye", "split: first|a|b||c"}), SplitLines(result.out))
        << result.err;
}
