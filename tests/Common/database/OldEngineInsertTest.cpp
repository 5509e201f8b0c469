// Database.InsertRecord on the older built-in database as compiled code
// drives it: the same column-name literals row after row. The engine keeps
// the table cursor of the last INSERT and what its column names matched;
// rows must land where their keys say whatever else changed in between
// (other tables, the contents stream, the columns, a rollback, a reopening).
#include "OldEngineFixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <utility>

extern "C" {
void setDatabaseRecordColumn(RuntimeObject* record, stringStorage* name, stringStorage* value);
}

namespace {

using Pairs = std::vector<std::pair<const char*, std::string>>;

class OldEngineInsert : public OldEngine {
protected:
    // Each name's record is made once, as an image's literals are.
    stringStorage* Literal(const char* name)
    {
        stringStorage*& storage = literals[name];
        if (!storage) storage = S(name);
        return storage;
    }
    // The error Database.InsertRecord leaves, "0 " for none.
    std::string Insert(const char* table, const Pairs& pairs)
    {
        Held record(CreateInstance(DatabaseRecordClass()));
        for (const auto& pair : pairs)
            setDatabaseRecordColumn(record.object, Literal(pair.first), S(pair.second.c_str()));
        databaseInsertRecord(db(), Literal(table), record.object);
        return Error();
    }
    std::map<std::string, stringStorage*> literals;
};

std::string Padding(int key)
{
    return std::string(200, 'x') + std::to_string(key);
}

Rows Keys(const std::vector<int>& keys)
{
    Rows rows;
    for (int key : keys) rows.push_back(std::to_string(key));
    return rows;
}

TEST_F(OldEngineInsert, RowsGoWhereTheirKeysSayInWhateverOrderAndTableTheyCome)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer NOT NULL, pad varchar(250), PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Exec("CREATE TABLE u (id integer NOT NULL, pad varchar(250), PRIMARY KEY (id))"));
    // Rows of about 230 bytes in a shuffled order: dozens of leaves, each
    // row searched for from the root whichever leaf the last one went to.
    std::vector<int> keys;
    for (int key = 1; key <= 1500; ++key) keys.push_back(key);
    std::mt19937 random(65);
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<int> inT, inU;
    for (size_t i = 0; i < keys.size(); ++i) {
        const int key = keys[i];
        ASSERT_EQ("0 ", Insert("t", {{"id", std::to_string(key)}, {"pad", Padding(key)}})) << key;
        inT.push_back(key);
        if (i % 7 == 3) {
            ASSERT_EQ("0 ", Insert("u", {{"id", std::to_string(key)}, {"pad", Padding(key)}})) << key;
            inU.push_back(key);
        }
        // A key met before, wherever it went, is still found.
        if (i % 50 == 49) {
            ASSERT_EQ("2005 Insert failed: primary key violation",
                      Insert("t", {{"id", std::to_string(keys[i / 3])}, {"pad", "again"}}));
        }
        if (i % 500 == 499) {
            ASSERT_EQ("0 ", Exec("COMMIT"));
        }
    }
    std::sort(inT.begin(), inT.end());
    std::sort(inU.begin(), inU.end());
    EXPECT_EQ(Keys(inT), Query("SELECT id FROM t"));
    EXPECT_EQ(Keys(inU), Query("SELECT id FROM u"));
    for (int key : {1, 2, 750, 1499, 1500})
        EXPECT_EQ(Rows{std::to_string(key) + "|" + Padding(key)},
                  Query("SELECT id, pad FROM t WHERE id = " + std::to_string(key)));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Keys(inT), Query("SELECT id FROM t"));
}

TEST_F(OldEngineInsert, RowsFindTheirTableAfterTheContentsStreamChanged)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer NOT NULL, PRIMARY KEY (id))"));
    ASSERT_EQ("0 ", Insert("t", {{"id", "1"}}));
    // Enough tables for the contents records to spill into more blocks:
    // the record the kept cursor stood on moves, and tables come before it.
    const long before = FileLength(path);
    for (int i = 0; i < 600; ++i) {
        const std::string name = (i % 2 ? "a" : "z") + std::to_string(i);
        ASSERT_EQ("0 ", Exec("CREATE TABLE " + name + " (id integer NOT NULL, PRIMARY KEY (id))")) << name;
        if (i % 100 == 0) {
            ASSERT_EQ("0 ", Insert("t", {{"id", std::to_string(2 + i)}}));
        }
    }
    ASSERT_EQ("0 ", Insert("t", {{"id", "1000"}}));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_EQ("0 ", Insert("t", {{"id", "1001"}}));
    ASSERT_EQ("0 ", Exec("ROLLBACK"));
    ASSERT_EQ("0 ", Insert("t", {{"id", "1002"}}));
    const Rows expected = {"1", "2", "102", "202", "302", "402", "502", "1000", "1002"};
    EXPECT_EQ(expected, Query("SELECT id FROM t"));
    ASSERT_EQ("0 ", Exec("COMMIT"));
    EXPECT_GT(FileLength(path), before + 600L * 8192);
    for (int i = 0; i < 600; ++i) {
        const std::string name = (i % 2 ? "a" : "z") + std::to_string(i);
        ASSERT_EQ(Rows{}, Query("SELECT id FROM " + name)) << name;
    }
    ASSERT_TRUE(Reopen());
    ASSERT_EQ("0 ", Insert("t", {{"id", "3"}}));
    EXPECT_EQ((Rows{"1", "2", "3", "102", "202", "302", "402", "502", "1000", "1002"}), Query("SELECT id FROM t"));
}

