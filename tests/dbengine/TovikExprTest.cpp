/*
 * Builds small expression trees by hand, evaluates them over a few in-memory rows and compares the
 * answers with written expectations. One-line helpers make the nodes. A TovikEvalContext then
 * hands a tree either one record set (a row per table) or a group of record sets, together with
 * the table list, the database and, for some tests, an out-of-range flag. Outcomes are compared as
 * text, "false" when evaluation gave no result and otherwise type code, colon and value. The
 * helpers return raw pointers, so a test deletes the root of a tree once it is done with it.
 */
#include "dbengine/sql/TovikExpr.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbengine/ExprTesting.h"
#include "dbengine/RowsTable.h"
#include "dbengine/ValueMaking.h"
#include "dbengine/storage/TovikDatabase.h"

namespace {

// Trees written in one line. Each helper hands its node to the caller.
TovikExpr* C(const TovikValue& value)
{
    return new TExprConstant(value);
}
// Both numbers are positions: table indexes the table list, and column 0 is the row ID, so
// declared columns start at 1. Over TwoTables, F(0, 0) reads the row ID 7 and F(0, 1) reads n,
// which is 5. F(0, 9) names a column that does not exist and serves below as an operand that
// fails.
TovikExpr* F(long table, long column)
{
    return new TExprField(table, column);
}
// The operator sits between the operands so that a case reads like the expression, while the
// node's constructor takes it last; Cmp does the same. A null operand is accepted here: "2 +" with
// nothing after it can be built, is not Valid and evaluates to no result.
TovikExpr* M(TovikExpr* left, char op, TovikExpr* right)
{
    return new TExprMath(left, right, op);
}
TovikExpr* Cmp(TovikExpr* left, unsigned short op, TovikExpr* right)
{
    return new TExprCompare(left, right, op);
}
// A null escape means there is no ESCAPE clause and leaves the node valid, unlike a null text or
// pattern.
TovikExpr* Like(TovikExpr* text, TovikExpr* pattern, TovikExpr* escape = nullptr)
{
    return new TExprCompareLike(text, pattern, escape);
}
TovikExpr* Not(TovikExpr* operand)
{
    return new TExprNot(operand);
}
// Operands keep the order of the list, which matters to ChooseWildcardTable because it scans them
// in turn. Null operands are pushed like others, so the validity test can build broken junctions,
// and an empty list gives a junction without operands (an AND of nothing evaluates to 1).
template <class Junction>
TovikExpr* Join(std::initializer_list<TovikExpr*> operands)
{
    Junction* junction = new Junction;
    for (TovikExpr* operand : operands)
        junction->operands.push_back(operand);
    return junction;
}
// Arguments left out stay null, and the node still counts as valid. UPPER() without its argument
// therefore passes Valid and only fails when it is evaluated.
TovikExpr* Func(TovikFuncCode code, TovikExpr* a = nullptr, TovikExpr* b = nullptr,
                TovikExpr* c = nullptr)
{
    return new TExprScalarFunc(code, a, b, c);
}
// A null argument is the form COUNT uses to count rows; for SUM it makes the node invalid. The
// kind is a plain long, so a case can also pass a number such as 7 that evaluates to nothing.
TovikExpr* Agg(long kind, TovikExpr* argument, bool distinct = false)
{
    return new TExprAggregate(argument, kind, distinct);
}

// Two tables: A (_rowid, n Integer, s String, d Date, x Double) and
// B (_rowid, t String), with one row each, row IDs 7 and 3.
struct TwoTables {
    // The order of the push_back calls below sets the table numbers, A as 0 and B as 1, and the
    // record set must follow the same order: its first entry, 7, is A's row ID and its second, 3,
    // is B's. The list holds the addresses of the members a and b, so it is usable only as long as
    // this object.
    TwoTables()
        : a("A", {{"n", kTypeInteger}, {"s", kTypeString}, {"d", kTypeDate}, {"x", kTypeDouble}}),
          b("B", {{"t", kTypeString}}), rows(NewRecSet({7, 3}))
    {
        // The text "NULL" in s is an ordinary String, yet the comparison cases expect it to equal
        // a NULL value, while B's "Foo" does not. The 5 in n likewise equals TRUE although it is
        // not 1.
        a.Add(7, {Int(5), Text("NULL"), TypedText("2004-01-31", kTypeDate), Dbl(2.5)});
        b.Add(3, {Text("Foo")});
        tables.push_back(&a);
        tables.push_back(&b);
    }
    ~TwoTables() { delete rows; }
    // A context for single rows: the group is null, so an aggregate has nothing to run over and
    // SUM(A.1) gives no result here, although its type is still known.
    TovikEvalContext Context() { return TovikEvalContext(rows, nullptr, &tables, &database); }

    RowsTable a, b;
    TovikTableList tables;
    TovikRecSet* rows;
    TovikDatabase database;
};

}  // namespace

