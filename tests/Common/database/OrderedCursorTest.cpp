// The ordered cursor (ORDER BY over the join cursor) against a plain
// reference sort, in memory and through merged runs in temporary files; and
// the ScrollableCursor copied from a RecordSet.
#include "CursorRows.h"
#include "TableEngine.h"

#include "Common/database/DataBindClasses.h"
#include "Common/database/DatabaseShutdownContext.h"
#include "Common/database/RuntimeSQLCursors.h"
#include "Common/kernel/IntrinsicClasses.h"
#include "Universal/CollationMap.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <random>

extern "C" {
int32_t scrollableCursorGetCount(RuntimeObject* object);
// Rows are numbered from 1 here, unlike the record set's columns, which RawRows below reads from
// 0. Row 0 and a row past the count give a null object, which Cell turns into "nil".
RuntimeObject* scrollableCursorGetRow(RuntimeObject* object, int32_t row);
void scrollableCursorConstructor(RuntimeObject* object, RuntimeObject* source);
stringStorage* getDatabaseRecordIndString(RuntimeObject* record, int32_t index);
}

namespace {

using fake::Integer;
using fake::Null;
using fake::Text;

// Fixture with a fresh engine and database for each test. The sort budget and the grouping switch
// are globals, so a test changes them for whatever runs next unless TearDown puts them back.
class Ordering : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This global points at a member of the fixture, so TearDown has to clear it before the
        // fixture is destroyed.
        tables::Current() = &engine;
        database.object = engine.NewDatabase();
    }
    void TearDown() override
    {
        // Restored here and not just at the end of a test: an ASSERT that fails returns early, and
        // the test with a budget of 16 never resets it itself.
        gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;
        gGroupWithoutSorting = true;
        delete getDBShutdownContext();
        tables::Current() = nullptr;
    }
    // Runs a SELECT and returns its rows as texts, with "|" between the columns. A refused
    // statement is reported with the database's error text and gives an empty list. It uses EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> Rows(const std::string& sql)
    {
        Held rs(databaseSQLSelect(database.db(), S(sql.c_str())));
        EXPECT_NE(nullptr, rs.object) << sql << ": " << Take(databaseErrorStringGetter(database.db(), 0));
        if (!rs.object) return {};
        return CursorRows(rs.rs());
    }

    // Declared before the database so that it outlives it: members are destroyed in reverse order.
    tables::Engine engine;
    Held database;
};

// Reference order for texts, by the weight of each byte and then by length: "ab" against "abc"
// ties on two weights, and 2 < 3 puts "ab" first. Zero means equal weights, not necessarily equal
// bytes, so callers go on to another column after a zero.
int CollatedCompare(const std::string& a, const std::string& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // The cast matters where char is signed: the byte 0x8A would index the map at -118 instead
        // of 138.
        const int wa = macLexoMap[(uint8_t)a[i]], wb = macLexoMap[(uint8_t)b[i]];
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Sorts the same 600 rows with std::stable_sort and with the engine, for four ORDER BY clauses and
// three budgets each, and expects identical rows in identical order.
TEST_F(Ordering, EqualsAPlainSortInMemoryAndThroughMergedRuns)
{
    // Rows of an integer, a text and a serial number; the serial keeps rows
    // apart, so the order is a total one.
    struct Row {
        int32_t n;
        std::string text;
        int32_t serial;
    };
    // A fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(4711);
    // The literal "\x8A" "b" is split on purpose: a hex escape takes as many hex digits as follow,
    // and b is one of them.
    const char* words[] = {"a", "B", "b", "ab", "abc", "Ab", "\x8A" "b", "z", "", "Z"};
    std::vector<Row> rows;
    std::vector<std::vector<fake::Value>> values;
    for (int i = 0; i < 600; ++i) {
        // The remainder is cast before 3 is taken off because the generator's result is unsigned;
        // n then runs from -3 to 3. With 7 numbers and 10 words there are at most 70 pairs for 600
        // rows, so ties that reach the later columns are certain.
        Row r = {(int32_t)(random() % 7) - 3, words[random() % 10], i};
        rows.push_back(r);
        values.push_back({Integer(r.n), Text(r.text), Integer(r.serial)});
    }
    engine.Add("r", {"n", "text", "serial"}, {3, 5, 3}, values);
    struct Order {
        const char* orderBy;
        int (*compare)(const Row&, const Row&);
    };
    // Rows that tie on the ORDER BY columns are expected in ascending order of the whole row,
    // column by column from the left, even when the key is DESC. With ORDER BY text, (-1, "a", 9)
    // comes before (2, "a", 5).
    auto byColumns = [](const Row& a, const Row& b) {
        if (a.n != b.n) return a.n < b.n ? -1 : 1;
        const int c = CollatedCompare(a.text, b.text);
        if (c) return c;
        return a.serial < b.serial ? -1 : a.serial > b.serial ? 1 : 0;
    };
    // Being static, this pointer can be used in the lambdas below without a capture. A lambda with
    // a capture would not convert to the plain function pointer that Order holds.
    static int (*columns)(const Row&, const Row&) = byColumns;
    const Order orders[] = {
        {"text", [](const Row& a, const Row& b) {
             const int c = CollatedCompare(a.text, b.text);
             return c ? c : columns(a, b);
         }},
        {"text DESC, 1", [](const Row& a, const Row& b) {
             // Swapping the arguments gives DESC. The 1 in the clause is a position in the select
             // list, so n is the second key, ascending.
             const int c = CollatedCompare(b.text, a.text);
             if (c) return c;
             return a.n != b.n ? (a.n < b.n ? -1 : 1) : columns(a, b);
         }},
        {"n DESC", [](const Row& a, const Row& b) { return a.n != b.n ? (a.n > b.n ? -1 : 1) : columns(a, b); }},
        {"serial DESC", [](const Row& a, const Row& b) { return b.serial - a.serial; }},
    };
    for (const Order& order : orders) {
        std::vector<Row> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const Row& a, const Row& b) { return order.compare(a, b) < 0; });
        std::vector<std::string> expected;
        for (const Row& r : sorted) expected.push_back(std::to_string(r.n) + "|" + r.text + "|" + std::to_string(r.serial));
        const std::string sql = std::string("SELECT n, text, serial FROM r ORDER BY ") + order.orderBy;
        // The budget may change how the rows are sorted but not the result: the default first,
        // then two far too small for 600 rows.
        for (long budget : {(long)kOrderedCursorMemoryBudget, 64L, 1000L}) {
            gOrderedCursorMemoryBudget = budget;
            EXPECT_EQ(expected, Rows(sql)) << sql << " with a budget of " << budget;
        }
    }
}

