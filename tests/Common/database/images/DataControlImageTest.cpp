// An application run by the runtime executable whose window binds two edit
// fields to a DataControl over a file of the older built-in database
// (images/datacontrol_image.c): it walks the rows, saves an edit by moving
// on, deletes a row, and a second run finds the file as it was left.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DataControlWalk.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

TEST(DataControlImage, NavigatesEditsSavesAndDeletesRows)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string application = folder / "app";
    ASSERT_TRUE(CopyTestFile(DATACONTROL_IMAGE, application, true));

    const ProgramResult first = RunProgram(application, application, {}, folder.path());
    ASSERT_TRUE(first.exited) << first.err;
    EXPECT_EQ(0, first.status) << first.err;
    // The edited row keeps its place: Next after the save shows the row
    // after it, as on the plug-in's engine.
    EXPECT_EQ(first.out, std::string("CREATE TABLE people (name varchar(40), city varchar(40), id integer) -> 0\n") +
                             DataControlFirstWalk())
        << first.err;

    const ProgramResult second = RunProgram(application, application, {}, folder.path());
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ(second.out, DataControlSecondWalk()) << second.err;
}

}  // namespace
