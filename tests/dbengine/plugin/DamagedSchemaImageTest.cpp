// A database of the plug-in whose schema record of a table shows damage
// (one flipped bit, found from outside), through an application
// (images/database_session_image.c): its tables take no statement, each
// reporting the damage, and the listing of tables names them; nothing is
// written. The statements once ran under the columns the damaged schema
// left (a column not found, an INSERT committed without it).
#include "dbengine/RecordFileBytes.h"
#include "support/ProgramRun.h"
#include "tests/Common/database/images/DatabaseSession.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

namespace {

TEST(DamagedSchemaImage, TheTablesItDescribesReportTheDamage)
{
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ScratchFolder folder;
    const std::string path = folder / "d.qzd";
    DatabaseSession app(DATABASE_SESSION_IMAGE, folder.path());
    ASSERT_TRUE(app.Ready());
    ASSERT_EQ("engine plugin", app.Do("engine plugin"));
    ASSERT_EQ("create 1 -> 0 ", app.Do("create " + path));
    for (const char* sql : {"CREATE TABLE t (a integer, b varchar)", "INSERT INTO t VALUES (1, 'x')",
                            "CREATE TABLE u (k integer, s varchar)", "INSERT INTO u VALUES (5, 'five')", "COMMIT"})
        ASSERT_EQ("exec -> 0 Success [00000]", app.Do(std::string("exec ") + sql)) << sql;
    ASSERT_EQ("closed", app.Do("close"));

    // Bit 3 of the type byte of the first value (the table's name) of the
    // schema record of u's first column, row 10.
    std::string bytes = ReadTestFile(path);
    const size_t typeByte = FirstTypeByteOfRow(bytes, 10, true);
    ASSERT_NE(std::string::npos, typeByte);
    bytes[typeByte] ^= 8;
    ASSERT_TRUE(WriteTestFile(path, bytes));

    ASSERT_EQ(0u, app.Do("connect " + path).rfind("connect 1 -> 0", 0));
    const std::string kListing = " -> 72 Error: Damaged files of table _schema, which describes tables t and u. [72000]";
    const std::string kOfU = " -> 72 Error: Damaged files of table _schema, which describes table u. [72000]";
    EXPECT_EQ("rows" + kListing, app.Do("tables"));
    EXPECT_EQ("rows" + kListing, app.Do("select SELECT DISTINCT TableName FROM _schema WHERE TableName <> '_schema'"));
    EXPECT_EQ("rows" + kOfU, app.Do("select SELECT * FROM u"));
    EXPECT_EQ("rows" + kOfU, app.Do("select SELECT k FROM u"));
    EXPECT_EQ("exec" + kOfU, app.Do("exec INSERT INTO u VALUES (6, 'six')"));
    EXPECT_EQ("exec" + kListing, app.Do("exec DROP TABLE u"));
    EXPECT_EQ("exec -> 0 Success [00000]", app.Do("exec COMMIT"));
    ASSERT_EQ("closed", app.Do("close"));

    // With the bit as it was, u holds what it held.
    bytes[typeByte] ^= 8;
    ASSERT_TRUE(WriteTestFile(path, bytes));
    ASSERT_EQ(0u, app.Do("connect " + path).rfind("connect 1 -> 0", 0));
    EXPECT_EQ("rows 5|five -> 0 Success [00000]", app.Do("select SELECT k, s FROM u"));
    EXPECT_EQ("rows t; u -> 0 Success [00000]", app.Do("tables"));
    const ProgramResult end = app.Finish();
    EXPECT_TRUE(end.exited && end.status == 0) << end.err;
}

}  // namespace