namespace {

// The expected type stands apart from the shown value because GetType works without evaluating.
// For 7 / 0 the value is "false" but the type remains Integer, while 'ab' - 'cd' has neither a
// value nor a type.
struct Case {
    TovikExpr* expr;
    const char* shown;        // the value, or "false"
    TovikDataType type;       // GetType
    const char* description;  // nil: not checked
};

// Evaluates each case over the two tables' rows, checks it and deletes it.
void CheckCases(std::initializer_list<Case> cases)
{
    TwoTables fixture;
    // Fixes the time the clock functions read, so that CURRENT_DATE is 2007-03-02 on whatever day
    // the test runs.
    fixture.database.SetClock(2007, 3, 2, 9, 5, 3);
    for (const Case& c : cases) {
        // Taken before evaluation so that the trace names the failing case, and copied into a
        // string of its own because the expression is deleted at the end of the round.
        std::string description = Str(c.expr->Description());
        SCOPED_TRACE(description);
        TovikValue result;
        bool computed = c.expr->Evaluate(fixture.Context(), result);
        EXPECT_EQ(c.shown, Shown(computed, result));
        EXPECT_EQ(c.type, c.expr->GetType(&fixture.tables));
        if (c.description) {
            EXPECT_EQ(c.description, description);
        }
        // The checks above are EXPECTs, which carry on after a failure, so this line is still
        // reached. The case gives up its tree here; a tree must not be shared between two cases.
        delete c.expr;
    }
}

// Its text form carries a prefix, "DATE 2004-01-31". A comparison with a String still matches the
// bare '2004-01-31' and not 'date 2004-01-31', whereas LIKE works on the prefixed form.
const TovikValue kDate = TypedText("2004-01-31", kTypeDate);

}  // namespace

// The left type steers "+": 'a' + 1 joins to "a1", while 1 + 'a' stays an Integer and the text
// adds 0, giving 1. A date or NULL adds 0 in the same way. Integer division drops the fraction
// towards zero, so -7 / 2 is -3. In the comparisons, 0.0 / 0 makes a NaN, which is not even equal
// to itself: "==" and "<" give 0 and "!=" gives 1.
TEST(TovikExpr, ArithmeticAndComparisons)
{
    const TovikValue& date = kDate;
    CheckCases({
        // Arithmetic: 32-bit integers unless a Double takes part; the left
        // type alone makes a text join.
        {M(C(Int(7)), '/', C(Int(2))), "3:3", kTypeInteger, "(7 / 2)"},
        {M(C(Dbl(7)), '/', C(Int(2))), "7:3.5", kTypeDouble, "(??? / 2)"},
        {M(C(Int(1)), '+', C(Dbl(2.5))), "7:3.5", kTypeDouble, nullptr},
        {M(C(Text("ab")), '+', C(Text("cd"))), "5:abcd", kTypeString, "('ab' + 'cd')"},
        {M(C(Text("ab")), '-', C(Text("cd"))), "false", kTypeNone, nullptr},
        {M(C(Text("a")), '+', C(Null())), "5:aNULL", kTypeString, "('a' + NULL)"},
        {M(C(Text("a")), '+', C(Int(1))), "5:a1", kTypeString, nullptr},
        {M(C(Int(1)), '+', C(Text("a"))), "3:1", kTypeInteger, nullptr},
        {M(C(Null()), '+', C(Int(1))), "3:1", kTypeInteger, nullptr},
        {M(C(date), '+', C(Int(1))), "3:1", kTypeInteger, nullptr},
        {M(C(Bool(true)), '+', C(Bool(true))), "false", kTypeNone, nullptr},
        {M(C(Null()), '*', C(date)), "false", kTypeNone, nullptr},
        {M(C(Int(-7)), '/', C(Int(2))), "3:-3", kTypeInteger, nullptr},
        // An Integer result beyond 32 bits is no result (IntegerRange has
        // more), and neither is a division by zero; never a trap.
        {M(C(Int(2147483647)), '+', C(Int(1))), "false", kTypeInteger, nullptr},
        {M(C(Int(65536)), '*', C(Int(65536))), "false", kTypeInteger, nullptr},
        {M(C(Int(-2147483647L - 1)), '-', C(Int(1))), "false", kTypeInteger, nullptr},
        {M(C(Int(7)), '/', C(Int(0))), "false", kTypeInteger, nullptr},
        {M(C(Int(-2147483647L - 1)), '/', C(Int(-1))), "false", kTypeInteger, nullptr},
        {M(C(Null()), '/', C(Null(kTypeInteger))), "false", kTypeInteger, nullptr},
        {M(C(Dbl(1)), '/', C(Int(0))), "7:inf", kTypeDouble, nullptr},
        {M(C(Int(2)), '+', nullptr), "false", kTypeNone, "(2 + )"},

        // Comparisons give the Integers 1 and 0.
        {Cmp(C(Text("abc")), kCompareEqual, C(Text("ABC"))), "3:0", kTypeInteger,
         "('abc' == 'ABC')"},
        {Cmp(F(0, 3), kCompareEqual, C(Text("2004-01-31"))), "3:1", kTypeInteger,
         "(A.3 == '2004-01-31')"},
        {Cmp(C(Text("2004-01-31")), kCompareEqual, F(0, 3)), "3:1", kTypeInteger, nullptr},
        {Cmp(F(0, 3), kCompareEqual, C(Text("date 2004-01-31"))), "3:0", kTypeInteger, nullptr},
        {Cmp(C(TypedText("12:00:00", kTypeTime)), kCompareEqual, C(Text("12:00:00"))), "3:1",
         kTypeInteger, nullptr},
        {Cmp(C(TypedText("2004-01-31 12:00:00", kTypeTimestamp)), kCompareEqual,
             C(Text("2004-01-31 12:00:00"))),
         "3:1", kTypeInteger, nullptr},
        {Cmp(C(Int(2)), kCompareLess, C(Int(10))), "3:1", kTypeInteger, "(2 < 10)"},
        {Cmp(C(Text("2")), kCompareLess, C(Text("10"))), "3:0", kTypeInteger, nullptr},
        {Cmp(C(Text("B")), kCompareLess, C(Text("a"))), "3:1", kTypeInteger, nullptr},
        {Cmp(C(Null()), kCompareEqual, C(Int(0))), "3:1", kTypeInteger, "(NULL == 0)"},
        {Cmp(F(0, 2), kCompareEqual, C(Null())), "3:1", kTypeInteger, nullptr},
        {Cmp(F(1, 1), kCompareEqual, C(Null())), "3:0", kTypeInteger, nullptr},
        {Cmp(F(0, 1), kCompareEqual, C(Bool(true))), "3:1", kTypeInteger, "(A.1 == ?\?\?)"},
        {Cmp(C(Int(0)), kCompareEqual, C(Bool(true))), "3:0", kTypeInteger, nullptr},
        {Cmp(C(Text("TRUE")), kCompareEqual, C(Bool(true))), "3:1", kTypeInteger, nullptr},
        {Cmp(C(Dbl(2.5)), kCompareGreaterOrEqual, C(Int(2))), "3:1", kTypeInteger,
         "(??? >= 2)"},
        {Cmp(C(Int(1)), kCompareNotEqual, C(Int(1))), "3:0", kTypeInteger, "(1 != 1)"},
        {Cmp(C(Int(1)), kCompareLessOrEqual, C(Int(1))), "3:1", kTypeInteger, "(1 <= 1)"},
        {Cmp(C(Int(1)), kCompareGreater, C(Int(1))), "3:0", kTypeInteger, "(1 > 1)"},
        {Cmp(M(C(Dbl(0)), '/', C(Dbl(0))), kCompareEqual, M(C(Dbl(0)), '/', C(Dbl(0)))), "3:0",
         kTypeInteger, nullptr},
        {Cmp(M(C(Dbl(0)), '/', C(Dbl(0))), kCompareNotEqual, C(Dbl(1))), "3:1", kTypeInteger,
         nullptr},
        {Cmp(M(C(Dbl(0)), '/', C(Dbl(0))), kCompareLess, C(Dbl(1))), "3:0", kTypeInteger,
         nullptr},
        {Cmp(C(Int(1)), kCompareEqual, M(C(Int(1)), '/', C(Int(0)))), "false", kTypeInteger,
         nullptr},
    });
}