TEST_F(OldEngineInsert, TheSameNamesMatchWhatTheColumnsAreNow)
{
    // Each step: a statement, or an INSERT of the pairs (with the same
    // name records throughout), and the error it leaves.
    struct Step {
        const char* sql;
        Pairs pairs;
        const char* error;
    };
    const Step steps[] = {
        {"CREATE TABLE c (id integer NOT NULL, a integer, PRIMARY KEY (id))", {}, "0 "},
        {nullptr, {{"id", "1"}, {"a", "1"}}, "0 "},
        {nullptr, {{"id", "2"}, {"z", "1"}}, "2003 Unknown column z"},
        {"ALTER TABLE c ADD z integer", {}, "0 "},
        {nullptr, {{"id", "2"}, {"z", "1"}}, "0 "},
        {"COMMIT", {}, "0 "},
        // Rows there would hold NULL in it; emptied, the table takes it.
        {"ALTER TABLE c ADD w integer NOT NULL",
         {},
         "2003 Unable to add the NOT NULL column w because table 'c' has rows"},
        {"DELETE FROM c", {}, "0 "},
        {"ALTER TABLE c ADD w integer NOT NULL", {}, "0 "},
        {nullptr, {{"id", "3"}, {"z", "1"}}, "2003 NotNull column violation"},
        {nullptr, {{"id", "3"}, {"z", "1"}, {"w", "1"}}, "0 "},
        {"ROLLBACK", {}, "0 "},
        {nullptr, {{"id", "3"}, {"z", "1"}, {"w", "1"}}, "2003 Unknown column w"},
        {nullptr, {{"id", "3"}, {"z", "1"}}, "0 "},
        // Other texts for the same columns.
        {nullptr, {{"ID", "4"}, {"Z", "1"}}, "0 "},
        {nullptr, {{"id", "5"}, {"z", "1"}}, "0 "},
        {nullptr, {{"z", "1"}}, "2003 NotNull column violation"},
        {nullptr, {{"id", "1"}}, "2005 Insert failed: primary key violation"},
    };
    for (const Step& step : steps) {
        const std::string what = step.sql ? step.sql : "insert " + std::to_string(step.pairs.size());
        EXPECT_EQ(step.error, step.sql ? Exec(step.sql) : Insert("c", step.pairs)) << what;
    }
    EXPECT_EQ((Rows{"1|1|", "2||1", "3||1", "4||1", "5||1"}), Query("SELECT id, a, z FROM c"));
    EXPECT_EQ((Rows{"a|3|false|false|0", "id|3|true|true|0", "z|3|false|false|0"}), Columns("c"));
}

// The engine's own INSERT as any caller of the engine interface reaches it,
// with pairs it made itself (a DatabaseRecord keeps one pair a name, and
// SQL refuses such a list before the engine sees it): pairs that name one
// column twice, in the same case or not, are refused (2005) and store
// nothing: the row would keep one of the two values and lose the other.
TEST_F(OldEngineInsert, TheEngineRefusesPairsThatNameAColumnTwice)
{
    ASSERT_EQ("0 ", Exec("CREATE TABLE t (id integer NOT NULL, a integer, PRIMARY KEY (id))"));
    const struct {
        const char* first;
        const char* second;
        const char* error;
    } cases[] = {
        {"a", "a", "2005 Insert failed: the column a is named twice"},
        {"a", "A", "2005 Insert failed: the column a is named twice"},
        {"id", "ID", "2005 Insert failed: the column id is named twice"},
    };
    int id = 1;
    for (const auto& c : cases) {
        const std::string what = std::string(c.first) + " and " + c.second;
        const std::string key = std::to_string(id++);
        DatabaseRecordColumn second = {nullptr, string(c.second), string("2"), 5};
        DatabaseRecordColumn first = {&second, string(c.first), string("1"), 5};
        DatabaseRecordColumn idPair = {&first, string("id"), string(key.c_str()), 5};
        OldDatabaseInsert(handle(), Literal("t"), &idPair);
        EXPECT_EQ(c.error, Error()) << what;
        EXPECT_EQ(Rows{}, Query("SELECT id, a FROM t")) << what;
    }
    // The same list without its second name is a row like any other.
    DatabaseRecordColumn a = {nullptr, string("a"), string("1"), 5};
    DatabaseRecordColumn idPair = {&a, string("id"), string("9"), 5};
    OldDatabaseInsert(handle(), Literal("t"), &idPair);
    EXPECT_EQ("0 ", Error());
    ASSERT_EQ("0 ", Exec("COMMIT"));
    ASSERT_TRUE(Reopen());
    EXPECT_EQ(Rows{"9|1"}, Query("SELECT id, a FROM t"));
}

}  // namespace
