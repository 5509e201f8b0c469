// Connect and CreateDatabaseFile of a ZEFADatabase that fail, through an
// application (images/database_session_image.c, which carries the database
// plug-in): each says why in the Database's ErrorCode and ErrorMessage,
// with the status dbshell reports for the same place, and changes nothing
// there. They once returned False with ErrorCode 0 and no message.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* command;  // "connect" or "create", followed by the place
    const char* place;    // in the test's folder; none for no DatabaseFile
    std::function<void(const std::string&)> make;  // the place as the case finds it
    // ErrorCode, ErrorMessage with PATH standing for the place (a folder's
    // path as the runtime gives it ends with "/"), and the SQLSTATE.
    const char* code;
    const char* message;
    const char* state;
    bool shell;  // dbshell refuses the place too (it is no place dbshell makes)
};

const Case kCases[] = {
    {"no DatabaseFile", "connect", nullptr, nullptr, "22", "A Database file was not specified", "22023", false},
    {"a path that does not exist", "connect", "missing.qzd", nullptr, "22", "PATH does not exist.", "22023", false},
    {"a file that is no database", "connect", "notes.txt",
     [](const std::string& path) { WriteTestFile(path, "not a database\n"); }, "22",
     "PATH is neither a database folder nor a volume file", "22023", true},
    {"an empty folder", "connect", "empty", [](const std::string& path) { mkdir(path.c_str(), 0700); }, "22",
     "PATH/ holds no database.", "22023", false},
    {"a new volume file in a folder that does not exist", "create", "nowhere/new.qzd", nullptr, "72",
     "cannot create the volume file PATH: No such file or directory", "72000", true},
};

std::string WithPlace(std::string text, const std::string& path)
{
    const size_t at = text.find("PATH");
    return at == std::string::npos ? text : text.replace(at, 4, path);
}

TEST(ConnectFailuresImage, EachFailureSaysWhyAndChangesNothing)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
    ASSERT_TRUE(app.Ready());
    ASSERT_EQ("engine plugin", app.Do("engine plugin"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.place ? folder / c.place : std::string();
        if (c.make) c.make(path);
        const std::string before = path.empty() ? "" : ReadTestFile(path);
        const std::string message = WithPlace(c.message, path);
        EXPECT_EQ(std::string(c.command) + " 0 -> " + c.code + " " + message + " [" + c.state + "]",
                  app.Do(std::string(c.command) + (path.empty() ? "" : " " + path)));
        if (path.empty()) continue;
        struct stat info;
        if (!c.make)
            EXPECT_NE(0, stat(path.c_str(), &info)) << "nothing was made";
        else
            EXPECT_EQ(before, ReadTestFile(path)) << "the place is as it was";
        if (c.shell) {
            const ProgramResult shell = RunProgram(DBSHELL, "dbshell", {path}, folder.path(), "/dev/null");
            EXPECT_EQ(2, shell.status);
            EXPECT_EQ("dbshell: " + message + "\n", shell.err);
        }
    }
    // The empty folder stays empty.
    EXPECT_EQ(0, rmdir((folder / "empty").c_str()));
}

// A database another application holds: refused with the status dbshell
// gives, until that application lets go of it.
TEST(ConnectFailuresImage, ADatabaseOpenElsewhereIsRefusedUntilItIsClosed)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string path = folder / "held.qzd";
    DatabaseSession holder(DATABASE_SESSION_IMAGE, folder.path()), app(DATABASE_SESSION_IMAGE, folder.path());
    ASSERT_TRUE(holder.Ready());
    ASSERT_TRUE(app.Ready());
    ASSERT_EQ("engine plugin", holder.Do("engine plugin"));
    ASSERT_EQ("engine plugin", app.Do("engine plugin"));
    ASSERT_EQ("create 1 -> 0 ", holder.Do("create " + path));
    ASSERT_EQ("exec -> 0 Success [00000]", holder.Do("exec CREATE TABLE t (a integer)"));
    ASSERT_EQ("exec -> 0 Success [00000]", holder.Do("exec INSERT INTO t VALUES (7)"));
    ASSERT_EQ("exec -> 0 Success [00000]", holder.Do("exec COMMIT"));
    const std::string before = ReadTestFile(path);

    const char kHeld[] = " -> 25 The database is already open elsewhere. [25000]";
    EXPECT_EQ(std::string("connect 0") + kHeld, app.Do("connect " + path));
    EXPECT_EQ(std::string("create 0") + kHeld, app.Do("create " + path));
    const ProgramResult shell = RunProgram(DBSHELL, "dbshell", {path}, folder.path(), "/dev/null");
    EXPECT_EQ(2, shell.status);
    EXPECT_EQ("dbshell: The database is already open elsewhere.\n", shell.err);
    EXPECT_EQ(before, ReadTestFile(path));

    EXPECT_EQ("closed", holder.Do("close"));
    EXPECT_EQ("connect 1 -> 0 ", app.Do("connect " + path));
    EXPECT_EQ("rows 7 -> 0 Success [00000]", app.Do("select SELECT a FROM t"));
    EXPECT_TRUE(holder.Finish().exited);
    EXPECT_TRUE(app.Finish().exited);
}

}  // namespace
