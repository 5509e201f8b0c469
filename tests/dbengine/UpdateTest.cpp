// UPDATE statements parsed from text and run on a database whose table t
// (a Integer default 42, b String default "none") holds four rows; each case
// compares every row afterwards, so a row changed by mistake shows too.
#include "dbengine/sql/UpdateStatement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dbengine/RowMaking.h"
#include "dbengine/SQLTesting.h"
#include "dbengine/sql/SQLSyntaxNodes.h"
#include "dbengine/sql/TovikSQLParser.h"

namespace {

class Update : public ::testing::Test {
protected:
    // Table t declared through its schema rows, as CREATE TABLE writes them
    // but with defaults of its own.
    void SetUp() override
    {
        TovikSchema* schema = db().Schema();
        schema->AddSchemaRow(string("t"), 1, string("a"), kTypeInteger, 0, true, string("42"));
        schema->AddSchemaRow(string("t"), 2, string("b"), kTypeString, 0, true, string("none"));
        TovikTrans* t = schema->LoadTable(string("t"), true);
        ASSERT_NE(nullptr, t);
        db().tables.push_back(t);
        const std::pair<long, const char*> rows[] = {{1, "x"}, {5, "y"}, {7, "z"}, {9, "w"}};
        for (const auto& values : rows) {
            OwnedRow row{{1, Int(values.first)}, {2, Text(values.second)}};
            t->AddRow(row.values, false);
        }
        TovikStatus committed;
        ASSERT_TRUE(db().Commit(&committed));
    }

    TovikDatabase& db() { return *mSQL.db; }

    // Parses and runs one UPDATE with the status given.
    void Run(const char* sql, TovikStatus* status)
    {
        TovikSQLParser parser;
        SQLSyntaxNode* node = parser.Evaluate(string(sql));
        ASSERT_NE(nullptr, node) << sql;
        ASSERT_EQ(TovikSQLParser::kNoError, parser.mLastError) << sql;
        ASSERT_TRUE(node->IsUpdate()) << sql;
        ExecuteUpdate(*static_cast<SQLUpdateNode*>(node), db(), status);
        delete node;
    }

    // "rowID:a:b" per row in row-ID order, joined by blanks.
    std::string Rows()
    {
        TovikTrans* t = mSQL.Table("t");
        SimpleVector<unsigned long> ids;
        t->GetRowIDs(ids);
        // A rewritten record may move in the file, and GetRowIDs follows it.
        std::sort(ids.items, ids.items + ids.count);
        std::string text;
        for (unsigned long i = 0; i < ids.count; ++i) {
            TovikValue a, b;
            t->GetValue(ids.items[i], 1, a);
            t->GetValue(ids.items[i], 2, b);
            text += (i ? " " : "") + std::to_string(ids.items[i]) + ":" + Str(a.GetString()) +
                    ":" + Str(b.GetString());
        }
        return text;
    }