// Every comparison operator with a Double on either side, at a value
// below, equal to and above the other: equality is where "<=" and ">="
// part from "<" and ">", and a price that equals its bound is found.
TEST(TovikExpr, DoublesCompareAtEqualityAndOnEitherSide)
{
    // One row per operator with its three possible answers. Six operators times the nine pairs
    // below make 54 evaluations. The name is the SQL spelling and is used only in the trace.
    const struct {
        unsigned short op;
        const char* name;
        // The result with the left side below, equal to and above the right.
        const char* below;
        const char* equal;
        const char* above;
    } operators[] = {
        {kCompareEqual, "=", "3:0", "3:1", "3:0"},        {kCompareNotEqual, "<>", "3:1", "3:0", "3:1"},
        {kCompareLess, "<", "3:1", "3:0", "3:0"},         {kCompareLessOrEqual, "<=", "3:1", "3:1", "3:0"},
        {kCompareGreater, ">", "3:0", "3:0", "3:1"},      {kCompareGreaterOrEqual, ">=", "3:0", "3:1", "3:1"},
    };
    TwoTables fixture;
    for (const auto& o : operators) {
        // Built anew for each operator because the expected answers come from that operator's row.
        // The mixed pairs use 2, 2.5 and 1.5, which a Double holds exactly, so that "equal" means
        // equal; they would also show an operand being cut to an Integer, since 2.5 against 2 must
        // come out as above.
        const struct {
            TovikValue left, right;
            const char* expected;
        } pairs[] = {
            {Dbl(9.98), Dbl(9.99), o.below},
            {Dbl(9.99), Dbl(9.99), o.equal},
            {Dbl(12.5), Dbl(9.99), o.above},
            // A Double against an Integer, and an Integer against a Double.
            {Dbl(1.5), Int(2), o.below},
            {Dbl(2), Int(2), o.equal},
            {Dbl(2.5), Int(2), o.above},
            {Int(2), Dbl(2.5), o.below},
            {Int(2), Dbl(2), o.equal},
            {Int(3), Dbl(2.5), o.above},
        };
        for (const auto& p : pairs) {
            std::unique_ptr<TovikExpr> expr(Cmp(C(p.left), o.op, C(p.right)));
            SCOPED_TRACE(Str(p.left.GetString()) + " " + o.name + " " + Str(p.right.GetString()));
            TovikValue result;
            const bool computed = expr->Evaluate(fixture.Context(), result);
            EXPECT_EQ(p.expected, Shown(computed, result));
        }
    }
}