// Dates and times sort field by field and booleans false first, as WHERE
// compares them (they kept the order they came in, or its reverse), and
// NULL after every value, in one group.
TEST_F(Ordering, SortsDatesTimesAndBooleansByTheirValues)
{
    std::vector<std::vector<fake::Value>> values;
    const int days[] = {5, 1, 3, 1, 2};
    // Id 2 is 1999-01-03, so it sorts first by year although its day is not the lowest. Ids 1 and
    // 3 share 2004-01-01 and show the tie order, while their times, 1:01 and 1:03, differ only in
    // the minute.
    for (int i = 0; i < 5; ++i)
        values.push_back({Integer(i), fake::Date(i == 2 ? 1999 : 2004, 1, days[i]), fake::Boolean(i % 2 == 0),
                          fake::Time(days[i], i, 0)});
    values.push_back({Integer(5), Null(), Null(), Null()});
    engine.Add("d", {"id", "day", "flag", "at"}, {3, 8, 12, 9}, values);
    using Ids = std::vector<std::string>;
    struct Case {
        const char* orderBy;
        Ids ids;
    };
    // DESC also turns NULL round, so id 5 comes first there, but tied rows stay ascending: "day
    // DESC" still gives 1 before 3.
    const Case cases[] = {
        {"day", {"2", "1", "3", "4", "0", "5"}},
        {"day DESC", {"5", "0", "4", "1", "3", "2"}},
        {"flag, id", {"1", "3", "0", "2", "4", "5"}},
        {"flag DESC, id", {"5", "0", "2", "4", "1", "3"}},
        {"at", {"1", "3", "4", "2", "0", "5"}},
        {"at DESC", {"5", "0", "2", "4", "3", "1"}},
    };
    for (const Case& c : cases) {
        // In memory, and through runs merged from temporary files.
        for (long budget : {(long)kOrderedCursorMemoryBudget, 40L}) {
            gOrderedCursorMemoryBudget = budget;
            EXPECT_EQ(c.ids, Rows(std::string("SELECT id FROM d ORDER BY ") + c.orderBy))
                << c.orderBy << " with a budget of " << budget;
        }
    }
    // Grouping without the sort needs room for its groups, so the small budget must not carry over
    // into the next loop.
    gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;
    // Both ways of grouping must deliver the groups in key order with NULL last, not in the order
    // the rows were met.
    for (bool unsorted : {true, false}) {
        gGroupWithoutSorting = unsorted;
        EXPECT_EQ((Ids{"false|2", "true|3", "|1"}), Rows("SELECT flag, COUNT(*) FROM d GROUP BY flag"));
        EXPECT_EQ((Ids{"1999-01-03|1", "2004-01-01|2", "2004-01-02|1", "2004-01-05|1", "|1"}),
                  Rows("SELECT day, COUNT(*) FROM d GROUP BY day"));
    }
    // Numbers first, then texts, dates, and NULL last.
    engine.Add("m", {"v"}, {3}, {{Null()}, {Text("t")}, {Integer(2)}, {fake::Date(1, 1, 1)}, {Integer(1)}});
    EXPECT_EQ((Ids{"1", "2", "t", "0001-01-01", ""}), Rows("SELECT v FROM m ORDER BY v"));
    // An empty table gives a cursor already at its end, not a failed statement, which Rows would
    // report.
    engine.Add("e", {"v"}, {3}, {});
    EXPECT_EQ(Ids{}, Rows("SELECT v FROM e ORDER BY v"));
}

