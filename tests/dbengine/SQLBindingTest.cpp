// Binding parsed SELECT statements to tables, then evaluating what it made:
// the select-list expansion, names, errors, and tables of SQL expressions
// with their values, types and printed texts.
#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

#include "dbengine/ExprTesting.h"
#include "dbengine/RowsTable.h"
#include "dbengine/ValueMaking.h"
#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikExpr.h"
#include "dbengine/sql/TovikSQLParser.h"
#include "dbengine/storage/TovikDatabase.h"
#include "dbengine/storage/TovikStatus.h"

namespace {

// Tables A (_rowid, a Integer, name String, d Date, x Double) and
// B (_rowid, a Integer, b String), one row each: A row 7, B row 3.
struct Database {
    Database()
        : a("A", {{"a", kTypeInteger}, {"name", kTypeString}, {"d", kTypeDate},
                  {"x", kTypeDouble}}),
          b("B", {{"a", kTypeInteger}, {"b", kTypeString}})
    {
        a.Add(7, {Int(5), Text("Foo"), TypedText("2004-01-31", kTypeDate), Dbl(2.5)});
        b.Add(3, {Int(-2), Text("It's")});
        // A fixed clock makes CURRENT_DATE predictable: it must read 2007-03-02.
        database.SetClock(2007, 3, 2, 9, 5, 3);
    }
    TovikTable* Find(const string& name)
    {
        if (name.Compare(a.Name()) == 0)
            return &a;
        if (name.Compare(b.Name()) == 0)
            return &b;
        // An unknown name gives null, and Bound stores that null in its table list, so binding has
        // to cope with a missing table.
        return nullptr;
    }

    // These two tables are reached through Find and are not entered in the database's own table
    // list. A test that needs a table there adds one itself.
    RowsTable a, b;
    TovikDatabase database;
};

// A SELECT parsed and bound: its select list, the WHERE, and the outputs.
struct Bound {
    // Parsing and binding both happen here, so a test can look at the outputs and statuses
    // straight away. The Database is kept by reference and must outlive this object.
    Bound(Database& db, const std::string& sql, unsigned char escape = 0)
        : database(db), where(nullptr)
    {
        // The escape character has to be set before Evaluate, which reads the statement.
        parser.mEscapeChar = escape;
        root = parser.Evaluate(string(sql.c_str()));
        EXPECT_EQ(TovikSQLParser::kNoError, parser.mLastError) << sql;
        // The expectation above records a parse error but does not stop, so a missing root or a
        // statement of another kind must end the binding here.
        if (!root || !root->IsSelect())
            return;
        SQLSelectNode* select = static_cast<SQLSelectNode*>(root);
        for (unsigned long i = 0; i < select->tables.count; ++i) {
            const SQLTableRefNode* ref = select->tables.items[i];
            // A range variable takes the place of the table name. In FROM A t the list holds t,
            // which is why A.a is then reported as an unknown table while t.a binds.
            rangeNames.push_back(ref->rangeVariable.IsEmpty() ? ref->tableName
                                                             : ref->rangeVariable);
            // Range names and tables are pushed together, so one index, the FROM position, serves
            // both lists.
            tables.push_back(db.Find(ref->tableName));
        }
        // One select item can add several outputs: * over A and B adds 5 + 3 = 8. Outputs, names
        // and indexes are appended in step, and the items share one status.
        for (unsigned long i = 0; i < select->items.count; ++i)
            select->items.items[i]->expression->ConvertToExprList(rangeNames, tables, outputs,
                                                                  &status, &names, &indexes);
        // The WHERE has a status of its own, so a test can tell its errors from those of the
        // select list.
        if (select->where)
            where = select->where->ConvertToTovikExpr(rangeNames, tables, &whereStatus);
    }
    ~Bound()
    {
        // The bound expressions and the syntax tree are separate objects, and this object deletes
        // both. The tables belong to the Database and are left alone.
        DeleteExprs(outputs);
        delete where;
        delete root;
    }