// LIKE ignores letter case, so 'Foo' matches 'f%', although "==" tells 'abc' from 'ABC'. An escape
// text must be a single character: both '!!' and '' give no result, even where text and pattern
// are identical. As a condition, the text 'abc' counts as false, which makes NOT 'abc' 1 and lets
// a trailing 'x' turn an AND to 0.
TEST(TovikExpr, LikeLogicFunctionsAndColumns)
{
    const TovikValue& date = kDate;
    // A.9 is the failing operand throughout. AND over it and 0 is still 0, because 0 settles the
    // answer, but with 1 in place of 0 the failure shows. OR mirrors this with 3 and 0. A table
    // number past the list is described by its letter all the same, so table 2 reads as C.
    CheckCases({
        // LIKE matches a value's text form, a Date with its prefix.
        {Like(F(1, 1), C(Text("f%"))), "3:1", kTypeInteger, "B.1 LIKE 'f%'"},
        {Like(F(0, 3), C(Text("DATE 2004%"))), "3:1", kTypeInteger, nullptr},
        {Like(C(Text("a_c")), C(Text("a!_c")), C(Text("!"))), "3:1", kTypeInteger,
         "'a_c' LIKE 'a!_c' ESCAPE '!'"},
        {Like(C(Text("abc")), C(Text("a!_c")), C(Text("!"))), "3:0", kTypeInteger, nullptr},
        {Like(C(Text("abc")), C(Text("abc")), C(Text("!!"))), "false", kTypeInteger, nullptr},
        {Like(C(Text("abc")), C(Text("abc")), C(Text(""))), "false", kTypeInteger, nullptr},
        {Not(Like(C(Text("abc")), C(Text("%B%")))), "3:0", kTypeInteger, "NOT 'abc' LIKE '%B%'"},

        {Not(C(Int(0))), "3:1", kTypeInteger, "NOT 0"},
        {Not(C(Int(5))), "3:0", kTypeInteger, nullptr},
        {Not(C(Text("abc"))), "3:1", kTypeInteger, nullptr},
        {Not(F(0, 9)), "false", kTypeInteger, nullptr},

        // AND and OR: a deciding operand decides even after one that failed.
        {Join<TExprAnd>({F(0, 9), C(Int(0))}), "3:0", kTypeInteger, "(A.9 AND 0)"},
        {Join<TExprAnd>({F(0, 9), C(Int(1))}), "false", kTypeInteger, nullptr},
        {Join<TExprAnd>({C(Int(1)), C(Int(2)), C(Text("x"))}), "3:0", kTypeInteger, nullptr},
        {Join<TExprAnd>({C(Int(1)), C(Int(2))}), "3:1", kTypeInteger, nullptr},
        {Join<TExprAnd>({}), "3:1", kTypeInteger, "()"},
        {Join<TExprOr>({F(0, 9), C(Int(3))}), "3:1", kTypeInteger, "(A.9 OR 3)"},
        {Join<TExprOr>({F(0, 9), C(Int(0))}), "false", kTypeInteger, nullptr},
        {Join<TExprOr>({C(Int(0)), C(Null())}), "3:0", kTypeInteger, nullptr},

        // Functions.
        {Func(kFuncUppercase, F(1, 1)), "5:FOO", kTypeString, "UPPER(B.1)"},
        {Func(kFuncSubstring, C(Text("Foo")), C(Int(2)), C(Int(1))), "5:o", kTypeString,
         "SUBSTRING('Foo', 2, 1)"},
        {Func(kFuncCurrentDate), "5:2007-03-02", kTypeString, "CURRENT_DATE()"},
        {Func(kFuncCharLength, F(0, 1)), "3:1", kTypeInteger, nullptr},
        {Func(kFuncUppercase), "false", kTypeString, "UPPER()"},
        {Func(kFuncUppercase, F(0, 9)), "false", kTypeString, nullptr},
        {Func(kFuncCount, C(Int(1))), "false", kTypeInteger, nullptr},

        // Columns, constants and what cannot be read.
        {F(0, 0), "3:7", kTypeInteger, "A.0"},
        {F(0, 4), "7:2.5", kTypeDouble, "A.4"},
        {F(1, 1), "5:Foo", kTypeString, "B.1"},
        {F(0, 9), "false", kTypeNone, "A.9"},
        {F(2, 0), "false", kTypeNone, "C.0"},
        {C(Null()), "0:NULL", kTypeNone, "NULL"},
        {C(Null(kTypeInteger)), "3:NULL", kTypeInteger, "NULL"},
        {C(Bool(false)), "12:FALSE", kTypeBoolean, "???"},
        {C(date), "8:DATE 2004-01-31", kTypeDate, "???"},
        {C(Text("It's")), "5:It's", kTypeString, "'It's'"},
        {Agg(kAggregateSum, F(0, 1)), "false", kTypeInteger, "SUM(A.1)"},
    });
}