// A text of 40 characters cannot fit a budget of 16: it comes back empty, but its row is kept and
// still sorts by its id, ahead of 2 and 3. The shorter texts are unharmed.
TEST_F(Ordering, EmptiesAValueLongerThanTheWholeBudget)
{
    gOrderedCursorMemoryBudget = 16;
    engine.Add("w", {"id", "text"}, {3, 5},
               {{Integer(2), Text("short")}, {Integer(1), Text(std::string(40, 'x'))}, {Integer(3), Text("fits")}});
    EXPECT_EQ((std::vector<std::string>{"1|", "2|short", "3|fits"}), Rows("SELECT id, text FROM w ORDER BY id"));
}

TEST_F(Ordering, ServesMoreThanAHundredAndTwentyEightColumns)
{
    std::vector<std::string> names;
    std::vector<int32_t> types;
    std::vector<fake::Value> first, second;
    for (int i = 0; i < 130; ++i) {
        names.push_back("c" + std::to_string(i));
        types.push_back(3);
        first.push_back(Integer(i));
        second.push_back(Integer(-i));
    }
    engine.Add("wide", names, types, {first, second});
    // The second row has -1 in c1 against 1 in the first, so it is served first, and its last
    // column, index 129, reads -129.
    Held rs(databaseSQLSelect(database.db(), S("SELECT * FROM wide ORDER BY c1")));
    ASSERT_NE(nullptr, rs.object);
    EXPECT_EQ(130, cursorFieldCount(rs.rs(), 0));
    EXPECT_EQ("c129", fake::Text(CursorColumnName(rs.rs(), 129).GetStringStorage()));
    EXPECT_EQ("-129", fake::Text(CursorValueText(rs.rs(), 129).GetStringStorage()));
}

// Every value of every row, as its type and bytes: results compared bit
// for bit.
std::vector<std::string> RawRows(DatabaseObject* db, const std::string& sql)
{
    Held rs(databaseSQLSelect(db, S(sql.c_str())));
    EXPECT_NE(nullptr, rs.object) << sql;
    std::vector<std::string> out;
    if (!rs.object) return out;
    DatabaseCursorObject* cursor = rs.rs();
    for (; !cursorEOFGetter(cursor, 0); cursorMoveNext(cursor)) {
        std::string row;
        for (int32_t i = 0; i < cursorFieldCount(cursor, 0); ++i) {
            const void* data = nullptr;
            uint8_t type = 0;
            int32_t length = 0;
            // The bytes are turned into hex before releaseValueOp is called below, so nothing
            // keeps the pointer after the value is released.
            cursor->cursorTable->valueOp(cursor->dbCursor, i, &data, &type, &length);
            char hex[4];
            // The type is part of the text, so an integer and a text with the same bytes still
            // differ. Bytes also tell 0.0 from -0.0 and let a NaN match itself, which comparing
            // doubles would not.
            row += "|" + std::to_string(type) + ":";
            for (int32_t b = 0; data && b < length; ++b) {
                snprintf(hex, sizeof hex, "%02x", static_cast<const uint8_t*>(data)[b]);
                row += hex;
            }
            if (cursor->cursorTable->releaseValueOp) cursor->cursorTable->releaseValueOp(cursor->dbCursor);
        }
        out.push_back(row);
    }
    return out;
}