    // Every table at its one row.
    TovikEvalContext Context()
    {
        // The extra slot keeps the array from being empty when there is no table. Slot i holds the
        // row ID for the table at FROM position i, so for A, B the slots are 7 and 3.
        unsigned long* rowIDs = new unsigned long[tables.count + 1];
        for (unsigned long i = 0; i < tables.count; ++i) {
            SimpleVector<unsigned long> ids;
            tables.items[i]->GetRowIDs(ids);
            // Each table must have been found and must hold at least one row, so call this only
            // for statements whose tables exist.
            rowIDs[i] = ids.items[0];
        }
        // The context points to this record set, so it is kept in the object. A further call frees
        // the earlier set, and a context made before must then no longer be used.
        rows.reset(new TovikRecSet(rowIDs));
        return TovikEvalContext(rows.get(), nullptr, &tables, &database.database);
    }

    // The output names joined by ",".
    std::string OutputNames() const
    {
        std::string text;
        for (unsigned long i = 0; i < outputs.count; ++i)
            text += (i ? "," : "") + Str(outputs.items[i]->Name());
        return text;
    }
    // Each output reads as its source column, "@" and the FROM position, such as "a@1" for B.a in
    // FROM A, B. Computed items have no source and read "@-1".
    std::string SourceColumns() const
    {
        std::string text;
        for (unsigned long i = 0; i < names.count; ++i)
            text += (i ? "," : "") + Str(names.items[i]) + "@" + std::to_string(indexes.items[i]);
        return text;
    }

    Database& database;
    TovikSQLParser parser;
    SQLSyntaxNode* root;
    SimpleVector<string> rangeNames;
    TovikTableList tables;
    TovikExprList outputs;
    SimpleVector<string> names;
    SimpleVector<long> indexes;
    TovikStatus status, whereStatus;
    TovikExpr* where;
    std::unique_ptr<TovikRecSet> rows;
};

std::string StatusText(const TovikStatus& status)
{
    // The state code and the description are joined by a space, as in "42S22 Error: Column zz not
    // found."
    return std::string(status.State()) + " " + Str(status.Description());
}

}  // namespace

