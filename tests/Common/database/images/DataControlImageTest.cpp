// An application run by the runtime executable whose window binds two edit
// fields to a DataControl over a file of the older built-in database
// (images/datacontrol_image.c): it walks the rows, saves an edit by moving
// on, deletes a row, and a second run finds the file as it was left.
#include "support/ProgramRun.h"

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
    EXPECT_EQ(first.out, R"(CREATE TABLE people (name varchar(40), city varchar(40), id integer) -> 0
INSERT INTO people (name, city, id) VALUES ('Ann', 'Oslo', 1) -> 0
INSERT INTO people (name, city, id) VALUES ('Bob', 'Bergen', 2) -> 0
INSERT INTO people (name, city, id) VALUES ('Cy', 'Cork', 3) -> 0
COMMIT -> 0
Reposition 1
opened: row 1 of 3: Ann, Oslo
Reposition 2
next: row 2 of 3: Bob, Bergen
Update
Reposition 3
edited and next: row 3 of 3: Bob, Paris
Reposition 1
first: row 1 of 3: Ann, Oslo
Reposition 1
Delete
deleted: row 1 of 2: Cy, Cork
Reposition 2
last: row 2 of 2: Bob, Paris
table: Bob,Paris Cy,Cork
main loop ended
)") << first.err;

    const ProgramResult second = RunProgram(application, application, {}, folder.path());
    ASSERT_TRUE(second.exited) << second.err;
    EXPECT_EQ(0, second.status) << second.err;
    EXPECT_EQ(second.out, R"(Reposition 1
opened: row 1 of 2: Cy, Cork
table: Bob,Paris Cy,Cork
main loop ended
)") << second.err;
}

}  // namespace
