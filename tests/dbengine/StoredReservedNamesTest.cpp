// Tables and columns an earlier build named with words now reserved (a
// database folder it made, tests/dbengine/formats/reserved-names) are
// reached by every kind of statement, as the engine shell runs them; only
// what is made from now on is refused such a name.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/tools/EngineShell.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

struct Step {
    const char* sql;
    const char* printed;  // what the shell prints for it
};

// Runs the steps in turn on the database, each checked.
void RunSteps(TovikDatabase& database, const Step* steps, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        std::ostringstream out;
        RunShellStatement(database, steps[i].sql, out);
        EXPECT_EQ(steps[i].printed, out.str()) << steps[i].sql;
    }
}

TEST(StoredReservedNames, EveryStatementReachesTablesAnEarlierBuildNamedSo)
{
    ScratchFolder scratch;
    const std::string folder = scratch / "db";
    fs::copy(std::string(QZ_FORMATS_DIR) + "/reserved-names", folder);
    std::string error;
    std::unique_ptr<TovikDatabase> database = OpenShellDatabase(folder, false, &error);
    ASSERT_TRUE(database) << error;

    const Step changes[] = {
        {"SELECT * FROM order", "_rowid | a | date\n1 | 1 | 2020-01-02\n2 | 2 | 2021-03-04\n! 00000 Success\n"},
        {"SELECT * FROM date", "_rowid | x\n1 | 10\n2 | 20\n! 00000 Success\n"},
        // Joined, by range names and by the tables' own names.
        {"SELECT o.a, d.x FROM order o, date d WHERE d.x = o.a * 10 ORDER BY x",
         "o.a | d.x\n1 | 10\n2 | 20\n! 00000 Success\n"},
        {"SELECT order.date FROM order, date AS dd WHERE order.a = 2 AND dd.x = 10",
         "order.date\n2021-03-04\n! 00000 Success\n"},
        {"INSERT INTO order (a, date) VALUES (3, '2022-05-06')", "! 00000 Success\n"},
        {"INSERT INTO date SELECT a * 10 FROM order WHERE a = 3", "! 00000 Success\n"},
        {"UPDATE order SET date = '1999-12-31' WHERE a = 1", "! 00000 Success\n"},
        {"UPDATE date SET x = x + 1", "! 00000 Success\n"},
        {"DELETE FROM date WHERE x = 21", "! 00000 Success\n"},
        {"CREATE INDEX bya ON order (a)", "! 00000 Success\n"},
        {"COMMIT", "! 00000 Success\n"},
        {"ALTER TABLE order ADD note varchar", "! 00000 Success\n"},
        {"ALTER TABLE order DROP date RESTRICT", "! 00000 Success\n"},
        {"COMMIT", "! 00000 Success\n"},
    };
    RunSteps(*database, changes, sizeof changes / sizeof changes[0]);

    // What was committed is what a fresh opening reads.
    database.reset();
    database = OpenShellDatabase(folder, false, &error);
    ASSERT_TRUE(database) << error;
    const Step after[] = {
        {"SELECT * FROM order WHERE a > 0", "_rowid | a | note\n1 | 1 | \n2 | 2 | \n3 | 3 | \n! 00000 Success\n"},
        {"SELECT x FROM date ORDER BY x", "x\n11\n31\n! 00000 Success\n"},
        {"DROP TABLE date", "! 00000 Success\n"},
        {"DROP TABLE order CASCADE", "! 00000 Success\n"},
        {"COMMIT", "! 00000 Success\n"},
        {"SELECT * FROM order", "! 42S02 Error: Table order not found.\n"},
        {"SELECT DISTINCT TableName FROM _schema WHERE TableName <> '_schema'", "TableName\n! 02000 No records found.\n"},
        // Nothing new takes such a name; and a word that names no table is
        // refused as any missing table is.
        {"CREATE TABLE order (a integer)", "! 07000 SQL Error: table name expected\n"},
        {"CREATE TABLE t (date date)", "! 07000 SQL Error: column name expected\n"},
        {"SELECT * FROM select", "! 42S02 Error: Table select not found.\n"},
        {"DELETE FROM where", "! 42S02 Error: Table where not found.\n"},
    };
    RunSteps(*database, after, sizeof after / sizeof after[0]);
}

}  // namespace
