// Connect and CreateDatabaseFile on a ZEFADatabase that holds a database,
// through an application (images/database_session_image.c): a DatabaseFile
// naming the database it holds keeps it (True, the error cleared); one
// naming another database, or a new place, closes the first as Close does
// (committing what is pending) and opens that one; one that cannot be
// opened (missing, none, held elsewhere, not to be made) fails, saying
// why, with the first database still open. A second application checks
// what each database holds. Such a Connect once answered True and kept the
// first database (and an earlier error): the tables went on landing there.
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace {

// What another application reads from the database at `path`.
std::string ReadElsewhere(const std::string& folder, const std::string& path, const std::string& select)
{
    DatabaseSession other(DATABASE_SESSION_IMAGE, folder);
    if (!other.Ready() || other.Do("engine plugin") != "engine plugin") return "(no application)";
    const std::string connected = other.Do("connect " + path);
    if (WithoutMessage(connected) != "connect 1 -> 0") return connected;
    const std::string rows = WithoutMessage(other.Do("select " + select));
    other.Finish();
    return rows;
}

TEST(ConnectElsewhereImage, AnotherPlaceTakesThePlaceOfTheFirstOrTheFirstStays)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string lk3 = folder / "lk3.qzd", u5 = folder / "u5.qzd", fresh = folder / "fresh.qzd";
    DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
    ASSERT_TRUE(app.Ready());
    ASSERT_EQ("engine plugin", app.Do("engine plugin"));
    const std::string kOk = " -> 0 Success [00000]";

    // lk3, a database with a table t, made and let go.
    ASSERT_EQ("create 1 -> 0 ", app.Do("create " + lk3));
    ASSERT_EQ("exec" + kOk, app.Do("exec CREATE TABLE t (a integer)"));
    ASSERT_EQ("exec" + kOk, app.Do("exec INSERT INTO t VALUES (3)"));
    ASSERT_EQ("commit" + kOk, app.Do("commit"));
    ASSERT_EQ("closed", app.Do("close"));
    // u5, with changes not yet committed and a statement that failed.
    ASSERT_EQ("create 1 -> 0 ", app.Do("create " + u5));
    ASSERT_EQ("exec" + kOk, app.Do("exec CREATE TABLE u (b integer)"));
    ASSERT_EQ("exec" + kOk, app.Do("exec INSERT INTO u VALUES (5)"));
    ASSERT_EQ("rows -> 42 Error: Table t not found. [42S02]", app.Do("select SELECT a FROM t"));

    // Another existing database: u5 is closed, committed, and lk3 opened.
    EXPECT_EQ("connect 1 -> 0 ", app.Do("connect " + lk3));
    EXPECT_EQ("rows 3" + kOk, app.Do("select SELECT a FROM t"));
    EXPECT_EQ("exec" + kOk, app.Do("exec CREATE TABLE w (c integer)"));
    EXPECT_EQ("commit" + kOk, app.Do("commit"));
    EXPECT_EQ("rows 5 -> 0", ReadElsewhere(folder.path(), u5, "SELECT b FROM u")) << "u5 was committed and let go";
    EXPECT_EQ("rows -> 42", ReadElsewhere(folder.path(), u5, "SELECT c FROM w")) << "w went to lk3, not u5";

    // The database it holds, named again (by Connect or CreateDatabaseFile):
    // kept as it is, the earlier error cleared.
    EXPECT_EQ("rows -> 42", WithoutMessage(app.Do("select SELECT b FROM u")));
    EXPECT_EQ("connect 1 -> 0 ", app.Do("connect " + lk3));
    EXPECT_EQ("exec" + kOk, app.Do("exec INSERT INTO t VALUES (4)"));
    EXPECT_EQ("create 1 -> 0 ", app.Do("create " + lk3));
    EXPECT_EQ("rows 3; 4" + kOk, app.Do("select SELECT a FROM t")) << "nothing was made anew or rolled back";

    // A new place through CreateDatabaseFile: lk3 closed (the row 4
    // committed), a new volume file made and opened.
    EXPECT_EQ("create 1 -> 0 ", app.Do("create " + fresh));
    EXPECT_EQ("rows -> 0", WithoutMessage(app.Do("tables"))) << "a new database, no tables";
    EXPECT_EQ("exec" + kOk, app.Do("exec CREATE TABLE f (d integer)"));
    EXPECT_EQ("commit" + kOk, app.Do("commit"));
    EXPECT_EQ("exec" + kOk, app.Do("exec INSERT INTO f VALUES (6)"));
    EXPECT_EQ("rows 3; 4 -> 0", ReadElsewhere(folder.path(), lk3, "SELECT a FROM t"));

    // Places that cannot be opened: each says why, and the database held
    // stays open with what is pending.
    const std::string missing = folder / "missing.qzd";
    EXPECT_EQ("connect 0 -> 22 " + missing + " does not exist. [22023]", app.Do("connect " + missing));
    EXPECT_EQ("rows 6" + kOk, app.Do("select SELECT d FROM f"));
    EXPECT_EQ("connect 0 -> 22 A Database file was not specified [22023]", app.Do("connect"));
    EXPECT_EQ("rows 6" + kOk, app.Do("select SELECT d FROM f"));
    const std::string nowhere = folder / "nowhere/new.qzd";
    EXPECT_EQ("create 0 -> 72 cannot create the volume file " + nowhere + ": No such file or directory [72000]",
              app.Do("create " + nowhere));
    EXPECT_EQ("rows 6" + kOk, app.Do("select SELECT d FROM f"));
    {
        DatabaseSession holder(DATABASE_SESSION_IMAGE, folder.path());
        ASSERT_TRUE(holder.Ready());
        ASSERT_EQ("engine plugin", holder.Do("engine plugin"));
        ASSERT_EQ("connect 1 -> 0 ", holder.Do("connect " + u5));
        EXPECT_EQ("connect 0 -> 25 The database is already open elsewhere. [25000]", app.Do("connect " + u5));
        EXPECT_EQ("rows 6" + kOk, app.Do("select SELECT d FROM f"));
        EXPECT_TRUE(holder.Finish().exited);
    }
    struct stat info;
    EXPECT_NE(0, stat(missing.c_str(), &info)) << "nothing was made there";
    EXPECT_EQ("rollback" + kOk, app.Do("rollback"));
    EXPECT_EQ("rows -> 0", WithoutMessage(app.Do("select SELECT d FROM f"))) << "the row 6 was still pending";
    EXPECT_TRUE(app.Finish().exited);
}

}  // namespace