// Each statement runs through the sort first, as the reference, and then with the switch on. Equal
// rows alone would not show which way was taken, so the counter gGroupedWithoutSorting is checked
// as well.
TEST_F(Ordering, GroupingWithoutTheSortGivesWhatTheSortGives)
{
    // Tables of a key, two values and a serial. Where the keys or the
    // values could make the sort's result differ from one folded in the
    // rows' own order, the statement must go the sorted way.
    std::mt19937 random(90210);
    // Gives 0 to n - 1; n must not be 0.
    auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    struct Shape {
        const char* name;
        std::function<fake::Value()> key;
        std::function<fake::Value()> value;
        bool keysAllow;    // the keys let the groups be known without the sort
        // Multiples of 1/8 add up exactly in any order. Near 1e17 doubles lie 16 apart, so (0.1 +
        // 1e17) - 1e17 is 0 while (1e17 - 1e17) + 0.1 is 0.1. Zeros of either sign compare equal
        // and a NaN compares false with everything, so a minimum or maximum can depend on which
        // value came first.
        bool valuesAllow;  // the values fold to the same in any order
    };
    const char* words[] = {"a", "A", "ab", "Ab", "b", "\x8A" "b", "z", "Z", "zz"};
    const Shape shapes[] = {
        {"integers", [&] { return pick(9) ? Integer(pick(40) - 20) : Null(); },
         [&] { return pick(2) ? Integer(pick(100)) : fake::Double(pick(2000) / 8.0 - 100); }, true, true},
        {"texts", [&] { return pick(9) ? Text(words[pick(9)]) : Null(); },
         [&] { return pick(7) ? fake::Double(pick(64) * 0.25) : Text("no number"); }, true, true},
        {"numbers and texts", [&] { return pick(2) ? Integer(pick(5)) : Text(words[pick(9)]); },
         [&] { return Integer(pick(100)); }, false, true},
        {"doubles", [&] { return fake::Double(pick(6) * 0.5); }, [&] { return Integer(pick(100)); }, false, true},
        {"small integers", [&] { return fake::SmallInt((int16_t)pick(6)); }, [&] { return Integer(pick(100)); },
         false, true},
        {"empty texts", [&] { return pick(3) ? Text(words[pick(9)]) : Text(""); }, [&] { return Integer(1); },
         false, true},
        {"dates", [&] { return fake::Date(2000, 1, 1 + pick(3)); }, [&] { return Integer(1); }, false, true},
        {"inexact sums", [&] { return Integer(pick(5)); },
         [&] { return fake::Double(pick(2) ? 0.1 * pick(100) : 1e17 * (pick(3) - 1)); }, true, false},
        {"signed zeros", [&] { return Integer(pick(3)); }, [&] { return fake::Double(pick(2) ? 0.0 : -0.0); }, true, false},
        {"not a number", [&] { return Integer(pick(3)); },
         [&] { return fake::Double(pick(20) ? pick(50) : std::nan("")); }, true, false},
    };
    // Tables are named by the position of their shape. The checks after the loop use g0 and g1,
    // the integers and the texts, so those two must stay first.
    int table = 0;
    for (const Shape& shape : shapes) {
        const std::string name = "g" + std::to_string(table++);
        std::vector<std::vector<fake::Value>> values;
        // The elements of a braced list are evaluated from left to right, so the draws, and with
        // them the table, are the same on each run.
        for (int i = 0; i < 200; ++i) values.push_back({shape.key(), shape.value(), shape.value(), Integer(pick(3))});
        engine.Add(name, {"k", "v", "w", "s"}, {3, 7, 7, 3}, values);
        // The first statement folds values and also selects w and s, which are neither grouped nor
        // folded, so the row they are taken from must agree too. The second just counts, and the
        // values cannot stop it from skipping the sort.
        for (const std::string& select :
             {"SELECT k, COUNT(*), SUM(v), MIN(w), MAX(v), w, s FROM ", "SELECT COUNT(*), k, s FROM "}) {
            const std::string sql = select + name + " GROUP BY k";
            gGroupWithoutSorting = false;
            gOrderedCursorMemoryBudget = 1000;
            const std::vector<std::string> sorted = RawRows(database.db(), sql);
            gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;
            gGroupWithoutSorting = true;
            const long before = gGroupedWithoutSorting;
            EXPECT_EQ(sorted, RawRows(database.db(), sql)) << shape.name << ": " << sql;
            // Index 7 is the first character after "SELECT ": C of COUNT in the second statement,
            // k in the first.
            const bool exactFold = select[7] == 'C';  // no sums, minima or maxima
            // For "inexact sums" the first statement must be sorted and the second must not; for
            // "doubles" both must be sorted, because of the keys.
            EXPECT_EQ(shape.keysAllow && (exactFold || shape.valuesAllow), gGroupedWithoutSorting > before)
                << shape.name << ": " << sql;
            // What is kept of the groups beyond the budget: sorted instead.
            gOrderedCursorMemoryBudget = 200;
            const long small = gGroupedWithoutSorting;
            EXPECT_EQ(sorted, RawRows(database.db(), sql)) << shape.name << " in a small budget";
            // An unchanged counter shows that the statement fell back to the sort, even for the
            // three keys of "signed zeros".
            EXPECT_EQ(small, gGroupedWithoutSorting);
            gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;
        }
    }
    // A running average depends on the order of its values.
    const long before = gGroupedWithoutSorting;
    // The keys and values of g0 let SUM, MIN and MAX skip the sort above, so it is AVG alone that
    // rules it out here.
    const std::vector<std::string> averages = RawRows(database.db(), "SELECT k, AVG(v) FROM g0 GROUP BY k");
    EXPECT_EQ(before, gGroupedWithoutSorting);
    gOrderedCursorMemoryBudget = 1000;
    EXPECT_EQ(averages, RawRows(database.db(), "SELECT k, AVG(v) FROM g0 GROUP BY k"));
    gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;
    // Moving back and to the last group starts the statement over.
    Held groups(databaseSQLSelect(database.db(), S("SELECT k, COUNT(*) FROM g1 GROUP BY k")));
    ASSERT_NE(nullptr, groups.object);
    DatabaseCursorObject* cursor = groups.rs();
    cursorMoveNext(cursor);
    cursorMoveNext(cursor);
    // Two moves from the first row reach the third group; going back one and forward again must
    // land on the same key.
    const std::string third = fake::Text(CursorValueText(cursor, 0).GetStringStorage());
    CursorMovePrev(cursor);
    cursorMoveNext(cursor);
    EXPECT_EQ(third, fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
    CursorMoveLast(cursor);
    // The last group is the one of NULL, which reads as an empty text; this shape draws no empty
    // text as a key.
    EXPECT_EQ("", fake::Text(CursorValueText(cursor, 0).GetStringStorage()));
}

class Scrollable : public Ordering {
protected:
    // Copies what is left of a record set after the first rows are skipped. The constructor reads
    // the source to its end, and the source is released on return, so the copy must stand on its
    // own. The callers put the result in a Held.
    RuntimeObject* Copy(const std::string& sql, int skip)
    {
        Held rs(databaseSQLSelect(database.db(), S(sql.c_str())));
        for (int i = 0; i < skip; ++i) cursorMoveNext(rs.rs());
        RuntimeObject* scrollable = CreateInstance(ScrollableCursorClass());
        scrollableCursorConstructor(scrollable, rs.object);
        EXPECT_TRUE(cursorEOFGetter(rs.rs(), 0));
        return scrollable;
    }
    // Row and column both count from 1. A missing row gives "nil", which keeps it apart from a
    // cell that is empty.
    std::string Cell(RuntimeObject* scrollable, int32_t row, int32_t column)
    {
        Held record(scrollableCursorGetRow(scrollable, row));
        if (!record.object) return "nil";
        return Take(getDatabaseRecordIndString(record.object, column));
    }
};

TEST_F(Scrollable, CopiesTheRemainingRowsAsTexts)
{
    engine.Add("p", {"name", "n"}, {5, 3}, {{Text("ann"), Integer(1)}, {Text("bo"), Null()}, {Text(""), Integer(-3)}});
    Held all(Copy("SELECT * FROM p", 0));
    EXPECT_TRUE(supportsInterface(all.object, ListDataProviderClass()));
    EXPECT_EQ(3, scrollableCursorGetCount(all.object));
    EXPECT_EQ("bo", Cell(all.object, 2, 1));
    // NULL in n becomes an empty text in the copy, so it looks the same as the empty name in row
    // 3.
    EXPECT_EQ("", Cell(all.object, 2, 2));
    EXPECT_EQ("-3", Cell(all.object, 3, 2));
    EXPECT_EQ("nil", Cell(all.object, 0, 1));
    EXPECT_EQ("nil", Cell(all.object, 4, 1));

    // With "ann" skipped, the copy numbers its rows afresh: "bo" is row 1 of 2.
    Held rest(Copy("SELECT * FROM p", 1));
    EXPECT_EQ(2, scrollableCursorGetCount(rest.object));
    EXPECT_EQ("bo", Cell(rest.object, 1, 1));

    // A SELECT that finds nothing still gives a usable object, with a count of 0 and no row 1.
    Held none(Copy("SELECT * FROM p WHERE n = 7", 0));
    EXPECT_EQ(0, scrollableCursorGetCount(none.object));
    EXPECT_EQ("nil", Cell(none.object, 1, 1));
}

}  // namespace
