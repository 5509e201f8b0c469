// The DataControl application (tests/Common/database/images/
// datacontrol_image.c) over a ZEFADatabase of the database plug-in it
// carries: its bound edit fields walk, edit, save and delete rows, and a
// second run finds the file as it was left.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DataControlWalk.h"
#include "tests/Common/database/images/PluginApplication.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

TEST(DataControlPluginImage, NavigatesEditsSavesAndDeletesRows)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string application = BuildPluginApplication(folder, DATACONTROL_IMAGE_OBJECTS, "printf,strcmp,getenv",
                                                           "libQZTovikDB.so", TOVIKDB_PLUGIN);
    setenv("QZ_DATACONTROL_ENGINE", "plugin", 1);
    const ProgramResult first = RunProgram(application, application, {}, folder.path());
    const ProgramResult second = RunProgram(application, application, {}, folder.path());
    unsetenv("QZ_DATACONTROL_ENGINE");
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(0, first.status) << first.err;
    EXPECT_EQ(first.out, std::string("created 1\nCREATE TABLE people (name varchar, city varchar, id integer) -> 0\n") +
                             DataControlFirstWalk())
        << first.err;
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ(second.out, DataControlSecondWalk()) << second.err;
}

}  // namespace