TEST(SQLBinding, SelectListExpansionAndNames)
{
    Database db;
    struct Case {
        const char* sql;
        const char* names;    // output names
        const char* sources;  // source column @ FROM position
        // What the bound expressions print: the real table name, even when a range variable was
        // used, with the column's position. So name in A reads "A.2".
        const char* descriptions;
    };
    // Output names follow the statement, descriptions follow the bound tree: 2+3 is named "(2+3)"
    // but described as "(2 + 3)", and -a is described as the subtraction "(0 - A.1)".
    const Case cases[] = {
        {"SELECT * FROM A, B", "_rowid,a,name,d,x,_rowid,a,b",
         "_rowid@0,a@0,name@0,d@0,x@0,_rowid@1,a@1,b@1", "A.0,A.1,A.2,A.3,A.4,B.0,B.1,B.2"},
        {"SELECT B.*, A.a FROM A, B", "_rowid,a,b,A.a", "_rowid@1,a@1,b@1,a@0",
         "B.0,B.1,B.2,A.1"},
        {"SELECT t.* FROM A t", "_rowid,a,name,d,x", "_rowid@0,a@0,name@0,d@0,x@0",
         "A.0,A.1,A.2,A.3,A.4"},
        {"SELECT A.a, b, A._rowid FROM A, B", "A.a,b,A._rowid", "a@0,b@1,_rowid@0", "A.1,B.2,A.0"},
        {"SELECT B.a, b._ROWID FROM A, B", "B.a,b._ROWID", "a@1,_ROWID@1", "B.1,B.0"},
        // Names match without case; the result column and the source column
        // name keep what was written.
        {"SELECT NAME, a AS total, 2+3, COUNT(*), UPPER(name) u FROM A",
         "NAME,total,(2+3),COUNT(*),u", "NAME@0,a@0,@-1,@-1,@-1",
         "A.2,A.1,(2 + 3),COUNT(*),UPPER(A.2)"},
        {"SELECT NULL, null n FROM A", ",", "@-1,@-1", "NULL,NULL"},
        {"SELECT 1.5, 'x', -a FROM A", "1.5,'x',-(a)", "@-1,@-1,@-1", "???,'x',(0 - A.1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Bound bound(db, c.sql);
        EXPECT_EQ(c.names, bound.OutputNames());
        EXPECT_EQ(c.sources, bound.SourceColumns());
        std::string descriptions;
        for (unsigned long i = 0; i < bound.outputs.count; ++i)
            descriptions += (i ? "," : "") + Str(bound.outputs.items[i]->Description());
        EXPECT_EQ(c.descriptions, descriptions);
        EXPECT_EQ(kTEStateSuccess, bound.status.State());
    }
}

TEST(SQLBinding, UnknownTablesAndColumnsAreReported)
{
    Database db;
    struct Case {
        const char* sql;
        const char* status;
        // An item that is itself an unknown column adds nothing, so "A.a, zz, b" leaves 2. An
        // unknown column inside a function or a sum still leaves the outer expression, which
        // counts as 1.
        long outputs;  // expressions made
    };
    const Case cases[] = {
        {"SELECT X.* FROM A, B", "42S02 Error: Table X not found.", 0},
        {"SELECT A.a FROM A t", "42S02 Error: Table A not found.", 0},
        {"SELECT zz FROM A, B", "42S22 Error: Column zz not found.", 0},
        {"SELECT B.name FROM A, B", "42S22 Error: Column name not found.", 0},
        {"SELECT A.a, zz, b FROM A, B", "42S22 Error: Column zz not found.", 2},
        // A name two tables have, or a range name given twice, says no one
        // column.
        {"SELECT a FROM A, B", "07000 Error: The name a is ambiguous.", 0},
        {"SELECT _rowid FROM A, B", "07000 Error: The name _rowid is ambiguous.", 0},
        {"SELECT t.a FROM A t, B t", "07000 Error: The name t is ambiguous.", 0},
        {"SELECT t.* FROM A t, B t", "07000 Error: The name t is ambiguous.", 0},
        {"SELECT UPPER(zz) FROM A", "42S22 Error: Column zz not found.", 1},
        {"SELECT 1 + zz FROM A", "42S22 Error: Column zz not found.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        Bound bound(db, c.sql);
        EXPECT_EQ(c.status, StatusText(bound.status));
        EXPECT_EQ(c.outputs, (long)bound.outputs.count);
        // The three lists must stay equally long after an error too, or names and positions would
        // belong to the wrong outputs.
        EXPECT_EQ(bound.outputs.count, bound.names.count);
        EXPECT_EQ(bound.outputs.count, bound.indexes.count);
    }
    // T.col binds where A.col fails.
    Bound ranged(db, "SELECT t.a FROM A t");
    EXPECT_EQ(kTEStateSuccess, ranged.status.State());
    EXPECT_EQ("a@0", ranged.SourceColumns());
    // A lost operand makes the expression invalid, not absent.
    Bound lost(db, "SELECT a FROM A WHERE zz = 1 AND a > 0");
    // Callers must ask Valid() and not just test for null, since the AND survives although its
    // first operand could not be bound.
    ASSERT_NE(nullptr, lost.where);
    EXPECT_FALSE(lost.where->Valid());
    EXPECT_EQ("42S22 Error: Column zz not found.", StatusText(lost.whereStatus));
    // Without a status, binding still yields nothing at the unknown column.
    SQLFieldRefNode unknown(string("nowhere"));
    SimpleVector<string> names;
    TovikTableList tables;
    // Both lists are empty and the status pointer is null, so the lookup must fail without trying
    // to report it.
    EXPECT_EQ(nullptr, unknown.ConvertToTovikExpr(names, tables, nullptr));
}

TEST(SQLBinding, ExpressionsEvaluateToTheirValues)
{
    Database db;
    struct Case {
        const char* expression;  // a select item over A, B
        const char* shown;       // type:text, or "false"
        // The type is known from the tree without computing a value. So 7 / 0 still has type
        // Integer although its evaluation fails.
        TovikDataType type;
        // Null means that the description is not checked.
        const char* description;
    };
    const Case cases[] = {
        {"7 / 2", "3:3", kTypeInteger, "(7 / 2)"},
        {"7.0 / 2", "7:3.5", kTypeDouble, "(?\?\? / 2)"},
        {"1 + 2.5", "7:3.5", kTypeDouble, "(1 + ?\?\?)"},
        {"'ab' + 'cd'", "5:abcd", kTypeString, "('ab' + 'cd')"},
        {"'ab' - 'cd'", "false", kTypeNone, "('ab' - 'cd')"},
        {"name + 1", "5:Foo1", kTypeString, "(A.2 + 1)"},
        {"7 / 0", "false", kTypeInteger, "(7 / 0)"},
        {"-65536 * 32768", "3:-2147483648", kTypeInteger, "((0 - 65536) * 32768)"},
        {"(-65536 * 32768) / -1", "false", kTypeInteger, nullptr},
        {"65536 * 32768", "false", kTypeInteger, nullptr},
        {"65536 * 65536 + 7", "false", kTypeInteger, nullptr},
        {"-6 * 7", "3:-42", kTypeInteger, "((0 - 6) * 7)"},
        {"123456789", "3:123456789", kTypeInteger, "123456789"},
        {"1234567890", "7:1.234568e+9", kTypeDouble, "?\?\?"},
        {"'abc' = 'ABC'", "3:0", kTypeInteger, "('abc' == 'ABC')"},
        {"d = '2004-01-31'", "3:1", kTypeInteger, "(A.3 == '2004-01-31')"},
        {"d = DATE '2004-01-31'", "3:1", kTypeInteger, "(A.3 == ?\?\?)"},
        {"2 < 10", "3:1", kTypeInteger, "(2 < 10)"},
        {"'2' < '10'", "3:0", kTypeInteger, nullptr},
        {"2 <> 3", "3:1", kTypeInteger, "(2 != 3)"},
        {"3 >= 3", "3:1", kTypeInteger, "(3 >= 3)"},
        {"NULL = 0", "3:1", kTypeInteger, "(NULL == 0)"},
        {"name = NULL", "3:0", kTypeInteger, nullptr},
        {"'NULL' = NULL", "3:1", kTypeInteger, nullptr},
        {"A.a = TRUE", "3:1", kTypeInteger, "(A.1 == ?\?\?)"},
        {"B.a = TRUE", "3:1", kTypeInteger, nullptr},
        {"B.b = 'It''s'", "3:1", kTypeInteger, "(B.2 == 'It's')"},
        {"x > 2", "3:1", kTypeInteger, "(A.4 > 2)"},
        {"name LIKE 'f%'", "3:1", kTypeInteger, "A.2 LIKE 'f%'"},
        {"name NOT LIKE 'f%'", "3:0", kTypeInteger, "NOT A.2 LIKE 'f%'"},
        {"'a_c' LIKE 'a!_c' ESCAPE '!'", "3:1", kTypeInteger, "'a_c' LIKE 'a!_c' ESCAPE '!'"},
        {"'abc' LIKE 'abc' ESCAPE '!!'", "false", kTypeInteger, nullptr},
        {"NOT A.a = 5", "3:0", kTypeInteger, "NOT (A.1 == 5)"},
        {"A.a = 5 AND B.a < 0 AND name = 'Foo'", "3:1", kTypeInteger,
         "((A.1 == 5) AND (B.1 < 0) AND (A.2 == 'Foo'))"},
        {"A.a = 4 OR x = 2.5", "3:1", kTypeInteger, "((A.1 == 4) OR (A.4 == ?\?\?))"},
        {"UPPER(name)", "5:FOO", kTypeString, "UPPER(A.2)"},
        {"LOWER('MiXed')", "5:mixed", kTypeString, "LOWER('MiXed')"},
        {"CHAR_LENGTH(name)", "3:3", kTypeInteger, "CHAR_LENGTH(A.2)"},
        {"POSITION('oo' IN name)", "3:2", kTypeInteger, "POSITION(A.2, 'oo')"},
        {"SUBSTRING(name FROM 2 FOR 1)", "5:o", kTypeString, "SUBSTRING(A.2, 2, 1)"},
        {"TRIM(LEADING 'x' FROM 'xxFoo')", "5:Foo", kTypeString, nullptr},
        {"CURRENT_DATE", "5:2007-03-02", kTypeString, "CURRENT_DATE()"},
        {"LAST_ROWID('b')", "3:3", kTypeInteger, nullptr},
        {"TRUE", "12:TRUE", kTypeBoolean, "?\?\?"},
        {"DATE '1994-07-09'", "8:DATE 1994-07-09", kTypeDate, "?\?\?"},
        {"TIMESTAMP '1984-12-23 12:34:56'", "10:TIMESTAMP 1984-12-23 12:34:56", kTypeTimestamp,
         "?\?\?"},
        {"42.0", "7:42", kTypeDouble, "?\?\?"},
        {"NULL", "0:NULL", kTypeNone, "NULL"},
        {"A._rowid", "3:7", kTypeInteger, "A.0"},
        {"B._rowid + A.a", "3:8", kTypeInteger, "(B.0 + A.1)"},
        {"COUNT(*)", "false", kTypeInteger, "COUNT(*)"},
        {"SUM(DISTINCT A.a)", "false", kTypeInteger, "SUM(A.1)"},
    };
    // LAST_ROWID reads the database's table list.
    db.database.tables.push_back(new RowsTable("b", {}));
    // The row needs no values, because LAST_ROWID only needs the last row ID, which this sets to
    // 3. The cast is needed because the list holds its tables by their base class, which has no
    // such Add.
    static_cast<RowsTable*>(db.database.tables.items[0])->Add(3, {});
    for (const Case& c : cases) {
        std::string sql = std::string("SELECT ") + c.expression + " FROM A, B";
        SCOPED_TRACE(sql);
        Bound bound(db, sql);
        // Without exactly one output the next line would read past the list, so the test stops
        // here.
        ASSERT_EQ(1u, bound.outputs.count);
        const TovikExpr* expr = bound.outputs.items[0];
        TovikValue result;
        // Evaluate returns false when there is no value, as for an aggregate evaluated on a single
        // row. Shown then gives "false" instead of a value.
        bool computed = expr->Evaluate(bound.Context(), result);
        EXPECT_EQ(c.shown, Shown(computed, result));
        // A column's type comes from its table, so the tables are passed along.
        EXPECT_EQ(c.type, expr->GetType(&bound.tables));
        if (c.description) {
            EXPECT_EQ(c.description, Str(expr->Description()));
        }
    }
}

TEST(SQLBinding, AggregatesAndOperatorsBindToTheirNodes)
{
    Database db;
    Bound bound(db, "SELECT COUNT(*), SUM(DISTINCT a), AVG(x), MAX(name), MIN(d), -(a) FROM A");
    ASSERT_EQ(6u, bound.outputs.count);
    const TovikExpr* const* out = bound.outputs.items;
    const TExprAggregate* count = dynamic_cast<const TExprAggregate*>(out[0]);
    ASSERT_NE(nullptr, count);
    EXPECT_EQ(kAggregateCount, count->kind);
    // COUNT(*) counts rows and has no argument, so code that walks an aggregate must expect null
    // here.
    EXPECT_EQ(nullptr, count->argument);
    const TExprAggregate* sum = dynamic_cast<const TExprAggregate*>(out[1]);
    ASSERT_NE(nullptr, sum);
    EXPECT_EQ(kAggregateSum, sum->kind);
    EXPECT_TRUE(sum->distinct);
    EXPECT_EQ(kAggregateAvg, dynamic_cast<const TExprAggregate*>(out[2])->kind);
    EXPECT_EQ(kAggregateMax, dynamic_cast<const TExprAggregate*>(out[3])->kind);
    EXPECT_EQ(kAggregateMin, dynamic_cast<const TExprAggregate*>(out[4])->kind);
    // There is no node for negation: -(a) is bound as 0 - a, a subtraction whose left side is a
    // constant.
    const TExprMath* negation = dynamic_cast<const TExprMath*>(out[5]);
    ASSERT_NE(nullptr, negation);
    EXPECT_EQ('-', negation->op);
    const TExprConstant* zero = dynamic_cast<const TExprConstant*>(negation->left);
    ASSERT_NE(nullptr, zero);
    // The zero is an integer, type code 3.
    EXPECT_EQ("3:0", Shown(true, zero->value));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(out[i]->HasAggregate());
    // The negated item is a plain column expression, so the flag must come from an item's own tree
    // and not from its neighbours in the select list.
    EXPECT_FALSE(out[5]->HasAggregate());

    // The escape character of the statement undoes its escapes.
    Bound escaped(db, "SELECT 'It\\'s' FROM A", '\\');
    // After C++ has read the literal, the statement contains It\'s. With the backslash as escape
    // character the quote does not end the string, and the backslash is dropped from the value.
    ASSERT_EQ(1u, escaped.outputs.count);
    TovikValue value;
    // A constant needs no row, so it can be evaluated without a context or a record set.
    EXPECT_TRUE(escaped.outputs.items[0]->EvaluateInIsolation(value, nullptr));
    EXPECT_EQ("It's", Str(value.GetString()));
}

namespace {

// The thread function takes a single pointer, so this struct carries the statement in and the
// results out. The checks are made by the test after the run.
struct DeepRun {
    DeepRun(const std::string& statement, const std::string& value)
        : sql(statement), expected(value)
    {
    }
    std::string sql;
    std::string expected;  // the shown value
    // This and the description stay empty if the statement does not bind as expected, which makes
    // the later checks fail.
    std::string shown;
    std::string description;
};

// Parses, binds, evaluates, prints and deletes on the thread's own stack.
void* EvaluateOnThisStack(void* argument)
{
    DeepRun* run = static_cast<DeepRun*>(argument);
    // Both objects are made on the heap, which leaves the small stack to the recursion being
    // tested.
    Database* db = new Database;
    Bound* bound = new Bound(*db, run->sql);
    // The deep statements need one output and a WHERE. If either is missing, the results are left
    // empty for the test to notice.
    if (bound->outputs.count == 1 && bound->where) {
        TovikValue result;
        TovikEvalContext context = bound->Context();
        bool computed = bound->outputs.items[0]->Evaluate(context, result);
        run->shown = Shown(computed, result);
        // The results of these calls are not used. They are made because they have to walk the
        // deep WHERE tree within the stack.
        bound->where->Evaluate(context, result);
        bound->where->ChooseWildcardTable(*context.recordSet, nullptr);
        bound->where->Valid();
        bound->where->HasAggregate();
        // Both trees are printed, so describing them is tried at full depth too.
        run->description = Str(bound->outputs.items[0]->Description()) +
                           Str(bound->where->Description());
    }
    // Deleting the trees is part of the run, so it happens on this thread. The Bound goes first
    // because it refers to the Database.
    delete bound;
    delete db;
    return nullptr;
}

}  // namespace

TEST(SQLBinding, TheDeepestExpressionsEvaluateOnTheSmallestThreadStack)
{
    // Language threads may run on stacks of 256 KiB: binding, evaluating,
    // printing and deleting the deepest expressions the parser accepts must
    // fit there.
    const int levels = (int)TovikSQLParser::kMaxNesting;
    // A chain such as a-1-1-1 may be longer than the nesting is deep: the limit is this many steps
    // for each level, multiplied by the levels.
    const int steps = (int)(TovikSQLParser::kMaxNesting * TovikSQLParser::kChainStepsPerLevel);
    // NOT -( ... ) per level around a = 5: -5 gives 0, then -0 gives 1, ...
    long notNegated = 5;
    // The value starts at 5, becomes 0 after one level and 1 after two, then alternates: 0 for an
    // odd number of levels, 1 for an even one.
    for (int i = 0; i < levels; ++i)
        notNegated = (-notNegated == 0) ? 1 : 0;
    // (a+1*( ... )) per level around 1: 5 + the inner value.
    const int sums = levels * 8 / 10;
    long sum = 1;
    // The loop ends at 5 * sums + 1; three rounds give 6, 11 and 16.
    for (int i = 0; i < sums; ++i)
        sum = 5 + sum;
    // Each statement puts a deep tree in both the select list and the WHERE. The first subtracts 1
    // from 5 at every step, giving 5 - steps. The third takes the name from position 1 again and
    // again, so it stays Foo at any depth.
    DeepRun runs[] = {
        {"SELECT a" + Repeat("-1", steps) + " FROM A WHERE a" + Repeat("+1", steps) + " > 0",
         "3:" + std::to_string(5 - steps)},
        {"SELECT " + Repeat("NOT -(", levels) + "a" + Repeat(")", levels) +
             " FROM A WHERE " + Repeat("(a = 5 OR NOT ", levels) + "a > 0" + Repeat(")", levels),
         "3:" + std::to_string(notNegated)},
        {"SELECT " + Repeat("SUBSTRING(", levels) + "name" + Repeat(" FROM 1)", levels) +
             " FROM A WHERE " + Repeat("UPPER(", levels) + "name" + Repeat(")", levels) +
             " LIKE 'F%'",
         "5:Foo"},
        {"SELECT " + Repeat("(a+1*", sums) + "1" + Repeat(")", sums) +
             " FROM A WHERE " + Repeat("-(", levels) + "a" + Repeat(")", levels) + " = 5",
         "3:" + std::to_string(sum)},
    };
    for (DeepRun& run : runs) {
        // The statements are very long, so a failure shows just the first 40 characters.
        SCOPED_TRACE(run.sql.substr(0, 40));
        // The thread must have run before its results are read, so a failure to run it ends the
        // test.
        ASSERT_TRUE(RunOnStackOf(256 * 1024, EvaluateOnThisStack, &run));
        EXPECT_EQ(run.expected, run.shown);
        // An empty description would mean that the run stopped at its guard and never evaluated or
        // printed the trees.
        EXPECT_FALSE(run.description.empty());
    }
}
