// The DataControl application (tests/Common/database/images/
// datacontrol_image.c) over a ZEFADatabase of the database plug-in it
// carries: its bound edit fields walk, edit, save and delete rows, and a
// second run finds the file as it was left.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DataControlWalk.h"
#include "tools/imagebuilder/ImageBuilder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string BuildApplication(const ScratchFolder& folder)
{
    const std::string library = "libQZTovikDB.so";
    const std::string plugin = std::string(1, (char)library.size()) + library + ReadTestFile(TOVIKDB_PLUGIN);
    EXPECT_TRUE(WriteTestFile(folder / "plugin", plugin));
    std::vector<std::string> arguments;
    std::stringstream objects(DATACONTROL_IMAGE_OBJECTS);
    for (std::string object; std::getline(objects, object, ';');) arguments.push_back(object);
    const std::string application = folder / "app";
    arguments.insert(arguments.end(), {"--lib", "libc.so.6:printf,strcmp,getenv", "--resource",
                                       "QZPl:128:" + (folder / "plugin"), "--append-to", APPHOST, "-o", application});
    std::string error;
    EXPECT_TRUE(RunImageBuilder(arguments, error)) << error;
    chmod(application.c_str(), 0755);
    return application;
}

TEST(DataControlPluginImage, NavigatesEditsSavesAndDeletesRows)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string application = BuildApplication(folder);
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
