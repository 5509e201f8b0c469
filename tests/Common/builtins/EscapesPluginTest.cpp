// The escape and key/value functions as a plug-in binds them: a library
// built on its own, without the core library, is loaded by apphost for an
// application image and finds them by their plain names.
#include "support/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

TEST(EscapesPlugin, ALibraryBindsTheEscapeFunctionsFromAppHost)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "apphost needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    ASSERT_TRUE(CopyTestFile(ESCAPES_PLUGIN_LIBRARY, folder / "libqzescapesplugin.so"));
    const ProgramResult result = RunProgram(ESCAPES_PLUGIN_IMAGE, ESCAPES_PLUGIN_IMAGE, {}, folder.path());
    ASSERT_TRUE(result.exited) << "signal " << result.status << "\n" << result.err;
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ((std::vector<std::string>{
                  "encoded: say \\\"caf\\xC3\\xA9\\\"\\n (600)",
                  "decoded: the same bytes (8000100)",
                  "pairs: 2 a:1 b:2",
              }),
              SplitLines(result.out))
        << result.err;
}
