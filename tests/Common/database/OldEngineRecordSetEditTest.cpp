// Edits of a RecordSet's row over the older built-in database, as a
// data-entry form makes them: every Update changes the row the RecordSet is
// on, however often, and afterwards the RecordSet reads that row as now
// stored; DeleteRecord after an Update deletes it, and a move goes on from
// where the RecordSet was. A row that is no longer there is refused with an
// error, by Update and DeleteRecord alike, and an Update past the last row
// too. The engine writes a changed row as a new copy and deletes the old
// one: the RecordSet once stayed on the deleted copy, so that a second
// Update (or a DeleteRecord) changed nothing and reported no error.
#include "OldEngineFixture.h"

#include "Common/database/EngineValues.h"

#include <utility>

namespace {

// One thing the application does with the RecordSet, the error it leaves
// (a move leaves the last one as it was) and the row the RecordSet then
// stands on.
struct Step {
    enum Kind { kNext, kPrevious, kUpdate, kDelete, kExecute } kind;
    std::vector<std::pair<int32_t, const char*>> edits;  // 1-based field and text, for kUpdate
    const char* error;
    const char* row;
    const char* sql = nullptr;  // for kExecute
};

Step Next(const char* row) { return {Step::kNext, {}, nullptr, row}; }
Step Previous(const char* row) { return {Step::kPrevious, {}, nullptr, row}; }
Step Update(std::vector<std::pair<int32_t, const char*>> edits, const char* row, const char* error = "0 ")
{
    return {Step::kUpdate, std::move(edits), error, row};
}
Step Delete(const char* error = "0 ") { return {Step::kDelete, {}, error, nullptr}; }
// A statement the application runs on the same Database meanwhile.
Step Execute(const char* sql, const char* row) { return {Step::kExecute, {}, "0 ", row, sql}; }

struct Case {
    const char* name;
    bool keyed;
    std::vector<Step> steps;
    Rows after;  // SELECT id, s, n FROM t
    const char* query = "SELECT id, s, n FROM t";
    std::vector<const char*> setup = {};  // statements before the query
};

class OldEngineRecordSetEdit : public OldEngine {
protected:
    // t (id, s, n) with rows 1|a|1, 2|b|2, 3|c|3; keyed by id or not.
    void MakeTable(bool keyed)
    {
        ASSERT_EQ("0 ", Exec(std::string("CREATE TABLE t (id integer, s varchar, n integer") +
                             (keyed ? ", PRIMARY KEY (id))" : ")")));
        for (const char* row : {"(1, 'a', 1)", "(2, 'b', 2)", "(3, 'c', 3)"})
            ASSERT_EQ("0 ", Exec(std::string("INSERT INTO t (id, s, n) VALUES ") + row));
        ASSERT_EQ("0 ", Exec("COMMIT"));
    }

    // The current row as the engine holds it (not the pending edits), or
    // "EOF".
    static std::string StoredRow(DatabaseCursorObject* rs)
    {
        if (cursorEOFGetter(rs, 0)) return "EOF";
        std::string row;
        for (int32_t i = 0; i < cursorFieldCount(rs, 0); ++i) {
            const void* data = nullptr;
            EngineValue value = {nullptr, 0, 0};
            rs->cursorTable->valueOp(rs->dbCursor, i, &data, &value.type, &value.length);
            value.data = static_cast<const uint8_t*>(data);
            row += (i ? "|" : "") + fake::Text(EngineValueText(value).GetStringStorage());
            if (rs->cursorTable->releaseValueOp) rs->cursorTable->releaseValueOp(rs->dbCursor);
        }
        return row;
    }