// An Integer result that does not fit 32 bits is noted in the context, so
// that the statement fails whatever it makes of the answer; one that fits,
// one without result (division by zero) and Double arithmetic are not.
TEST(TovikExpr, IntegerResultsBeyond32BitsAreNotedOutOfRange)
{
    // Written as a subtraction because the minus sign is not part of a literal: 2147483648 on its
    // own does not fit a 32-bit long.
    const long kMin = -2147483647L - 1;
    struct Case {
        TovikExpr* expr;
        bool noted;
        const char* shown;
    };
    // The products sit on either side of the lower bound: -65536 * 32768 is exactly -2147483648
    // and fits, while -65536 * 32769 is -2147549184 and does not. In the last case the inner sum
    // already overflows, so it is noted although subtracting 1 would bring the value back into
    // range. A text of digits counts as its number, hence 2147483646 + '1' fits exactly.
    const Case cases[] = {
        {M(C(Int(2147483647)), '+', C(Int(1))), true, "false"},
        {M(C(Int(kMin)), '-', C(Int(1))), true, "false"},
        {M(C(Int(0)), '-', C(Int(kMin))), true, "false"},  // unary minus binds so
        {M(C(Int(-65536)), '*', C(Int(32769))), true, "false"},
        {M(C(Int(kMin)), '/', C(Int(-1))), true, "false"},
        {M(C(Int(2147483646)), '+', C(Text("1"))), false, "3:2147483647"},
        {M(C(Int(-65536)), '*', C(Int(32768))), false, "3:-2147483648"},
        {M(C(Int(kMin)), '/', C(Int(1))), false, "3:-2147483648"},
        {M(C(Int(7)), '/', C(Int(0))), false, "false"},
        {M(C(Int(2147483647)), '+', C(Dbl(1))), false, "7:2.147484e+9"},
        {M(M(C(Int(2147483647)), '+', C(Int(1))), '-', C(Int(1))), true, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.expr->Description()));
        // Starts as false for each case, so that an overflow noted for one expression cannot pass
        // for the next one's.
        bool noted = false;
        TovikValue result;
        const bool computed = c.expr->EvaluateInIsolation(result, nullptr, &noted);
        EXPECT_EQ(c.shown, Shown(computed, result));
        EXPECT_EQ(c.noted, noted);
        delete c.expr;
    }
}

TEST(TovikExpr, FailedArithmeticLeavesAnIntegerNull)
{
    // A division without result leaves no stale left operand behind.
    TovikExpr* expr = M(C(Int(7)), '/', C(Int(0)));
    // Filled beforehand so that the checks below can tell a result that was overwritten from one
    // that was never touched.
    TovikValue result = Text("old");
    EXPECT_FALSE(expr->EvaluateInIsolation(result, nullptr));
    EXPECT_TRUE(result.IsNull());
    EXPECT_EQ(kTypeInteger, result.GetType());
    delete expr;
    // A failing left operand leaves what it wrote; a failing right one
    // leaves the left value.
    TovikExpr* text = M(C(Text("ab")), '*', C(Int(2)));
    // The left text reaches result before the multiplication turns out to be impossible, so "ab"
    // is there although the call returns false. Whether there is an answer is told by the return
    // value, not by what result holds.
    EXPECT_FALSE(text->EvaluateInIsolation(result, nullptr));
    EXPECT_EQ("ab", Str(result.GetString()));
    delete text;
}

TEST(TovikExpr, EvaluationInIsolationHasNoRowsAndNoGroup)
{
    TovikDatabase database;
    database.SetClock(2007, 3, 2, 9, 5, 3);
    TovikValue result;
    TovikExpr* clock = Func(kFuncCurrentTimestamp);
    EXPECT_TRUE(clock->EvaluateInIsolation(result, &database));
    EXPECT_EQ("2007-03-02 09:05:03", Str(result.GetString()));
    // The same node that has just given a time now fails without a database: the clock is read
    // from the database at each evaluation and not kept in the node.
    EXPECT_FALSE(clock->EvaluateInIsolation(result, nullptr));
    delete clock;
    TovikExpr* field = F(0, 1);
    EXPECT_FALSE(field->EvaluateInIsolation(result, &database));
    delete field;
    // Without a group even a plain row count has no answer. That differs from an empty group, over
    // which COUNT gives 0.
    TovikExpr* count = Agg(kAggregateCount, nullptr);
    EXPECT_FALSE(count->EvaluateInIsolation(result, &database));
    delete count;
}

