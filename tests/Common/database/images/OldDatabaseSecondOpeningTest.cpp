// Two applications on one file of the older built-in database
// (images/database_session_image.c, run twice side by side): while one holds
// the file, the other's Connect and CreateDatabaseFile are refused with a
// clear error and its statements report that nothing runs; once the first
// closes, the second opens the file. A commit reported done is never lost:
// the second's commit of row 20 once reported success and was then undone
// by the first's commit.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

namespace {

const char kHeldElsewhere[] = " -> 1 The database file is already open: it can be open once at a time";
const char kNotConnected[] = "exec -> 1 The database is not connected";

TEST(OldDatabaseSecondOpening, IsRefusedToAnotherApplicationAndNoCommitIsLost)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string program = folder / "app";
    ASSERT_TRUE(CopyTestFile(DATABASE_SESSION_IMAGE, program, true));
    const std::string file = folder / "shared.db";

    DatabaseSession a(program, folder.path()), b(program, folder.path());
    ASSERT_TRUE(a.Ready());
    ASSERT_TRUE(b.Ready());
    EXPECT_EQ("create 1 -> 0 ", a.Do("create " + file));
    EXPECT_EQ("exec -> 0 ", a.Do("exec CREATE TABLE t (id integer, PRIMARY KEY (id))"));
    EXPECT_EQ("exec -> 0 ", a.Do("exec COMMIT"));
    EXPECT_EQ("exec -> 0 ", a.Do("exec INSERT INTO t (id) VALUES (1)"));

    // B while A holds the file, with a transaction running.
    EXPECT_EQ(std::string("connect 0") + kHeldElsewhere, b.Do("connect " + file));
    EXPECT_EQ(kNotConnected, b.Do("exec INSERT INTO t (id) VALUES (20)"));
    EXPECT_EQ(kNotConnected, b.Do("exec COMMIT"));
    EXPECT_EQ(std::string("create 0") + kHeldElsewhere, b.Do("create " + file));

    EXPECT_EQ("exec -> 0 ", a.Do("exec INSERT INTO t (id) VALUES (2)"));
    EXPECT_EQ("exec -> 0 ", a.Do("exec COMMIT"));
    EXPECT_EQ("closed", a.Do("close"));

    // Now B opens it; then A is refused while B holds it.
    EXPECT_EQ("connect 1 -> 0 ", b.Do("connect " + file));
    EXPECT_EQ("exec -> 0 ", b.Do("exec INSERT INTO t (id) VALUES (20)"));
    EXPECT_EQ("exec -> 0 ", b.Do("exec COMMIT"));
    EXPECT_EQ("rows 1; 2; 20 -> 0 ", b.Do("select SELECT id FROM t"));
    EXPECT_EQ(std::string("connect 0") + kHeldElsewhere, a.Do("connect " + file));
    EXPECT_EQ("exec -> 0 ", b.Do("exec INSERT INTO t (id) VALUES (21)"));
    EXPECT_EQ("closed", b.Do("close"));

    // Every commit is there (and 21, committed as B closed).
    EXPECT_EQ("connect 1 -> 0 ", a.Do("connect " + file));
    EXPECT_EQ("rows 1; 2; 20; 21 -> 0 ", a.Do("select SELECT id FROM t"));

    const ProgramResult endA = a.Finish(), endB = b.Finish();
    EXPECT_TRUE(endA.exited && endA.status == 0) << endA.err;
    EXPECT_TRUE(endB.exited && endB.status == 0) << endB.err;
}

}  // namespace
