// Binding of syntax to expressions: literals become typed constants, column
// names become positions (which FROM table, which column), operators become
// arithmetic, comparison, logical, LIKE and function nodes, and a select item
// expands into its result columns, each named. Binding never stops its
// caller: an unknown table or column is reported in the status and yields
// nil at that node, and the statement runners decide what that means.
#include "dbengine/sql/SQLSyntaxNodes.h"

#include <string.h>

#include "dbengine/sql/TovikSQL.h"
#include "dbengine/storage/TovikStatus.h"

namespace {

// An absent node, such as a LIKE without ESCAPE, and a node that fails to bind both give nullptr,
// so a caller that must tell them apart has to look at the node or the status.
TovikExpr* Bind(const SQLScalarExpNode* node, const SimpleVector<string>& rangeNames,
                const TovikTableList& tables, TovikStatus* status)
{
    return node ? node->ConvertToTovikExpr(rangeNames, tables, status) : nullptr;
}

// The FROM position whose range name is `rangeVariable` (without regard to
// case) among the tables; -1, with the status set, when no table or more
// than one (FROM t, t) has that name.
long FindRange(const SimpleVector<string>& rangeNames, const TovikTableList& tables,
               const string& rangeVariable, TovikStatus* status)
{
    long found = -1;
    // Bounded by both lists, so a position returned from here can index `tables` without a further
    // check.
    for (unsigned long i = 0; i < rangeNames.count && i < tables.count; ++i) {
        if (rangeNames.items[i].Compare(rangeVariable) != 0)
            continue;
        // The scan goes on after the first match just to catch a second: in FROM t, t the name t
        // sets found to 0, then meets itself at position 1 and is refused.
        if (found >= 0) {
            ReportAmbiguousName(status, rangeVariable);
            return -1;
        }
        found = (long)i;
    }
    // The ambiguous case has already returned, so a name gets one report, not two.
    if (found < 0)
        ReportTableNotFound(status, rangeVariable);
    return found;
}

// The first column of the table named `column` (without regard to case),
// or -1.
long FindColumn(const TovikTable* table, const string& column)
{
    // A null table gives -1, the same as a table that lacks the column.
    long number = -1;
    if (table)
        FindColumnIDByName(*table, column, &number);
    return number;
}

// The name and table index lists are optional: a caller that wants only the expressions passes
// nullptr for them.
template <class T>
void Append(SimpleVector<T>* list, const T& item)
{
    if (list)
        list->push_back(item);
}

// Every column of the table at `position`, each named with its column name.
void AppendAllColumns(const TovikTableList& tables, long position, TovikExprList& outExprs,
                      SimpleVector<string>* outNames, SimpleVector<long>* outTableIndexes)
{
    const TovikTable* table = tables.items[position];
    if (!table)
        return;
    long columns = table->QtyColumns();
    // Counting starts at 0, so "*" includes the row ID column; an INSERT without a column list
    // starts at 1 and leaves it out.
    for (long number = 0; number < columns; ++number) {
        const TovikColumnInfo* info = table->Column(number);
        // A column without info still yields a field, with an empty name, so later columns keep
        // their places.
        string name = info ? info->name : string();
        TExprField* field = new TExprField(position, number);
        field->SetName(name);
        outExprs.push_back(field);
        // The lists grow together with outExprs: entry i of each describes the same result column.
        Append(outNames, name);
        Append(outTableIndexes, position);
    }
}

// The two operands of an arithmetic or comparison operator, bound left
// first; false when the node does not have exactly two present operands.
bool BindPair(const SimpleVector<SQLScalarExpNode*>& operands,
              const SimpleVector<string>& rangeNames, const TovikTableList& tables,
              TovikStatus* status, TovikExpr** left, TovikExpr** right)
{
    // Tested before anything is bound, so on false both outputs are untouched and there is nothing
    // to free.
    if (operands.count != 2 || !operands.items[0] || !operands.items[1])
        return false;
    *left = Bind(operands.items[0], rangeNames, tables, status);
    *right = Bind(operands.items[1], rangeNames, tables, status);
    // True says only that both operands were present. Either output may still be nullptr when its
    // operand did not bind.
    return true;
}

// The operator code of a comparison written in SQL, or 0.
unsigned short CompareCode(const string& op)
{
    static const struct {
        const char* text;
        unsigned short code;
    } kCodes[] = {{"=", kCompareEqual},        {"<>", kCompareNotEqual},
                  {"<", kCompareLess},         {"<=", kCompareLessOrEqual},
                  {">", kCompareGreater},      {">=", kCompareGreaterOrEqual}};
    for (const auto& entry : kCodes)
        if (op.Compare(string(entry.text)) == 0)
            return entry.code;
    // The infix binding takes 0 as "no comparison", so no entry of the table may use 0 as its
    // code.
    return 0;
}

template <class Junction>
Junction* BindJunction(const SimpleVector<SQLScalarExpNode*>& operands,
                       const SimpleVector<string>& rangeNames, const TovikTableList& tables,
                       TovikStatus* status)
{
    Junction* junction = new Junction;
    // An operand that does not bind keeps its place as nullptr. Dropping it would turn "a AND
    // missing" into plain "a", a different condition.
    for (unsigned long i = 0; i < operands.count; ++i)
        junction->operands.push_back(Bind(operands.items[i], rangeNames, tables, status));
    return junction;
}

}  // namespace