TEST(TovikExpr, AggregatesOverAGroup)
{
    // T (_rowid, n Integer, s String, x Double, d Date), rows 1-5.
    RowsTable t("T", {{"n", kTypeInteger}, {"s", kTypeString}, {"x", kTypeDouble},
                      {"d", kTypeDate}});
    // The expected sums follow from these rows. Over rows 1 to 3, n adds up to 3 - 1 + 3 = 5, or 3
    // - 1 = 2 with DISTINCT, and AVG is 5 / 3. Over all five it reaches 2147483659, past the
    // Integer limit of 2147483647. The x column adds up to 5.25.
    t.Add(1, {Int(3), Text("a"), Dbl(1.5), TypedText("2004-01-31", kTypeDate)});
    t.Add(2, {Int(-1), Text("A"), Dbl(0.25), TypedText("1999-12-31", kTypeDate)});
    t.Add(3, {Int(3), Text("b"), Dbl(1.5), TypedText("2010-06-01", kTypeDate)});
    t.Add(4, {Int(2147483647), Text("B"), Dbl(-2), TypedText("2004-01-31", kTypeDate)});
    t.Add(5, {Int(7), Text("NULL"), Dbl(4), Null(kTypeDate)});
    TovikTableList tables;
    tables.push_back(&t);
    std::vector<TovikRecSet*> owned;
    // Makes one record set per row ID, each binding the single table T. The sets are also noted in
    // owned because the test frees them apart from the group lists that point at them.
    auto groupOf = [&](std::initializer_list<long> rowIDs) {
        TovikRecSetList* group = new TovikRecSetList;
        for (long rowID : rowIDs) {
            TovikRecSet* rows = NewRecSet({rowID});
            owned.push_back(rows);
            group->push_back(rows);
        }
        return group;
    };
    TovikRecSetList* all = groupOf({1, 2, 3, 4, 5});
    TovikRecSetList* firstThree = groupOf({1, 2, 3});
    TovikRecSetList* empty = groupOf({});

    struct Case {
        TovikExpr* expr;
        const TovikRecSetList* group;
        const char* shown;
    };
    // COUNT over column 9, which cannot be read, still gives 3, so without DISTINCT it counts rows
    // whatever the argument holds. Over an empty group the argument's type picks the form of the
    // answer: Integer 0, Double 0 or an empty text. DISTINCT treats texts that differ only in case
    // as one, so a, A, b, B and NULL count as 3, whereas MAX and MIN do tell the cases apart.
    const Case cases[] = {
        {Agg(kAggregateCount, nullptr), all, "3:5"},
        {Agg(kAggregateCount, nullptr), empty, "3:0"},
        {Agg(kAggregateCount, F(0, 9)), firstThree, "3:3"},
        {Agg(kAggregateCount, F(0, 2), true), firstThree, "3:2"},
        {Agg(kAggregateCount, F(0, 2), true), all, "3:3"},
        {Agg(kAggregateSum, F(0, 1)), firstThree, "3:5"},
        {Agg(kAggregateSum, F(0, 1)), all, "false"},  // beyond 32 bits
        {Agg(kAggregateSum, F(0, 1), true), firstThree, "3:2"},
        {Agg(kAggregateSum, F(0, 3)), all, "7:5.25"},
        {Agg(kAggregateSum, F(0, 1)), empty, "3:0"},
        {Agg(kAggregateSum, F(0, 3)), empty, "7:0"},
        {Agg(kAggregateAvg, F(0, 1)), firstThree, "7:1.666667"},
        {Agg(kAggregateAvg, F(0, 1), true), firstThree, "7:1"},
        {Agg(kAggregateMax, F(0, 1)), all, "3:2147483647"},
        {Agg(kAggregateMin, F(0, 1)), all, "3:-1"},
        {Agg(kAggregateMax, F(0, 1)), empty, "3:0"},
        {Agg(kAggregateMax, F(0, 3)), all, "7:4"},
        {Agg(kAggregateMin, F(0, 3)), empty, "7:0"},
        // Texts in the order of <: byte by byte, letter case counting.
        {Agg(kAggregateMax, F(0, 2)), firstThree, "5:b"},
        {Agg(kAggregateMin, F(0, 2)), firstThree, "5:A"},
        {Agg(kAggregateMax, F(0, 2)), all, "5:b"},
        // Dates give a Date; the NULL reads as its text, which < puts after
        // every date, and as a date is 0000-00-00.
        {Agg(kAggregateMax, F(0, 4), true), all, "8:DATE 0000-00-00"},
        {Agg(kAggregateMin, F(0, 4)), firstThree, "8:DATE 1999-12-31"},
        {Agg(kAggregateMin, F(0, 2)), empty, "5:"},
        // Arithmetic over aggregates, and a plain column reads the group's
        // first row.
        {M(Agg(kAggregateSum, F(0, 1)), '*', Agg(kAggregateCount, nullptr)), firstThree, "3:15"},
        {F(0, 2), all, "5:a"},
        {F(0, 2), empty, "false"},
        {Agg(kAggregateSum, nullptr), all, "false"},
        {Agg(7, F(0, 1)), all, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.expr->Description()) + " over " + std::to_string(c.group->count));
        TovikValue result;
        // Here the record set is null and the group is given, the reverse of TwoTables::Context. A
        // plain column then has to take its row from the group and fails when the group is empty.
        bool computed = c.expr->Evaluate(TovikEvalContext(nullptr, c.group, &tables, nullptr),
                                         result);
        EXPECT_EQ(c.shown, Shown(computed, result));
        // A computed aggregate must not be NULL: even MAX over row 5's NULL date comes out as the
        // date 0000-00-00.
        EXPECT_FALSE(computed && result.IsNull());
        delete c.expr;
    }

    // A SUM beyond 32 bits, through a row's arithmetic or over the rows,
    // is noted out of range; one that comes back within them is not.
    TovikValue result;
    // The flag in each pair serves twice, choosing the group (true for all rows, false for the
    // first three) and giving the expected note. In the second sum, row 4 overflows before any
    // adding up, since 2147483647 + 1 is out of range by itself.
    for (const auto& sum : {std::make_pair(Agg(kAggregateSum, F(0, 1)), true),
                            std::make_pair(Agg(kAggregateSum, M(F(0, 1), '+', C(Int(1)))), true),
                            std::make_pair(Agg(kAggregateSum, F(0, 1)), false)}) {
        bool noted = false;
        const TovikRecSetList* group = sum.second ? all : firstThree;
        sum.first->Evaluate(TovikEvalContext(nullptr, group, &tables, nullptr, &noted), result);
        EXPECT_EQ(sum.second, noted) << Str(sum.first->Description());
        delete sum.first;
    }

    // AVG over nothing is 0.0 / 0, a NaN.
    TovikExpr* avg = Agg(kAggregateAvg, F(0, 1));
    EXPECT_TRUE(avg->Evaluate(TovikEvalContext(nullptr, empty, &tables, nullptr), result));
    EXPECT_EQ(kTypeDouble, result.GetType());
    // Needs isnan because a NaN is unequal to itself, so no equality check could pass.
    EXPECT_TRUE(isnan(result.GetDouble()));
    EXPECT_FALSE(avg->Evaluate(TovikEvalContext(nullptr, nullptr, &tables, nullptr), result));
    delete avg;

    // COUNT(DISTINCT x) over 'a', 'A', 'b' is 2: texts equal without case.
    TovikExpr* distinct = Agg(kAggregateCount, F(0, 2), true);
    EXPECT_TRUE(distinct->Evaluate(TovikEvalContext(nullptr, firstThree, &tables, nullptr),
                                   result));
    EXPECT_EQ(2, result.GetInteger());
    delete distinct;

    for (TovikRecSet* rows : owned)
        delete rows;
    delete all;
    delete firstThree;
    delete empty;
}