    // The case from a new file: its steps on the RecordSet of its query,
    // then the table, and the same once committed and opened again.
    void Run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Recreate());
        MakeTable(c.keyed);
        for (const char* sql : c.setup) ASSERT_EQ("0 ", Exec(sql));
        {
            Held rs(databaseSQLSelect(db(), S(c.query)));
            ASSERT_NE(nullptr, rs.object) << Error();
            int number = 0;
            for (const Step& step : c.steps) {
                SCOPED_TRACE("step " + std::to_string(++number));
                switch (step.kind) {
                case Step::kNext: cursorMoveNext(rs.rs()); break;
                case Step::kPrevious: CursorMovePrev(rs.rs()); break;
                case Step::kDelete: cursorDeleteRecord(rs.rs()); break;
                case Step::kExecute: databaseSQLExecute(db(), S(step.sql)); break;
                case Step::kUpdate:
                    cursorEdit(rs.rs());
                    for (const auto& edit : step.edits) {
                        Held field(cursorGetFieldByIndex(rs.rs(), edit.first));
                        cursorFieldStringValueSetter(field.field(), 0, S(edit.second));
                    }
                    cursorUpdate(rs.rs());
                    break;
                }
                if (step.error) {
                    EXPECT_EQ(step.error, Error());
                }
                if (step.row) {
                    EXPECT_EQ(step.row, StoredRow(rs.rs()));
                }
            }
        }
        EXPECT_EQ(c.after, Query("SELECT id, s, n FROM t ORDER BY id"));
        // What the RecordSet wrote is in the file.
        ASSERT_EQ("0 ", Exec("COMMIT"));
        ASSERT_TRUE(Reopen());
        EXPECT_EQ(c.after, Query("SELECT id, s, n FROM t ORDER BY id"));
    }
};


const char* const kGone = "2003 Update failed: the row is no longer in the table";
const char* const kDeletedGone = "2003 Delete failed: the row is no longer in the table";
const char* const kNoRowToDelete = "2003 Delete failed: there is no current row";

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"twice and more on one row, then on",
         true,
         {Next("2|b|2"), Update({{2, "x"}}, "2|x|2"), Update({{3, "5"}}, "2|x|5"),
          Update({{3, "abc"}}, "2|x|5", "2003 Invalid number format"), Update({{2, "y"}, {3, "6"}}, "2|y|6"),
          Next("3|c|3"), Update({{2, "z"}}, "3|z|3"), Next("EOF")},
         {"1|a|1", "2|y|6", "3|z|3"}},
        {"deleted after an update",
         true,
         {Update({{2, "x"}}, "1|x|1"), Delete(), Next("2|b|2"), Update({{3, "7"}}, "2|b|7"), Next("3|c|3")},
         {"2|b|7", "3|c|3"}},
        {"updated after it was deleted",
         true,
         {Delete(), Update({{2, "x"}}, nullptr, kGone), Next("2|b|2")},
         {"2|b|2", "3|c|3"}},
        {"twice after a move back",
         true,
         {Next("2|b|2"), Next("3|c|3"), Previous("2|b|2"), Update({{2, "x"}}, "2|x|2"), Update({{3, "7"}}, "2|x|7"),
          Next("3|c|3")},
         {"1|a|1", "2|x|7", "3|c|3"}},
        // A changed key puts the row elsewhere in the table: the RecordSet
        // follows it, and its moves go on from where it was, meeting
        // neither row again.
        {"its key changed, forwards and back",
         true,
         {Update({{1, "10"}}, "10|a|1"), Update({{2, "k"}}, "10|k|1"), Next("2|b|2"), Update({{1, "0"}}, "0|b|2"),
          Update({{3, "9"}}, "0|b|9"), Next("3|c|3"), Next("EOF")},
         {"0|b|9", "3|c|3", "10|k|1"}},
        {"its key changed, then deleted and the key taken again",
         true,
         {Update({{1, "10"}}, "10|a|1"), Delete(), Next("2|b|2"), Update({{1, "10"}}, "10|b|2"),
          Update({{1, "3"}}, "10|b|2", "2005 Update failed: primary key violation"), Next("3|c|3"), Next("EOF")},
         {"3|c|3", "10|b|2"}},
        // What a statement did to the row since is what the RecordSet reads
        // and changes; a row a statement deleted is gone for it too.
        {"changed by a statement after an update",
         true,
         {Update({{2, "x"}}, "1|x|1"), Execute("UPDATE t SET n = 9 WHERE id = 1", "1|x|9"), Update({{2, "y"}}, "1|y|9"),
          Next("2|b|2")},
         {"1|y|9", "2|b|2", "3|c|3"}},
        {"deleted by a statement after an update",
         true,
         {Update({{2, "x"}}, "1|x|1"), Execute("DELETE FROM t WHERE id = 1", nullptr),
          Update({{2, "y"}}, nullptr, kGone), Next("2|b|2"), Update({{2, "y"}}, "2|y|2")},
         {"2|y|2", "3|c|3"}},
        // DeleteRecord once reported nothing there, as if it had deleted.
        {"deleted by a statement, then by the RecordSet",
         true,
         {Next("2|b|2"), Execute("DELETE FROM t WHERE id = 2", nullptr),
          Delete(kDeletedGone), Next("3|c|3")},
         {"1|a|1", "3|c|3"}},
        {"without a key, twice and more on one row",
         false,
         {Next("2|b|2"), Update({{2, "x"}}, "2|x|2"), Update({{3, "5"}}, "2|x|5"), Update({{1, "20"}}, "20|x|5"),
          Next("3|c|3"), Next("EOF")},
         {"1|a|1", "3|c|3", "20|x|5"}},
        // Past the last row the RecordSet stays there (a further move once
        // started again from the first row), and an Update or a
        // DeleteRecord is refused (DeleteRecord once did nothing there and
        // left the error of the step before).
        {"past the last row",
         true,
         {Next("2|b|2"), Next("3|c|3"), Next("EOF"), Next("EOF"),
          Update({{2, "x"}}, "EOF", "2003 Update failed: there is no current row"), Delete(kNoRowToDelete),
          Next("EOF")},
         {"1|a|1", "2|b|2", "3|c|3"}},
        {"without a key, past the last row",
         false,
         {Next("2|b|2"), Next("3|c|3"), Next("EOF"), Next("EOF"),
          Update({{3, "9"}}, "EOF", "2003 Update failed: there is no current row"), Delete(kNoRowToDelete)},
         {"1|a|1", "2|b|2", "3|c|3"}},
        {"deleted at the last row, then past it",
         true,
         {Next("2|b|2"), Next("3|c|3"), Delete(), Next("EOF"), Delete(kNoRowToDelete)},
         {"1|a|1", "2|b|2"}},
        {"without a key, deleted after an update, and updated after that",
         false,
         {Update({{2, "x"}}, "1|x|1"), Delete(), Update({{2, "y"}}, nullptr, kGone), Next("2|b|2"),
          Previous("2|b|2"), Update({{2, "z"}}, "2|z|2"), Update({{2, "w"}}, "2|w|2")},
         {"2|w|2", "3|c|3"}},
    };
    return cases;
}