// The form for items that make exactly one result column. When binding fails nothing is appended
// to any list, so they stay in step.
void SQLScalarExpNode::ConvertToExprList(const SimpleVector<string>& rangeNames,
                                         const TovikTableList& tables, TovikExprList& outExprs,
                                         TovikStatus* status, SimpleVector<string>* outNames,
                                         SimpleVector<long>* outTableIndexes) const
{
    TovikExpr* expr = ConvertToTovikExpr(rangeNames, tables, status);
    if (!expr)
        return;
    // Named by the alias, else by the canonical text: SELECT 2+3 gives (2+3).
    expr->SetName(alias.IsEmpty() ? Description() : alias);
    outExprs.push_back(expr);
    // A computed item comes from no table: its list entries are an empty name and table index -1,
    // while its display name is held by the expression itself.
    Append(outNames, string());
    Append(outTableIndexes, -1L);
}

TovikExpr* SQLLiteralNode::ConvertToTovikExpr(const SimpleVector<string>&,
                                              const TovikTableList&, TovikStatus*) const
{
    return new TExprConstant(Value());
}

TovikExpr* SQLFieldRefNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                               const TovikTableList& tables,
                                               TovikStatus* status) const
{
    return ConvertToTovikExpr(rangeNames, tables, status, nullptr, nullptr);
}

TovikExpr* SQLFieldRefNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                               const TovikTableList& tables, TovikStatus* status,
                                               SimpleVector<string>* outNames,
                                               SimpleVector<long>* outTableIndexes) const
{
    // The parser hands the bare word NULL over as a field reference, so it has to be caught here,
    // before the lookup would report it as an unknown column.
    if (name.Compare(string("NULL")) == 0) {
        Append(outTableIndexes, -1L);
        Append(outNames, string());
        return new TExprConstant(TovikValue());
    }
    string rangeVariable, column;
    SplitAtDot(name, &rangeVariable, &column);
    long position = -1, number = -1;
    // With a range name only that one table is searched; t.a never falls back to a column a of
    // another table.
    if (!rangeVariable.IsEmpty()) {
        position = FindRange(rangeNames, tables, rangeVariable, status);
        if (position < 0)
            return nullptr;
        number = FindColumn(tables.items[position], column);
    } else {
        // A name two FROM tables have is refused, never taken from the
        // first of them: the statement says which with its range name.
        for (unsigned long i = 0; i < tables.count; ++i) {
            // Every table is searched even after a hit. With a in the first table only and b in
            // both, a binds to position 0 and b is refused as ambiguous.
            const long here = FindColumn(tables.items[i], column);
            if (here < 0)
                continue;
            if (number >= 0) {
                ReportAmbiguousName(status, column);
                return nullptr;
            }
            number = here;
            position = (long)i;
        }
    }
    if (number < 0) {
        ReportColumnNotFound(status, column);
        return nullptr;
    }
    // Appended only once no failure is left, so a name that does not bind leaves no stray entries
    // behind.
    Append(outTableIndexes, position);
    Append(outNames, column);
    TExprField* field = new TExprField(position, number);
    // The field is named as the statement wrote it, range name included, while outNames gets the
    // bare column: SELECT t.a names the field t.a and lists a.
    field->SetName(alias.IsEmpty() ? name : alias);
    return field;
}

void SQLFieldRefNode::ConvertToExprList(const SimpleVector<string>& rangeNames,
                                        const TovikTableList& tables, TovikExprList& outExprs,
                                        TovikStatus* status, SimpleVector<string>* outNames,
                                        SimpleVector<long>* outTableIndexes) const
{
    string rangeVariable, column;
    SplitAtDot(name, &rangeVariable, &column);
    // Only the part after the dot is tested, so "*" and "t.*" both go on to the expansion below.
    if (column.CompareWithCase(string("*")) != 0) {
        // This overload fills outNames and outTableIndexes itself; appending to them here as well
        // would put them out of step with outExprs.
        TovikExpr* expr = ConvertToTovikExpr(rangeNames, tables, status, outNames,
                                             outTableIndexes);
        if (expr)
            outExprs.push_back(expr);
        return;
    }
    // An alias after "*" names nothing.
    if (rangeVariable.IsEmpty()) {
        // Columns come out table by table in FROM order.
        for (unsigned long i = 0; i < tables.count; ++i)
            AppendAllColumns(tables, (long)i, outExprs, outNames, outTableIndexes);
        return;
    }
    // An unknown or ambiguous range name is reported by FindRange and adds no columns.
    const long position = FindRange(rangeNames, tables, rangeVariable, status);
    if (position >= 0)
        AppendAllColumns(tables, position, outExprs, outNames, outTableIndexes);
}

