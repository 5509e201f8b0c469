// What becomes of changes an application made and never committed, through
// an application (images/database_session_image.c) on both engines: Close
// commits them, and so does the application's end (its Databases are
// closed then, also one connected again after a Close); a kill drops them,
// by any signal that ends the process. A ZEFADatabase connected again
// after Close was once left out of what the end closes, and lost them.
// The next application to open the database finds what each left.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <string>

namespace {

struct Ending {
    const char* name;
    int signal;            // 0: the application is not killed
    bool closes;           // Close before the application ends
    bool reopens;          // Close and Connect again before the changes
    const char* rowsLeft;  // what the next opening reads
};

TEST(UncommittedChangesImage, CloseAndTheEndCommitThemAKillDropsThem)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    const Ending kEndings[] = {
        {"Close", 0, true, false, "rows 1; 2"},
        {"the application's end", 0, false, false, "rows 1; 2"},
        {"the application's end, connected again after Close", 0, false, true, "rows 1; 2"},
        {"SIGTERM", SIGTERM, false, false, "rows 1"},
        {"SIGKILL", SIGKILL, false, false, "rows 1"},
    };
    for (const char* engine : {"old", "plugin"}) {
        for (const Ending& ending : kEndings) {
            SCOPED_TRACE(std::string(engine) + ", " + ending.name);
            ScratchFolder folder(MemoryBackedFolder());
            const std::string path = folder / "kept.db";
            const std::string use = std::string("engine ") + engine;
            {
                DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
                ASSERT_TRUE(app.Ready());
                ASSERT_EQ(use, app.Do(use));
                ASSERT_EQ("create 1 -> 0", WithoutMessage(app.Do("create " + path)));
                ASSERT_EQ("exec -> 0", WithoutMessage(app.Do("exec CREATE TABLE t (a integer)")));
                ASSERT_EQ("exec -> 0", WithoutMessage(app.Do("exec INSERT INTO t (a) VALUES (1)")));
                ASSERT_EQ("commit -> 0", WithoutMessage(app.Do("commit")));
                if (ending.reopens) {
                    ASSERT_EQ("closed", app.Do("close"));
                    ASSERT_EQ("connect 1 -> 0", WithoutMessage(app.Do("connect " + path)));
                }
                // Not committed:
                ASSERT_EQ("exec -> 0", WithoutMessage(app.Do("exec INSERT INTO t (a) VALUES (2)")));
                ASSERT_EQ("rows 1; 2 -> 0", WithoutMessage(app.Do("select SELECT a FROM t")));
                if (ending.closes) {
                    EXPECT_EQ("closed", app.Do("close"));
                }
                const ProgramResult end = ending.signal ? app.Kill(ending.signal) : app.Finish();
                EXPECT_EQ(!ending.signal, end.exited) << end.err;
                EXPECT_EQ(ending.signal, end.status) << end.err;
            }
            DatabaseSession next(DATABASE_SESSION_IMAGE, folder.path());
            ASSERT_TRUE(next.Ready());
            ASSERT_EQ(use, next.Do(use));
            EXPECT_EQ("connect 1 -> 0", WithoutMessage(next.Do("connect " + path)));
            EXPECT_EQ(std::string(ending.rowsLeft) + " -> 0", WithoutMessage(next.Do("select SELECT a FROM t")));
            EXPECT_TRUE(next.Finish().exited);
        }
    }
}

}  // namespace