TEST_F(OldEngineRecordSetEdit, EveryUpdateChangesTheRowTheRecordSetIsOn)
{
    for (const Case& c : Cases()) Run(c);
}

// The field reads the value as the engine stored it once the row is
// written, through NativeValue too (which ignores pending edits).
TEST_F(OldEngineRecordSetEdit, FieldsReadTheRowAsStoredAfterEachUpdate)
{
    MakeTable(true);
    Held rs(databaseSQLSelect(db(), S("SELECT s, n FROM t WHERE id = 2")));
    ASSERT_NE(nullptr, rs.object);
    Held s(cursorGetFieldByIndex(rs.rs(), 1));
    Held n(cursorGetFieldByIndex(rs.rs(), 2));
    for (const char* text : {"first", "second", "third"}) {
        cursorEdit(rs.rs());
        cursorFieldStringValueSetter(s.field(), 0, S(text));
        cursorFieldIntegerValueSetter(n.field(), 0, (int32_t)strlen(text));
        cursorUpdate(rs.rs());
        EXPECT_EQ("0 ", Error()) << text;
        EXPECT_EQ(text, Take(cursorFieldNativeValueGetter(s.field(), 0)));
        EXPECT_EQ(text, Take(cursorFieldStringValueGetter(s.field(), 0)));
        EXPECT_EQ((int32_t)strlen(text), cursorFieldIntegerValueGetter(n.field(), 0));
        EXPECT_EQ((Rows{std::string(text) + "|" + std::to_string(strlen(text))}),
                  Query("SELECT s, n FROM t WHERE id = 2"));
    }
}

