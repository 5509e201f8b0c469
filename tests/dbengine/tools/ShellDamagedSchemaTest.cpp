// The engine shell on a database, a volume file or a folder, whose schema
// record of a table's first column shows damage (bit 3 of the type byte of
// its table's name flipped, as found from outside): every statement on a
// table it may describe wrongly reports the damage and nothing is written.
// The statements once ran under the columns the damaged schema left:
// `SELECT * FROM u` showed u without k, `SELECT k FROM u` gave 42S22, and
// an INSERT into u was committed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/RecordFileBytes.h"
#include "support/ProgramRun.h"

namespace {

TEST(ShellDamagedSchema, StatementsOnTheTablesReportTheDamageAndWriteNothing)
{
    for (bool inVolume : {true, false}) {
        SCOPED_TRACE(inVolume ? "a volume file" : "a folder");
        ScratchFolder scratch;
        const std::string db = scratch / "db";
        const std::string make = scratch / "make.sql";
        ASSERT_TRUE(WriteTestFile(make, "CREATE TABLE t (a integer, b varchar); INSERT INTO t VALUES (1, 'x');\n"
                                        "CREATE TABLE u (k integer, s varchar); INSERT INTO u VALUES (5, 'five');\n"
                                        "COMMIT;\n"));
        std::vector<std::string> arguments = {db, make};
        if (!inVolume) arguments.insert(arguments.begin(), "--new-folder");
        ASSERT_EQ(0, RunProgram(DBSHELL, "dbshell", arguments, scratch.path()).status);
        const std::string file = inVolume ? db : db + "/_schema.dat";
        std::string bytes = ReadTestFile(file);
        const size_t typeByte = FirstTypeByteOfRow(bytes, 10, inVolume);
        ASSERT_NE(std::string::npos, typeByte) << "u's first column is row 10 of the schema";
        bytes[typeByte] ^= 8;
        ASSERT_TRUE(WriteTestFile(file, bytes));

        const std::string statements = scratch / "statements.sql";
        ASSERT_TRUE(WriteTestFile(statements, "SELECT * FROM _schema;\nSELECT * FROM u;\nSELECT k FROM u;\n"
                                              "INSERT INTO u VALUES (6, 'six');\nCOMMIT;\nSELECT * FROM t;\n"));
        const ProgramResult damaged = RunProgram(DBSHELL, "dbshell", {db, statements}, scratch.path());
        EXPECT_EQ(1, damaged.status) << damaged.err;
        const std::string listing = "! 72000 Error: Damaged files of table _schema, which describes tables t and u.";
        const std::string ofU = "! 72000 Error: Damaged files of table _schema, which describes table u.";
        EXPECT_EQ((std::vector<std::string>{listing, ofU, ofU, ofU, "! 00000 Success",
                                            "! 72000 Error: Damaged files of table _schema, which describes table t."}),
                  SplitLines(damaged.out));

        // With the bit as it was, u holds what it held.
        bytes[typeByte] ^= 8;
        ASSERT_TRUE(WriteTestFile(file, bytes));
        const std::string check = scratch / "check.sql";
        ASSERT_TRUE(WriteTestFile(check, "SELECT k, s FROM u;\n"));
        const ProgramResult after = RunProgram(DBSHELL, "dbshell", {db, check}, scratch.path());
        EXPECT_EQ(0, after.status) << after.err;
        EXPECT_EQ((std::vector<std::string>{"k | s", "5 | five", "! 00000 Success"}), SplitLines(after.out));
    }
}

}  // namespace