    SQLDatabase mSQL;
};

const char kUnchanged[] = "1:1:x 2:5:y 3:7:z 4:9:w";

struct Rewrite {
    const char* sql;
    const char* rows;
};

const Rewrite kRewrites[] = {
    {"UPDATE t SET a = 1", "1:1:x 2:1:y 3:1:z 4:1:w"},
    {"UPDATE t SET a = a + 1 WHERE a > 5", "1:1:x 2:5:y 3:8:z 4:10:w"},
    {"UPDATE t SET a = DEFAULT, b = DEFAULT WHERE b = 'z'", "1:1:x 2:5:y 3:42:none 4:9:w"},
    // Every value of a row sees the row as it was before its rewrite.
    {"UPDATE t SET a = a * 10, b = a", "1:10:1 2:50:5 3:70:7 4:90:9"},
    {"UPDATE t SET b = b + '!' WHERE a < 6 OR b = 'w'", "1:1:x! 2:5:y! 3:7:z 4:9:w!"},
    // Values take the column's type.
    {"UPDATE t SET a = '12', b = 3 + 4 WHERE a = 9", "1:1:x 2:5:y 3:7:z 4:12:7"},
    // Table and column names are found without regard to case.
    {"update T set A = 0 where B = 'y'", "1:1:x 2:0:y 3:7:z 4:9:w"},
    {"UPDATE t SET a = 2 WHERE a > 100", kUnchanged},
    {"UPDATE t SET a = -a WHERE _rowid = 3", "1:1:x 2:5:y 3:-7:z 4:9:w"},
};

TEST_F(Update, RewritesTheRowsTheWhereSelects)
{
    for (const Rewrite& c : kRewrites) {
        TovikStatus status(kTEStateNoData);
        Run(c.sql, &status);
        // Success leaves the caller's status as it was.
        EXPECT_EQ(kTEStateNoData, status.State()) << c.sql << ": " << Str(status.Description());
        EXPECT_EQ(c.rows, Rows()) << c.sql;
        db().Rollback();
        EXPECT_EQ(kUnchanged, Rows()) << "rolled back after " << c.sql;
    }
}

struct Refusal {
    const char* sql;
    const char* state;
    const char* text;
    const char* rows;  // afterwards
};

const Refusal kRefusals[] = {
    {"UPDATE nosuch SET a = 1", kTETableNotFound, "Error: Table nosuch not found.", kUnchanged},
    {"UPDATE t SET a = 1, nosuch = 2", kTEColumnNotFound, "Error: Column nosuch not found.",
     kUnchanged},
    {"UPDATE t SET a = nosuch", kTEDataException, "Error: Couldn't evaluate nosuch.", kUnchanged},
    // A value that binds only in part would fail on every row; the binding's
    // reason is the more useful one.
    {"UPDATE t SET a = a + nosuch", kTEColumnNotFound, "Error: Column nosuch not found.",
     kUnchanged},
    {"UPDATE t SET a = 1 WHERE nosuch = 1", kTEColumnNotFound, "Error: Column nosuch not found.",
     kUnchanged},
    {"UPDATE t SET a = 1 WHERE x.a = 1", kTETableNotFound, "Error: Table x not found.", kUnchanged},
    // A value that cannot be computed is refused as an INSERT refuses it,
    // and changes no row: no row can compute an aggregate; a division by
    // zero, even one that needs no row, or in the second row only (row 1
    // would have had 1 / -4, 0).
    {"UPDATE t SET a = COUNT(*)", kTEDataException, "Couldn't evaluate value for a", kUnchanged},
    {"UPDATE t SET b = 'v', a = 5 / 0", kTEDataException, "Couldn't evaluate value for a", kUnchanged},
    {"UPDATE t SET a = 1 / (a - 5), b = 'v'", kTEDataException, "Couldn't evaluate value for a",
     kUnchanged},
};

TEST_F(Update, RefusalsReportTheirStateAndText)
{
    for (const Refusal& c : kRefusals) {
        TovikStatus status;
        Run(c.sql, &status);
        EXPECT_EQ(std::string(c.state), status.State()) << c.sql;
        EXPECT_EQ(c.text, Str(status.Description())) << c.sql;
        EXPECT_EQ(c.rows, Rows()) << c.sql;
        db().Rollback();
        // Without a status the statement ends in the same place.
        Run(c.sql, nullptr);
        EXPECT_EQ(c.rows, Rows()) << c.sql << " without a status";
        db().Rollback();
    }
}

TEST_F(Update, ChangesArePendingUntilCommit)
{
    TovikStatus status;
    Run("UPDATE t SET b = 'kept' WHERE a = 5", &status);
    mSQL.Reopen();
    EXPECT_EQ(kUnchanged, Rows());

    Run("UPDATE t SET b = 'kept' WHERE a = 5", &status);
    ASSERT_TRUE(db().Commit(&status));
    mSQL.Reopen();
    EXPECT_EQ("1:1:x 2:5:kept 3:7:z 4:9:w", Rows());
    EXPECT_EQ(kTEStateSuccess, status.State());
}

// Counts its evaluations and answers as the expression it wraps.
class CountingExpr : public TovikExpr {
public:
    explicit CountingExpr(TovikExpr* wrapped) : inner(wrapped) {}
    ~CountingExpr() override { delete inner; }
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override
    {
        ++evaluations;
        return inner->Evaluate(context, result);
    }
    string Description() const override { return inner->Description(); }
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override
    {
        return inner->ChooseWildcardTable(recordSet, decisive);
    }

    TovikExpr* inner;
    mutable int evaluations = 0;
};

TEST_F(Update, ValuesThatNeedNoRowAreComputedOnce)
{
    db().SetClock(2007, 3, 2, 9, 5, 3);
    TovikStatus status;
    Run("UPDATE t SET b = CURRENT_DATE WHERE a > 1", &status);
    EXPECT_EQ("1:1:x 2:5:2007-03-02 3:7:2007-03-02 4:9:2007-03-02", Rows());
    db().Rollback();

    TovikTrans* t = mSQL.Table("t");
    TovikUpdate update;
    update.database = &db();
    update.table = t;
    update.setColumns.push_back(t->Column(2));
    update.setColumns.push_back(t->Column(1));
    CountingExpr* once = new CountingExpr(new TExprConstant(Text("same")));
    CountingExpr* perRow = new CountingExpr(
        new TExprMath(new TExprField(0, 1), new TExprConstant(Int(100)), '+'));
    update.setExpressions.push_back(once);
    update.setExpressions.push_back(perRow);
    EXPECT_TRUE(update.RunUpdate());
    EXPECT_EQ(1, once->evaluations);
    // The per-row value is first tried without a row, then once per row.
    EXPECT_EQ(1 + 4, perRow->evaluations);
    EXPECT_EQ("1:101:same 2:105:same 3:107:same 4:109:same", Rows());
}

TEST_F(Update, AnUpdateWithoutTableOrAssignmentsChangesNothing)
{
    TovikUpdate noTable;
    EXPECT_FALSE(noTable.RunUpdate());

    TovikUpdate noAssignments;
    noAssignments.database = &db();
    noAssignments.table = mSQL.Table("t");
    EXPECT_TRUE(noAssignments.RunUpdate());

    TovikUpdate uneven;
    uneven.database = &db();
    uneven.table = mSQL.Table("t");
    uneven.setColumns.push_back(uneven.table->Column(1));
    EXPECT_TRUE(uneven.RunUpdate());
    EXPECT_EQ(kUnchanged, Rows());
}

}  // namespace