// A sorted RecordSet of one table: its rows were read to their end and
// sorted before the first was served, and each keeps where it lies in the
// table, so that its Update writes there, and its DeleteRecord deletes the
// row there, as the RecordSet of the table in its own order does. Update
// once answered 201 "Cannot locate the row or column to update" and wrote
// nothing; DeleteRecord answered 201 "Cannot locate the row to delete".
// The RecordSet serves the values it sorted; the table holds what was
// written.
const std::vector<Case>& SortedCases()
{
    // The rows a step expects are not read: they are the ones sorted.
    static const std::vector<Case> cases = {
        {"each row its own, a quote in a text",
         true,
         {Update({{2, "x"}}, nullptr), Next(nullptr), Update({{2, "it's"}, {3, "5"}}, nullptr), Next(nullptr),
          Update({{3, "7"}}, nullptr)},
         {"1|a|7", "2|it's|5", "3|x|3"},
         "SELECT id, s, n FROM t ORDER BY n DESC"},
        {"without a key",
         false,
         {Update({{2, "x"}}, nullptr), Update({{1, "30"}}, nullptr), Next(nullptr), Update({{3, "8"}}, nullptr)},
         {"1|a|1", "2|b|8", "30|x|3"},
         "SELECT id, s, n FROM t ORDER BY s DESC"},
        // The row an Update moved (its key changed) is where the next
        // Update of it goes; its old key is free for another row.
        {"its key changed, twice over",
         true,
         {Update({{1, "10"}}, nullptr), Update({{2, "k"}}, nullptr), Update({{1, "11"}}, nullptr), Next(nullptr),
          Update({{1, "3"}}, nullptr)},
         {"1|a|1", "3|b|2", "11|k|3"},
         "SELECT id, s, n FROM t ORDER BY n DESC"},
        {"a key another row has",
         true,
         {Update({{1, "2"}}, nullptr, "2005 Update failed: primary key violation"),
          Update({{1, "1"}, {2, "x"}}, nullptr)},
         {"1|x|1", "2|b|2", "3|c|3"},
         "SELECT id, s, n FROM t ORDER BY id"},
        {"a value its column cannot hold",
         true,
         {Update({{3, "abc"}}, nullptr, "2003 Invalid number format")},
         {"1|a|1", "2|b|2", "3|c|3"},
         "SELECT id, s, n FROM t ORDER BY id"},
        // What a statement did to the row since is the row the Update
        // changes; a row a statement deleted is gone for it.
        {"changed by a statement since",
         true,
         {Execute("UPDATE t SET n = 9 WHERE id = 1", nullptr), Update({{2, "x"}}, nullptr)},
         {"1|x|9", "2|b|2", "3|c|3"},
         "SELECT id, s, n FROM t ORDER BY id"},
        {"deleted by a statement since",
         true,
         {Execute("DELETE FROM t WHERE id = 1", nullptr), Update({{2, "x"}}, nullptr, kGone), Next(nullptr),
          Update({{2, "y"}}, nullptr)},
         {"2|y|2", "3|c|3"},
         "SELECT id, s, n FROM t ORDER BY id"},
        {"past the last row",
         true,
         {Next(nullptr), Next(nullptr), Next(nullptr),
          Update({{2, "x"}}, nullptr, "2003 Update failed: there is no current row"), Delete(kNoRowToDelete)},
         {"1|a|1", "2|b|2", "3|c|3"},
         "SELECT id, s, n FROM t ORDER BY n DESC"},
        // A deleted row stays among the sorted ones: a further change of it
        // finds it gone, and the rows after it are each their own.
        {"deleted, then changed again",
         true,
         {Next(nullptr), Delete(), Update({{2, "x"}}, nullptr, kGone), Delete(kDeletedGone), Next(nullptr),
          Update({{2, "y"}}, nullptr), Delete()},
         {"3|c|3"},
         "SELECT id, s, n FROM t ORDER BY n DESC"},
        {"deleted after its key changed",
         true,
         {Update({{1, "10"}}, nullptr), Delete(), Next(nullptr), Update({{1, "1"}}, nullptr)},
         {"1|b|2", "3|c|3"},
         "SELECT id, s, n FROM t ORDER BY id"},
        {"without a key, deleted after an update",
         false,
         {Next(nullptr), Update({{1, "20"}}, nullptr), Delete(), Next(nullptr), Delete()},
         {"3|c|3"},
         "SELECT id, s, n FROM t ORDER BY s DESC"},
        {"deleted by a statement since, then by the RecordSet",
         true,
         {Execute("DELETE FROM t WHERE id = 3", nullptr), Delete(kDeletedGone), Next(nullptr), Delete()},
         {"1|a|1"},
         "SELECT id, s, n FROM t ORDER BY n DESC"},
        // The sort key need not be selected.
        {"ordered by a column not selected",
         true,
         {Next(nullptr), Update({{1, "y"}}, nullptr)},
         {"1|a|1", "2|y|2", "3|c|3"},
         "SELECT s FROM t ORDER BY n DESC"},
        {"a join, sorted",
         true,
         {Update({{1, "x"}}, nullptr, "201 Cannot locate the row or column to update"),
          Delete("201 Cannot locate the row to delete")},
         {"1|a|1", "2|b|2", "3|c|3"},
         "SELECT t.s, u.c FROM t, u WHERE t.id = u.tid ORDER BY t.s",
         {"CREATE TABLE u (tid integer, c varchar)", "INSERT INTO u (tid, c) VALUES (2, 'two')"}},
    };
    return cases;
}

