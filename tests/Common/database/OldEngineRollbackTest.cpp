// ROLLBACK on the older built-in database through the runtime's SQL layer:
// a new file is whole before its first change, a rollback undoes tables and
// columns as well as rows and leaves nothing that reports success without
// its row, and a rollback that fails leaves the database refusing
// everything with an error until the file is opened again.
#include "OldEngineFixture.h"

#include "Universal/PurgeableObject.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

// One step: a statement and what it leaves ("code message"), a SELECT and
// its rows joined by "," (or "none: code message"), or "reopen" and 1 when
// the file opened again.
struct Step {
    const char* what;
    const char* expected;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

std::string Joined(const Rows& rows)
{
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out;
}

class OldEngineRollback : public OldEngine {
protected:
    std::string Run(const std::string& what)
    {
        if (what == "reopen") return Reopen() ? "1" : "0";
        if (what.compare(0, 7, "SELECT ") == 0) return Joined(Query(what));
        return Exec(what);
    }
};

TEST_F(OldEngineRollback, UndoesEverythingOfItsTransactionAndNothingElse)
{
    const char* const kKeyed = "CREATE TABLE t (id integer, a integer, PRIMARY KEY (id))";
    const Sequence sequences[] = {
        {"a rollback right after the file was made",
         {{"ROLLBACK", "0 "}, {"reopen", "1"}, {"CREATE TABLE t (id integer)", "0 "}}},
        {"a table made and rolled back",
         {{"CREATE TABLE t (id integer, a integer)", "0 "},
          {"ROLLBACK", "0 "},
          {"reopen", "1"},
          {"SELECT id FROM t", "none: 202 Invalid table t"}}},
        {"no row goes into a table whose creation was rolled back",
         {{"CREATE TABLE t (id integer, a integer)", "0 "},
          {"ROLLBACK", "0 "},
          {"INSERT INTO t (id, a) VALUES (5, 1)", "2003 Unknown table t"},
          {"COMMIT", "0 "},
          {"reopen", "1"},
          {"CREATE TABLE t (id integer, a integer)", "0 "},
          {"INSERT INTO t (id, a) VALUES (5, 1)", "0 "},
          {"COMMIT", "0 "},
          {"reopen", "1"},
          {"SELECT id, a FROM t", "5|1"}}},
        {"a keyed table and its row rolled back together",
         {{kKeyed, "0 "},
          {"INSERT INTO t (id, a) VALUES (5, 1)", "0 "},
          {"ROLLBACK", "0 "},
          {"SELECT id, a FROM t", "none: 202 Invalid table t"},
          {"INSERT INTO t (id, a) VALUES (6, 1)", "2003 Unknown table t"},
          {"ROLLBACK", "0 "},
          {"INSERT INTO t (id, a) VALUES (7, 1)", "2003 Unknown table t"},
          {"INSERT INTO t (id, a) VALUES (8, 1)", "2003 Unknown table t"},
          {"reopen", "1"}}},
        {"rows rolled back again and again in a committed keyed table",
         {{kKeyed, "0 "},
          {"COMMIT", "0 "},
          {"INSERT INTO t (id, a) VALUES (5, 1)", "0 "},
          {"ROLLBACK", "0 "},
          {"INSERT INTO t (id, a) VALUES (6, 1)", "0 "},
          {"ROLLBACK", "0 "},
          {"INSERT INTO t (id, a) VALUES (5, 2)", "0 "},
          {"INSERT INTO t (id, a) VALUES (8, 1)", "0 "},
          {"SELECT id, a FROM t", "5|2,8|1"},
          {"COMMIT", "0 "},
          {"reopen", "1"},
          {"SELECT id, a FROM t", "5|2,8|1"}}},
        {"a column added and rolled back",
         {{"CREATE TABLE t (id integer, a integer)", "0 "},
          {"COMMIT", "0 "},
          {"ALTER TABLE t ADD COLUMN c integer", "0 "},
          {"ROLLBACK", "0 "},
          {"INSERT INTO t (id, a, c) VALUES (2, 2, 2)", "2003 Unknown column c"},
          {"INSERT INTO t (id, a) VALUES (3, 3)", "0 "},
          {"ALTER TABLE t ADD COLUMN c integer", "0 "},
          {"INSERT INTO t (id, a, c) VALUES (4, 4, 4)", "0 "},
          {"COMMIT", "0 "},
          {"reopen", "1"},
          {"SELECT id, a, c FROM t", "3|3|,4|4|4"}}},
        {"a table made again after its creation was rolled back",
         {{"CREATE TABLE t (id integer)", "0 "},
          {"COMMIT", "0 "},
          {"CREATE TABLE t2 (id integer, s varchar)", "0 "},
          {"INSERT INTO t2 (id, s) VALUES (1, 'lost')", "0 "},
          {"ROLLBACK", "0 "},
          {"CREATE TABLE t2 (n integer, s varchar)", "0 "},
          {"INSERT INTO t2 (n, s) VALUES (2, 'kept')", "0 "},
          {"COMMIT", "0 "},
          {"reopen", "1"},
          {"SELECT * FROM t2", "2|kept"}}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        ASSERT_TRUE(Recreate());
        for (const Step& step : sequence.steps) EXPECT_EQ(step.expected, Run(step.what)) << step.what;
    }
}

TEST_F(OldEngineRollback, ARollbackThatFailsRefusesEverythingUntilTheFileIsOpenedAgain)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer, s varchar, PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Exec("INSERT INTO t (id, s) VALUES (1, 'one')"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    const std::string pad(600, 'p');
    for (int i = 2; i < 40; ++i)
        ASSERT_EQ("0 ", Exec("INSERT INTO t (id, s) VALUES (" + std::to_string(i) + ", '" + pad + "')"));
    // The blocks written out under memory pressure have their committed
    // images in the journal; one of them is damaged on the disk.
    while (purgableObject::PurgeLeastRecentlyUsed()) {
    }
    const std::string journal = path + "-journal";
    ASSERT_LT(10000, FileLength(journal));
    const long damaged = 84 + 12 + 100;
    int fd = open(journal.c_str(), O_RDWR);
    ASSERT_LE(0, fd);
    char byte = 0;
    ASSERT_EQ(1, pread(fd, &byte, 1, damaged));
    const char flipped = (char)(byte ^ 0x40);
    ASSERT_EQ(1, pwrite(fd, &flipped, 1, damaged));

    Held open(databaseSQLSelect(db(), S("SELECT id FROM t")));
    ASSERT_NE(nullptr, open.object);
    EXPECT_EQ("2001 Rollback failed: the database file could not be written", Exec("ROLLBACK"));
    const std::string refused = "2001 The database file could not be written: it must be opened again before it is used";
    const char* const statements[] = {
        "INSERT INTO t (id, s) VALUES (100, 'x')",
        "UPDATE t SET s = 'x' WHERE id = 1",
        "DELETE FROM t WHERE id = 1",
        "CREATE TABLE u (id integer)",
        "ALTER TABLE t ADD COLUMN c integer",
        "COMMIT",
        "ROLLBACK",
    };
    for (const char* sql : statements) EXPECT_EQ(refused, Exec(sql)) << sql;
    cursorDeleteRecord(open.rs());
    EXPECT_EQ(refused, Error());
    // SELECT finds no table to read, and the engine says why.
    EXPECT_EQ(Rows{"none: 202 Invalid table t"}, Query("SELECT id FROM t"));
    EXPECT_EQ(kOldErrorInternal, OldDatabaseErrorCode(handle()));

    // The journal mended, the next opening finishes the rollback.
    ASSERT_EQ(1, pwrite(fd, &byte, 1, damaged));
    close(fd);
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Rows{"1|one"}, Query("SELECT id, s FROM t"));
    EXPECT_EQ("0 ", Exec("INSERT INTO t (id, s) VALUES (2, 'two')"));
    EXPECT_EQ("0 ", Exec("COMMIT"));
    EXPECT_EQ((Rows{"1|one", "2|two"}), Query("SELECT id, s FROM t"));
}

}  // namespace