TovikExpr* SQLInfixOpNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                              const TovikTableList& tables,
                                              TovikStatus* status) const
{
    TovikExpr* left = nullptr;
    TovikExpr* right = nullptr;
    // The length test must come first: strchr also finds the terminating zero, so an empty
    // operator would otherwise pass as arithmetic.
    if (op.Length() == 1 && strchr("+-*/", op.CString()[0])) {
        if (!BindPair(operands, rangeNames, tables, status, &left, &right))
            return nullptr;
        return new TExprMath(left, right, op.CString()[0]);
    }
    // Compared without regard to case, because the node keeps the keyword as it was first written.
    if (op.Compare(string("AND")) == 0)
        return BindJunction<TExprAnd>(operands, rangeNames, tables, status);
    if (op.Compare(string("OR")) == 0)
        return BindJunction<TExprOr>(operands, rangeNames, tables, status);
    unsigned short code = CompareCode(op);
    // The code is tested first, so an unknown operator binds no operands and leaves nothing to
    // free.
    if (code == 0 || !BindPair(operands, rangeNames, tables, status, &left, &right))
        return nullptr;
    return new TExprCompare(left, right, code);
}

TovikExpr* SQLLikeNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                           const TovikTableList& tables,
                                           TovikStatus* status) const
{
    // Text and pattern are required, but a missing ESCAPE is normal and reaches the LIKE node as
    // nullptr.
    if (!operand || !pattern)
        return nullptr;
    TovikExpr* text = Bind(operand, rangeNames, tables, status);
    TovikExpr* likePattern = Bind(pattern, rangeNames, tables, status);
    TovikExpr* escapeExpr = Bind(escape, rangeNames, tables, status);
    TovikExpr* like = new TExprCompareLike(text, likePattern, escapeExpr);
    // NOT LIKE is a single syntax node with a flag; here it becomes an ordinary LIKE under a NOT.
    return isNot ? new TExprNot(like) : like;
}

TovikExpr* SQLNegationNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                               const TovikTableList& tables,
                                               TovikStatus* status) const
{
    // -x is 0 - x.
    TovikValue zero;
    // A fresh TovikValue is the one that stands for NULL above, so the zero has to be set. The
    // parser binds the sign tighter than "*", so -6*7 becomes (0-6)*7, which is -42.
    zero.SetInteger(0);
    return new TExprMath(new TExprConstant(zero), Bind(operand, rangeNames, tables, status), '-');
}

TovikExpr* SQLNotNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                          const TovikTableList& tables,
                                          TovikStatus* status) const
{
    // The result is non-null even when the operand did not bind, so a caller must consult the
    // status as well as the pointer.
    return new TExprNot(Bind(operand, rangeNames, tables, status));
}

TovikExpr* SQLFunctionNode::ConvertToTovikExpr(const SimpleVector<string>& rangeNames,
                                               const TovikTableList& tables,
                                               TovikStatus* status) const
{
    // The slots follow the parser's order, not always the written one: POSITION(a IN b) has b
    // first and a second, and TRIM has its string first, the characters second and the mode third.
    TovikExpr* arg1 = Bind(first, rangeNames, tables, status);
    TovikExpr* arg2 = Bind(second, rangeNames, tables, status);
    TovikExpr* arg3 = Bind(third, rangeNames, tables, status);
    // Relies on the order of the function codes: aggregates run from kFuncAvg to kFuncSum and
    // scalar functions lie below them. Subtracting kFuncAvg numbers the aggregates from 0, so
    // kFuncAvg itself becomes 0.
    if (code >= kFuncAvg && code <= kFuncSum) {
        // An aggregate node takes one argument, so the other two have no owner and are freed here;
        // deleting nullptr does nothing.
        delete arg2;
        delete arg3;
        return new TExprAggregate(arg1, code - kFuncAvg, distinct);
    }
    if (code >= 0 && code < kFuncAvg)
        return new TExprScalarFunc(code, arg1, arg2, arg3);
    // No node takes the arguments of a code outside both ranges, so they are freed before giving
    // up.
    delete arg1;
    delete arg2;
    delete arg3;
    return nullptr;
}