TEST_F(OldEngineRecordSetEdit, ASortedRecordSetWritesToTheRowsItSorted)
{
    for (const Case& c : SortedCases()) Run(c);
}

// The places go with the rows through the runs a sort writes to temporary
// files and merges: in memory, and with a budget that holds a few rows; a
// key of a long text (which counts against the budget) or of a number.
// Every row is written, and every third one then deleted.
TEST_F(OldEngineRecordSetEdit, ASortedRecordSetFromMergedRunsWritesEveryRow)
{
    struct Restore {
        ~Restore() { gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget; }
    } restore;
    const int kRows = 150;
    for (const char* keyType : {"varchar", "integer"}) {
        for (long budget : {(long)kOrderedCursorMemoryBudget, 100L}) {
            SCOPED_TRACE(std::string(keyType) + " keys, a budget of " + std::to_string(budget));
            ASSERT_TRUE(Recreate());
            ASSERT_EQ("0 ", Exec(std::string("CREATE TABLE k (name ") + keyType + ", n integer, PRIMARY KEY (name))"));
            for (int i = 0; i < kRows; ++i) {
                const std::string name = keyType[0] == 'v' ? "'a long name, row " + std::to_string(1000 + i) + "'"
                                                            : std::to_string(1000 + i);
                ASSERT_EQ("0 ", Exec("INSERT INTO k (name, n) VALUES (" + name + ", " + std::to_string(i * 7 % kRows) +
                                     ")"));
            }
            gOrderedCursorMemoryBudget = budget;
            Rows expected;
            {
                Held rs(databaseSQLSelect(db(), S("SELECT n FROM k ORDER BY n DESC")));
                ASSERT_NE(nullptr, rs.object) << Error();
                for (int row = 0; !cursorEOFGetter(rs.rs(), 0); ++row, cursorMoveNext(rs.rs())) {
                    cursorEdit(rs.rs());
                    Held field(cursorGetFieldByIndex(rs.rs(), 1));
                    const int n = cursorFieldIntegerValueGetter(field.field(), 0);
                    ASSERT_EQ(kRows - 1 - row, n);
                    cursorFieldStringValueSetter(field.field(), 0, S(std::to_string(n + 1000).c_str()));
                    cursorUpdate(rs.rs());
                    ASSERT_EQ("0 ", Error()) << "row " << row;
                    if (row % 3 == 1) {
                        cursorDeleteRecord(rs.rs());
                        ASSERT_EQ("0 ", Error()) << "row " << row;
                        continue;
                    }
                    expected.push_back(std::to_string(n + 1000));
                }
            }
            gOrderedCursorMemoryBudget = kOrderedCursorMemoryBudget;
            EXPECT_EQ(expected, Query("SELECT n FROM k ORDER BY n DESC"));
        }
    }
}

// A row of a join is a row of each table: its edits and its deletion have
// no one row to go to, and are refused instead of dropped.
TEST_F(OldEngineRecordSetEdit, ARowOfAJoinIsRefusedNotDropped)
{
    MakeTable(true);
    ASSERT_EQ("0 ", Exec("CREATE TABLE u (tid integer, c varchar)"));
    ASSERT_EQ("0 ", Exec("INSERT INTO u (tid, c) VALUES (2, 'two')"));
    Held rs(databaseSQLSelect(db(), S("SELECT t.s, u.c FROM t, u WHERE t.id = u.tid")));
    ASSERT_NE(nullptr, rs.object);
    cursorEdit(rs.rs());
    for (int32_t column : {1, 2}) {
        Held field(cursorGetFieldByIndex(rs.rs(), column));
        cursorFieldStringValueSetter(field.field(), 0, S("x"));
    }
    cursorUpdate(rs.rs());
    EXPECT_EQ("201 Cannot locate the row or column to update", Error());
    cursorDeleteRecord(rs.rs());
    EXPECT_EQ("201 Cannot locate the row to delete", Error());
    EXPECT_EQ((Rows{"1|a|1", "2|b|2", "3|c|3"}), Query("SELECT id, s, n FROM t"));
    EXPECT_EQ((Rows{"2|two"}), Query("SELECT tid, c FROM u"));
}

}  // namespace
