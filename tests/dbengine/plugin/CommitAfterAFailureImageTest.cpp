// A Commit or Rollback that succeeds after a statement that failed, through
// an application (images/database_session_image.c) on both engines: the
// failure is not left standing as the Commit's. The older engine once kept
// the statement's error (200 "Unknown statement BOGUS", 206 after a bad
// SELECT) through the Commit or Rollback that followed.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

struct Engine {
    const char* name;
    const char* success;  // ErrorMessage after a success
};

struct Step {
    const char* failing;  // a statement that fails
    const char* ending;   // commit or rollback
};

TEST(CommitAfterAFailureImage, ASuccessfulCommitOrRollbackLeavesNoError)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const Engine kEngines[] = {{"old", ""}, {"plugin", "Success [00000]"}};
    const Step kSteps[] = {
        {"exec BOGUS", "commit"},
        {"select SELECT nope FROM t", "commit"},
        {"exec BOGUS", "rollback"},
        {"select SELECT nope FROM t", "rollback"},
        {"exec INSERT INTO missing VALUES (1)", "commit"},
    };
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        ScratchFolder folder;
        DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
        ASSERT_TRUE(app.Ready());
        ASSERT_EQ(std::string("engine ") + engine.name, app.Do(std::string("engine ") + engine.name));
        ASSERT_EQ("create 1 -> 0", WithoutMessage(app.Do("create " + (folder / "t.db"))));
        ASSERT_EQ("exec -> 0", WithoutMessage(app.Do("exec CREATE TABLE t (a integer)")));
        for (const Step& step : kSteps) {
            SCOPED_TRACE(step.failing);
            const std::string failed = app.Do(step.failing);
            EXPECT_EQ(std::string::npos, failed.find("-> 0 ")) << failed;
            EXPECT_EQ(std::string(step.ending) + " -> 0 " + engine.success, app.Do(step.ending));
        }
        EXPECT_TRUE(app.Finish().exited);
    }
}

}  // namespace