// The answer is the number of an unbound table the expression refers to, or -1 if it finds none.
// For A.1 == B.1 with nothing bound it is 0 and not decisive, because B is still open as well;
// once A is bound to row 4 it is 1 and decisive.
TEST(TovikExpr, ChooseWildcardTable)
{
    // Three tables; the record set says which are bound (-1: not yet).
    struct Case {
        TovikExpr* expr;
        long rowA, rowB, rowC;
        long answer;
        bool decisive;
    };
    // In the AND of A.1 == B.1 and C.1, the first operand answers 0 but not decisively, so the
    // scan goes on. The last operand answers 2, and the earlier doubt keeps the whole from being
    // decisive. LIKE and functions look at their arguments in order, and a second unbound table
    // costs them decisiveness; two columns of the same table do not.
    const Case cases[] = {
        {C(Int(1)), -1, -1, -1, -1, true},
        {F(1, 1), -1, -1, -1, 1, true},
        {F(1, 1), -1, 4, -1, -1, true},
        // A.x = B.y: A first, not decisive while B is unbound too.
        {Cmp(F(0, 1), kCompareEqual, F(1, 1)), -1, -1, -1, 0, false},
        {Cmp(F(0, 1), kCompareEqual, F(1, 1)), 4, -1, -1, 1, true},
        {Cmp(F(0, 1), kCompareEqual, F(1, 1)), 4, 4, -1, -1, true},
        {Cmp(F(0, 1), kCompareEqual, F(0, 2)), -1, -1, -1, 0, true},
        {Cmp(C(Int(1)), kCompareEqual, F(2, 1)), -1, -1, -1, 2, true},
        // Arithmetic is decisive only when it names an unbound table.
        {M(C(Int(1)), '+', C(Int(2))), -1, -1, -1, -1, false},
        {M(F(0, 1), '+', F(1, 1)), -1, -1, -1, 0, true},
        {M(F(0, 1), '+', F(1, 1)), 4, -1, -1, 1, true},
        {Like(C(Text("a")), C(Text("b")), F(2, 1)), -1, -1, -1, 2, true},
        {Like(C(Text("a")), F(1, 1), F(2, 1)), -1, -1, -1, 1, false},
        {Like(C(Text("a")), F(1, 1), F(1, 2)), -1, -1, -1, 1, true},
        {Like(F(0, 1), F(1, 1)), -1, -1, -1, 0, false},
        {Like(F(0, 1), F(0, 1), F(2, 1)), -1, -1, -1, 0, false},
        {Like(F(0, 1), C(Text("%")), F(0, 2)), -1, -1, -1, 0, true},
        {Not(Cmp(F(0, 1), kCompareEqual, F(1, 1))), -1, -1, -1, 0, false},
        {Agg(kAggregateCount, nullptr), -1, -1, -1, -1, true},
        {Agg(kAggregateSum, F(2, 1)), -1, -1, -1, 2, true},
        // AND/OR: a decisive operand naming a table stops the scan; else the
        // last operand's answer, non-decisive after a non-decisive one.
        {Join<TExprAnd>({Cmp(F(1, 1), kCompareEqual, C(Int(1))), F(0, 1)}), -1, -1, -1, 1, true},
        {Join<TExprAnd>({Cmp(F(0, 1), kCompareEqual, F(1, 1)), F(2, 1)}), -1, -1, -1, 2, false},
        {Join<TExprOr>({C(Int(1)), C(Int(2))}), -1, -1, -1, -1, true},
        {Join<TExprOr>({M(C(Int(1)), '+', C(Int(1))), C(Int(2))}), -1, -1, -1, -1, false},
        {Join<TExprOr>({F(0, 1), C(Int(2))}), 4, -1, -1, -1, true},
        {Join<TExprAnd>({}), -1, -1, -1, -1, true},
        // Functions: without table references not decisive.
        {Func(kFuncUppercase, C(Text("a"))), -1, -1, -1, -1, false},
        {Func(kFuncCurrentDate), -1, -1, -1, -1, false},
        {Func(kFuncUppercase, F(1, 1)), -1, -1, -1, 1, true},
        {Func(kFuncSubstring, F(1, 1), F(1, 2), F(1, 3)), -1, -1, -1, 1, true},
        {Func(kFuncSubstring, F(1, 1), F(1, 2), F(1, 3)), -1, 4, -1, -1, true},
        {Func(kFuncSubstring, C(Int(1)), F(2, 2)), -1, -1, -1, 2, true},
        {Func(kFuncSubstring, F(0, 1), F(2, 2)), -1, -1, -1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.expr->Description()) + " over " + std::to_string(c.rowA) + "," +
                     std::to_string(c.rowB) + "," + std::to_string(c.rowC));
        std::unique_ptr<TovikRecSet> rows(NewRecSet({c.rowA, c.rowB, c.rowC}));
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the check.
        bool decisive = !c.decisive;
        EXPECT_EQ(c.answer, c.expr->ChooseWildcardTable(*rows, &decisive));
        EXPECT_EQ(c.decisive, decisive);
        // The flag is optional, and leaving it out must not change the answer.
        EXPECT_EQ(c.answer, c.expr->ChooseWildcardTable(*rows, nullptr));
        delete c.expr;
    }
}

