// What needs a database, asked of a Database that is not connected, through
// an application (images/database_session_image.c) on both engines: never
// connected, after a Connect that failed, and after Close. Each member runs
// nothing and says why, with the older engine's words. The plug-in's
// Database once ran nothing and reported success (ErrorCode 0), or the
// failed Connect's error again; TableSchema, FieldSchema, InsertRecord,
// Commit and Rollback said nothing on either engine.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Each member's command and how its answer begins; the statements last, so
// that what they say is not read as the error of a member before them.
const std::vector<std::pair<std::string, std::string>> kMembers = {
    {"tables", "rows"},
    {"fields t", "rows"},
    {"insert t a 4", "insert"},
    {"commit", "commit"},
    {"rollback", "rollback"},
    {"exec CREATE TABLE n (a integer)", "exec"},
    {"select SELECT a FROM t", "rows"},
};

TEST(NotConnectedImage, EveryMemberThatNeedsTheDatabaseSaysSoOnBothEngines)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    for (const char* engine : {"old", "plugin"}) {
        SCOPED_TRACE(engine);
        ScratchFolder folder;
        const std::string path = folder / "kept.db";
        DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
        ASSERT_TRUE(app.Ready());
        ASSERT_EQ(std::string("engine ") + engine, app.Do(std::string("engine ") + engine));
        const auto refusedEach = [&](const char* state) {
            SCOPED_TRACE(state);
            for (const auto& member : kMembers)
                EXPECT_EQ(member.second + " -> 1 The database is not connected", app.Do(member.first));
        };
        refusedEach("never connected");
        EXPECT_EQ("connect 0", app.Do("connect " + (folder / "missing.db")).substr(0, 9)) << "refused";
        refusedEach("after a refused Connect");
        // A database that had a table, closed.
        EXPECT_EQ("create 1 -> 0", WithoutMessage(app.Do("create " + path)));
        EXPECT_EQ("exec -> 0", WithoutMessage(app.Do("exec CREATE TABLE t (a integer)")));
        EXPECT_EQ("commit -> 0", WithoutMessage(app.Do("commit")));
        EXPECT_EQ("closed", app.Do("close"));
        refusedEach("after Close");

        // Nothing ran: the table n was not made, nor the row 4 stored, and no
        // database was made where the refused Connect pointed.
        EXPECT_EQ("connect 1 -> 0", WithoutMessage(app.Do("connect " + path)));
        EXPECT_EQ("rows t -> 0", WithoutMessage(app.Do("tables")));
        EXPECT_EQ("rows -> 0", WithoutMessage(app.Do("select SELECT a FROM t")));
        struct stat info;
        EXPECT_NE(0, stat((folder / "missing.db").c_str(), &info));
        EXPECT_TRUE(app.Finish().exited);
    }
}

}  // namespace
