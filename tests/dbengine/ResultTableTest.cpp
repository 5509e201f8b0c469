// Result tables: columns and rows by position, read-only rows, record sets
// owned by their rows, and the sort (type of the left value decides, ties
// keep their order); and the _TABLES catalogue table.
#include "dbengine/storage/TovikTempTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbengine/RowMaking.h"
#include "dbengine/storage/TovikTablesTable.h"

namespace {

// A result table of (key, tag) rows; tag is the insertion position.
struct KeyedTable {
    // The key column is declared String by default, even when the keys are integers, doubles or
    // booleans. The sort cases rely on this: -2,7,10 can only come out in number order if the
    // values' own type decides, not the column's.
    explicit KeyedTable(const std::vector<TovikValue>& keys, TovikDataType keyType = kTypeString)
    {
        table.AddColumn(string("Key"), keyType);
        table.AddColumn(string("Tag"), kTypeInteger);
        for (size_t i = 0; i < keys.size(); ++i) {
            // The tag is stored as an integer under column ID 1, so after a sort the Tags() text
            // tells where each row stood before.
            OwnedRow row{{0, keys[i]}, {1, Int((long)i)}};
            // Passing true hands the value objects to the table, so the row built here must not be
            // used for them afterwards.
            table.AddRow(row.values, true);
        }
    }
    // The values of one column, top to bottom.
    std::string Column(long column) const
    {
        std::string text;
        for (long row = 0; row < table.QtyRows(); ++row) {
            TovikValue value;
            // Rows are read with their position as the row ID. After a sort, reading IDs 0, 1, 2
            // therefore gives the new order from top to bottom.
            EXPECT_TRUE(table.GetValue((unsigned long)row, column, value));
            text += (row ? "," : "") + Str(value.GetString());
        }
        return text;
    }
    std::string Keys() const { return Column(0); }
    std::string Tags() const { return Column(1); }
    // The two lists pair up by position: the first direction belongs to the first column. A
    // direction of 1 sorts ascending and -1 descending.
    void Sort(std::initializer_list<long> columns, std::initializer_list<long> directions)
    {
        SimpleVector<long> keys, ways;
        for (long c : columns) keys.push_back(c);
        for (long d : directions) ways.push_back(d);
        table.Sort(keys, ways);
    }
    TovikTempTable table;
};

TEST(ResultTable, ColumnsAndRowsArePositions)
{
    TovikTempTable table;
    // AddColumn returns the number of columns after the addition, 1 and then 2, while the column
    // IDs checked below start at 0.
    EXPECT_EQ(1, table.AddColumn(string("Name"), kTypeString));
    EXPECT_EQ(2, table.AddColumn(string("Age"), kTypeInteger));
    ASSERT_EQ(2, table.QtyColumns());
    EXPECT_EQ("Name", Str(table.Column(0)->name));
    EXPECT_EQ(0u, table.Column(0)->columnID);
    EXPECT_EQ(1u, table.Column(1)->columnID);
    // A new column's default is a NULL that still carries the column's type: code 5 for String, 3
    // for Integer.
    EXPECT_EQ("5:NULL", Describe(table.Column(0)->defaultValue));
    EXPECT_EQ("3:NULL", Describe(table.Column(1)->defaultValue));
    // The lookup takes a column ID and returns a position, or -1 for an ID the table does not
    // have.
    EXPECT_EQ(1, table.FindColumnNumber(1));
    EXPECT_EQ(-1, table.FindColumnNumber(7));
    EXPECT_TRUE(table.Name().IsEmpty());

    for (long n = 0; n < 3; ++n) {
        OwnedRow row{{0, Text("x")}, {1, Int(n)}};
        // Copied: the caller keeps its values.
        EXPECT_EQ(n, table.AddRow(row.values, false, new TovikRecSet(new unsigned long[1]{(unsigned long)n + 10})));
        EXPECT_EQ(2u, row.values.count);
    }
    // Row IDs start at 0, so three rows end at ID 2.
    EXPECT_EQ(2u, table.LastRowID());
    SimpleVector<unsigned long> ids;
    table.GetRowIDs(ids);
    ASSERT_EQ(3u, ids.count);
    EXPECT_EQ(0u, ids.items[0]);
    EXPECT_EQ(2u, ids.items[2]);
    ASSERT_NE(nullptr, table.GetSourceRecSet(2));
    // Row n was given a record set holding n + 10, so row 2 must hold 12.
    EXPECT_EQ(12u, table.GetSourceRecSet(2)->rowIDs[0]);
    EXPECT_EQ(nullptr, table.GetSourceRecSet(3));

    // The value starts with a known text so that a refused read which still wrote to it would
    // show. The refusals cover a column below the range, a column past it and a row past the end.
    TovikValue value = Text("untouched");
    EXPECT_FALSE(table.GetValue(1, -1, value));
    EXPECT_FALSE(table.GetValue(1, 2, value));
    EXPECT_FALSE(table.GetValue(3, 0, value));
    EXPECT_EQ("untouched", Str(value.GetString()));
    ASSERT_TRUE(table.GetValue(1, 1, value));
    EXPECT_EQ("3:1", Describe(value));

    // Read-only: updates and deletions change nothing; handed-over values
    // are not kept (the sanitizer build would see them leak).
    OwnedRow change{{1, Int(99)}};
    table.UpdateRow(1, change.values, true);
    // With true the values are taken even though the update is ignored, so the caller's row ends
    // empty and has nothing left to delete.
    EXPECT_EQ(0u, change.values.count);
    table.DeleteRow(1);
    EXPECT_EQ(3, table.QtyRows());
    ASSERT_TRUE(table.GetValue(1, 1, value));
    EXPECT_EQ("3:1", Describe(value));
}

TEST(ResultTable, SortsByTheLeftValuesTypeInEitherDirection)
{
    struct Case {
        const char* what;
        std::vector<TovikValue> keys;
        long direction;
        const char* sorted;
    };
    // The keys are chosen so that a wrong comparison gives a different order. As text, 10 would
    // come before 9. By byte, B (66) comes before a (97). A NULL falls between M and O because it
    // compares as the word NULL.
    const Case cases[] = {
        {"integers ascending", {Int(10), Int(-2), Int(7)}, 1, "-2,7,10"},
        {"integers descending", {Int(10), Int(-2), Int(7)}, -1, "10,7,-2"},
        {"integers are signed, not text", {Int(9), Int(10), Int(-1)}, 1, "-1,9,10"},
        {"doubles", {Dbl(2.5), Dbl(-0.5), Dbl(10.25)}, 1, "-0.5,2.5,10.25"},
        {"strings by byte, case-sensitive", {Text("b"), Text("B"), Text("a")}, 1, "B,a,b"},
        {"NULL sorts as its text", {Text("O"), Null(kTypeString), Text("M")}, 1, "M,NULL,O"},
        {"booleans as TRUE and FALSE", {Bool(true), Bool(false)}, 1, "FALSE,TRUE"},
    };
    for (const Case& c : cases) {
        KeyedTable t(c.keys);
        t.Sort({0}, {c.direction});
        EXPECT_EQ(c.sorted, t.Keys()) << c.what;
    }
}

TEST(ResultTable, TiesKeepTheirOrderAndTheSecondKeyBreaksThem)
{
    // Many equal keys: an unstable sort would mix their tags.
    std::vector<TovikValue> keys;
    // The keys run 0,1,2,0,1,2 and so on, which gives fourteen zeros, thirteen ones and thirteen
    // twos.
    for (int i = 0; i < 40; ++i) keys.push_back(Int(i % 3));
    KeyedTable t(keys);
    t.Sort({0}, {1});
    std::string expected;
    // A stable sort lists the tags in steps of three within each key: 0,3,...,39, then 1,4,...,37,
    // then 2,5,...,38.
    for (int k = 0; k < 3; ++k)
        for (int i = k; i < 40; i += 3) expected += (expected.empty() ? "" : ",") + std::to_string(i);
    EXPECT_EQ(expected, t.Tags());

    KeyedTable two({Text("a"), Text("b"), Text("a"), Text("b")});
    // Rows a hold tags 0 and 2, rows b hold 1 and 3. The descending second key turns each pair
    // round, giving 2,0 and then 3,1.
    two.Sort({0, 1}, {1, -1});
    EXPECT_EQ("2,0,3,1", two.Tags()) << "the second key only orders equal first keys";

    KeyedTable untouched({Text("b"), Text("a")});
    untouched.Sort({}, {});
    EXPECT_EQ("b,a", untouched.Keys()) << "no key columns: no sort";
}

TEST(TablesTable, IsOneRowNamingItself)
{
    TovikTablesTable* table = GetTablesTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, GetTablesTable()) << "one shared instance";
    EXPECT_EQ("_TABLES", Str(table->Name()));
    EXPECT_EQ(1, table->QtyColumns());
    EXPECT_EQ(1, table->QtyRows());
    ASSERT_NE(nullptr, table->Column(0));
    EXPECT_EQ("TableName", Str(table->Column(0)->name));
    EXPECT_EQ("5:", Describe(table->Column(0)->defaultValue));
    EXPECT_EQ(nullptr, table->Column(1));
    SimpleVector<unsigned long> ids;
    // The list starts with a stray 77 to show that GetRowIDs replaces what the list held: one ID
    // must remain, and it is 1.
    ids.push_back(77);
    table->GetRowIDs(ids);
    ASSERT_EQ(1u, ids.count);
    EXPECT_EQ(1u, ids.items[0]);

    TovikValue value = Int(5);
    // This table's row IDs start at 1, unlike a result table's, so row 0 is refused here. Column 1
    // is refused because the table has one column.
    EXPECT_FALSE(table->GetValue(0, 0, value));
    EXPECT_FALSE(table->GetValue(1, 1, value));
    EXPECT_EQ("3:5", Describe(value)) << "a refused read leaves the value alone";
    ASSERT_TRUE(table->GetValue(1, 0, value));
    EXPECT_EQ("5:_TABLES", Describe(value));

    OwnedRow row{{0, Text("t")}};
    // The addition is refused with -1. As false was passed, the values stay with the row here,
    // which deletes them.
    EXPECT_EQ(-1, table->AddRow(row.values, false));
    table->DeleteRow(1);
    EXPECT_EQ(1, table->QtyRows());
    SimpleVector<unsigned long> columns;
    EXPECT_FALSE(table->AddIndex(string("i"), columns));
}

}  // namespace