TEST(TovikExpr, ValidityAndAggregates)
{
    struct Case {
        TovikExpr* expr;
        bool valid, hasAggregate;
    };
    // A missing operand does not affect the two answers alike. Arithmetic with a null left side
    // reports no aggregate although its right side is one, while an OR with a null operand still
    // finds the aggregate after it. An aggregate node reports itself even when its own argument is
    // missing or broken.
    const Case cases[] = {
        {C(Int(1)), true, false},
        {F(0, 1), true, false},
        {M(C(Int(1)), '+', nullptr), false, false},
        {M(nullptr, '+', Agg(kAggregateCount, nullptr)), false, false},
        {M(C(Int(1)), '+', Agg(kAggregateCount, nullptr)), true, true},
        {Cmp(Agg(kAggregateMax, F(0, 1)), kCompareLess, C(Int(3))), true, true},
        {Cmp(nullptr, kCompareLess, C(Int(3))), false, false},
        {Like(C(Text("a")), nullptr), false, false},
        {Like(C(Text("a")), C(Text("a")), nullptr), true, false},
        {Like(Agg(kAggregateMin, F(0, 1)), C(Text("a"))), true, true},
        {Not(nullptr), false, false},
        {Not(Agg(kAggregateCount, nullptr)), true, true},
        {Join<TExprAnd>({}), true, false},
        {Join<TExprAnd>({C(Int(1)), nullptr}), false, false},
        {Join<TExprOr>({nullptr, Agg(kAggregateCount, nullptr)}), false, true},
        {Func(kFuncUppercase, nullptr), true, false},
        {Func(kFuncSubstring, C(Text("a")), nullptr, Agg(kAggregateSum, F(0, 1))), true, true},
        {Agg(kAggregateCount, nullptr), true, true},
        {Agg(kAggregateSum, nullptr), false, true},
        {Agg(kAggregateSum, M(nullptr, '+', nullptr)), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Str(c.expr->Description()));
        EXPECT_EQ(c.valid, c.expr->Valid());
        EXPECT_EQ(c.hasAggregate, c.expr->HasAggregate());
        delete c.expr;
    }
}

TEST(TovikExpr, NameIsEmptyUntilSet)
{
    TovikExpr* expr = C(Int(1));
    // The name is not derived from the expression: the constant has none until SetName gives it
    // one.
    EXPECT_TRUE(expr->Name().IsEmpty());
    expr->SetName(string("total"));
    EXPECT_EQ("total", Str(expr->Name()));
    delete expr;
}
