/*
 * Computes, types, prints and analyses the expression trees of a SQL statement. Evaluate runs from
 * the root down: a node computes its operands into TovikValue objects, combines them, and answers
 * false when it has no result. A column reads the row named by the context's recordSet, or else
 * the group's first row. ChooseWildcardTable walks the same tree against a partly bound record set
 * to name a table still to be bound. Aggregates loop over the group's rows or use states gathered
 * earlier through TakeRow, and both ways end in Finish. Integer results that do not fit are
 * reported through the context's outOfRange pointer.
 */
#include "dbengine/sql/TovikExpr.h"

#include <stdint.h>

#include <limits>

#include "Universal/ByteStrings.h"
#include "Universal/NumberText.h"
#include "Universal/ValueStrings.h"
#include "dbengine/sql/WildcardMatch.h"

namespace {

// Evaluation recurses once per level of the tree; the parser bounds the
// depth, and these frames stay small (a value or three each) so that the
// deepest tree it accepts evaluates on a 256 KiB thread stack.
bool EvaluateInto(const TovikExpr* expr, const TovikEvalContext& context, TovikValue& value)
{
    // A nil operand fails just as one that cannot be computed does, so the operators that call
    // this need no nil test of their own.
    return expr && expr->Evaluate(context, value);
}

// An absent operand refers to no table and decides nothing, like a constant.
long ChooseIn(const TovikExpr* expr, const TovikRecSet& recordSet, bool* decisive)
{
    if (!expr) {
        if (decisive)
            *decisive = true;
        return -1;
    }
    return expr->ChooseWildcardTable(recordSet, decisive);
}

// A nil operand prints as empty text, so a tree with a lost operand can still be described.
string ExprText(const TovikExpr* expr)
{
    return expr ? expr->Description() : string();
}

bool IsValid(const TovikExpr* expr)
{
    return expr && expr->Valid();
}

bool HoldsAggregate(const TovikExpr* expr)
{
    return expr && expr->HasAggregate();
}

// Calls `visit` with each operand that is present.
void VisitAll(std::initializer_list<const TovikExpr*> operands, const std::function<void(const TovikExpr&)>& visit)
{
    for (const TovikExpr* operand : operands)
        if (operand)
            visit(*operand);
}

// The pointer is optional: nodes that combine several operands pass nil when they want only the
// table and work out their own verdict from the answers.
void SetDecisive(bool* decisive, bool value)
{
    if (decisive)
        *decisive = value;
}

bool IsNumericType(TovikDataType type)
{
    return type == kTypeInteger || type == kTypeDouble;
}

// Integer arithmetic, worked out whole: false when there is no result (an
// unknown operator, division by zero), never a trap. A result beyond 32
// bits (the most negative number divided by -1 among them) is left to the
// caller to refuse.
bool IntegerMath(char op, int32_t a, int32_t b, int64_t* result)
{
    // One operand is widened before the operation, so the work is done in 64 bits: 2147483647 + 1
    // gives 2147483648 instead of overflowing, and the largest product of two 32-bit numbers, 2 to
    // the power 62, still fits.
    switch (op) {
    case '+':
        *result = (int64_t)a + b;
        return true;
    case '-':
        *result = (int64_t)a - b;
        return true;
    case '*':
        *result = (int64_t)a * b;
        return true;
    case '/':
        // Integer division by zero is undefined in C++, so it is turned down before the division.
        // Other quotients are cut toward zero: 7 / 2 gives 3 and -7 / 2 gives -3.
        if (b == 0)
            return false;
        *result = (int64_t)a / b;
        return true;
    default:
        return false;
    }
}

// A value's number as a whole number, as GetInteger reads it, but a
// String's number in 64 bits, so that one beyond 32 bits is not taken for
// another.
int64_t WholeNumber(const TovikValue& value)
{
    // For example, the text '4294967297' cut to 32 bits would read as 1 and so equal the Integer
    // 1; kept whole, it compares as greater.
    return value.GetType() == kTypeString ? uatoll(value.GetString().CString()) : value.GetInteger();
}

bool DoubleMath(char op, double a, double b, double* result)
{
    switch (op) {
    case '+':
        *result = a + b;
        return true;
    case '-':
        *result = a - b;
        return true;
    case '*':
        *result = a * b;
        return true;
    case '/':
        *result = a / b;  // IEEE: an infinity or a NaN, never a trap
        return true;
    default:
        return false;
    }
}

// Whether a three-way comparison's sign satisfies the operator.
bool SignSatisfies(unsigned short op, int sign)
{
    switch (op) {
    case kCompareEqual:
        return sign == 0;
    case kCompareNotEqual:
        return sign != 0;
    case kCompareLess:
        return sign < 0;
    case kCompareLessOrEqual:
        return sign <= 0;
    case kCompareGreater:
        return sign > 0;
    case kCompareGreaterOrEqual:
        return sign >= 0;
    // An operator code outside the known six holds for no pair of values, so the comparison yields
    // 0 rather than failing.
    default:
        return false;
    }
}

// Doubles compare apart from the sign: a NaN on either side fails every
// operator but "!=".
bool DoublesSatisfy(unsigned short op, double a, double b)
{
    // A sign cannot express "unordered": with a NaN both a < b and a > b are false, which would
    // come out as sign 0 and make "==" hold. The operators are therefore applied to the doubles
    // directly.
    switch (op) {
    case kCompareEqual:
        return a == b;
    case kCompareNotEqual:
        return a != b;
    case kCompareLess:
        return a < b;
    case kCompareLessOrEqual:
        return a <= b;
    case kCompareGreater:
        return a > b;
    case kCompareGreaterOrEqual:
        return a >= b;
    default:
        return false;
    }
}

const char* CompareOperatorText(unsigned short op)
{
    switch (op) {
    case kCompareEqual:
        return "==";
    case kCompareNotEqual:
        return "!=";
    case kCompareLess:
        return "<";
    case kCompareLessOrEqual:
        return "<=";
    case kCompareGreater:
        return ">";
    case kCompareGreaterOrEqual:
        return ">=";
    default:
        return "?";
    }
}

bool StartsWithIgnoringCase(const string& text, const char* prefix, long length)
{
    return text.Length() >= length && ustrcmpi(text.CString(), length, prefix, length) == 0;
}

// A date or time text without its SQL keyword, so that it meets a bare
// String literal on equal terms.
string WithoutDatePrefix(const string& text)
{
    // The space belongs to the prefix and is counted in its length. It also keeps the TIME test
    // from catching a TIMESTAMP text, whose fifth character is an S and not a space.
    if (StartsWithIgnoringCase(text, "DATE ", 5) || StartsWithIgnoringCase(text, "TIME ", 5))
        return mid(text, 5);
    if (StartsWithIgnoringCase(text, "TIMESTAMP ", 10))
        return mid(text, 10);
    return text;
}

bool IsComparedAsText(TovikDataType type)
{
    return type == kTypeString || type == kTypeDate || type == kTypeTime ||
           type == kTypeTimestamp;
}

// "(a AND b)"
string JoinedDescription(const TovikExprList& operands, const char* separator)
{
    // The parentheses are written whatever the count, so one operand gives "(a)" and an empty list
    // gives "()". A nil operand leaves its place empty between the separators.
    string text("(");
    for (unsigned long i = 0; i < operands.count; ++i) {
        if (i > 0)
            text += separator;
        text += ExprText(operands.items[i]);
    }
    return text + string(")");
}

// AND and OR: the first computed operand whose truth equals `decider`
// decides the result; a failed operand is noted and passed over, so a later
// deciding operand still decides.
bool EvaluateJunction(const TovikExprList& operands, bool decider, const TovikEvalContext& context,
                      TovikValue& result)
{
    TovikValue value;
    bool failed = false;
    for (unsigned long i = 0; i < operands.count; ++i) {
        if (!EvaluateInto(operands.items[i], context, value)) {
            failed = true;
            // The failed operand may have written part of a result into `value`. Skipping the
            // truth test keeps that leftover from deciding the junction.
            continue;
        }
        if ((value.GetInteger() != 0) == decider) {
            result.SetInteger(decider ? 1 : 0);
            return true;
        }
    }
    // No computed operand matched the decider, so the result is its opposite: 1 for AND, 0 for OR.
    // If an operand failed, that value is written but the answer is false. So an AND over a failed
    // operand and a 0 computes to 0, while one over a failed operand and a 1 cannot be computed.
    // An empty AND gives 1 and an empty OR gives 0.
    result.SetInteger(decider ? 0 : 1);
    return !failed;
}

// The last operand's table, unless a decisive operand that names a table
// stops the scan; a non-decisive operand on the way makes the answer
// non-decisive.
long ChooseInJunction(const TovikExprList& operands, const TovikRecSet& recordSet, bool* decisive)
{
    long answer = -1;
    bool allDecisive = true;
    for (unsigned long i = 0; i < operands.count; ++i) {
        bool operandDecisive = true;
        // Each operand overwrites the answer of the one before. If the first names table 2 without
        // being decisive and the second decisively names table 0, the scan stops with table 0, and
        // the junction is still not decisive because allDecisive remembers the first.
        answer = ChooseIn(operands.items[i], recordSet, &operandDecisive);
        if (answer != -1 && operandDecisive)
            break;
        if (!operandDecisive)
            allDecisive = false;
    }
    SetDecisive(decisive, allDecisive);
    return answer;
}

// An empty list is valid; a single nil or incomplete operand makes the whole list invalid.
bool AllValid(const TovikExprList& operands)
{
    for (unsigned long i = 0; i < operands.count; ++i)
        if (!IsValid(operands.items[i]))
            return false;
    return true;
}

bool AnyAggregate(const TovikExprList& operands)
{
    for (unsigned long i = 0; i < operands.count; ++i)
        if (HoldsAggregate(operands.items[i]))
            return true;
    return false;
}

}  // namespace

void DeleteExprs(TovikExprList& exprs)
{
    // Nil items need no test, since deleting nil does nothing. Resetting the count makes a second
    // call harmless, for instance the one in a junction's destructor after the list was already
    // emptied.
    for (unsigned long i = 0; i < exprs.count; ++i)
        delete exprs.items[i];
    exprs.count = 0;
}

TovikDataType TovikExpr::GetType(const TovikTableList*) const
{
    // Suits the nodes whose result is a truth value: comparisons, LIKE, NOT, AND and OR write 0 or
    // 1 with SetInteger and keep this default.
    return kTypeInteger;
}

bool TovikExpr::EvaluateInIsolation(TovikValue& result, TovikDatabase* database, bool* outOfRange) const
{
    // With no record set, group or tables in the context, a column or an aggregate anywhere in the
    // tree answers false, so this suits expressions made of constants, operators and functions.
    return Evaluate(TovikEvalContext(nullptr, nullptr, nullptr, database, outOfRange), result);
}

void TovikExpr::ListAggregates(SimpleVector<const TExprAggregate*>& found) const
{
    // The recursion ends at nodes without operands, whose ForEachOperand does nothing, and at
    // aggregates, whose override adds the node itself and does not descend. The aggregates are
    // found in operand order, from left to right.
    ForEachOperand([&found](const TovikExpr& operand) { operand.ListAggregates(found); });
}

void TovikExpr::ListColumns(SimpleVector<const TExprField*>& found) const
{
    // Works like ListAggregates, but a column adds itself, and an aggregate adds nothing and hides
    // the columns of its argument.
    ForEachOperand([&found](const TovikExpr& operand) { operand.ListColumns(found); });
}

// ---- Constant ----

TovikDataType TExprConstant::GetType(const TovikTableList*) const
{
    return value.GetType();
}

bool TExprConstant::Evaluate(const TovikEvalContext&, TovikValue& result) const
{
    result = value;
    return true;
}

string TExprConstant::Description() const
{
    switch (value.GetType()) {
    case kTypeNone:
        return string("NULL");
    case kTypeString:
        return string("'") + value.GetString() + string("'");
    case kTypeInteger:
        return value.GetString();
    default:
        return string("???");
    }
}

long TExprConstant::ChooseWildcardTable(const TovikRecSet&, bool* decisive) const
{
    SetDecisive(decisive, true);
    return -1;
}

// ---- Column reference ----

TovikDataType TExprField::GetType(const TovikTableList* tables) const
{
    if (!tables || tableIndex < 0 || (unsigned long)tableIndex >= tables->count)
        return kTypeNone;
    const TovikTable* table = tables->items[tableIndex];
    if (!table || columnNumber < 0 || columnNumber >= table->QtyColumns())
        return kTypeNone;
    const TovikColumnInfo* column = table->Column(columnNumber);
    // A column's type is the type of its default value. An unknown table or column gives kTypeNone
    // instead of failing.
    return column ? column->defaultValue.GetType() : kTypeNone;
}

bool TExprField::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    // Outside a row (while aggregating) a column reads the group's first row.
    const TovikRecSet* recordSet = context.recordSet;
    if (!recordSet && context.group && context.group->count > 0)
        recordSet = context.group->items[0];
    if (!recordSet || tableIndex < 0 || !context.tables ||
        (unsigned long)tableIndex >= context.tables->count)
        return false;
    // The same FROM position indexes both rowIDs and tables, so the two must run in the same
    // order. kInvalidRowID marks a table with no row bound yet: the column then cannot be
    // computed, and an enclosing AND or OR can still be decided by its other operands.
    unsigned long rowID = recordSet->rowIDs[tableIndex];
    const TovikTable* table = context.tables->items[tableIndex];
    if (rowID == kInvalidRowID || !table)
        return false;
    return table->GetValue(rowID, columnNumber, result);
}

string TExprField::Description() const
{
    // Position 0 prints as A and position 1 as B, so column 3 of the second FROM table is "B.3".
    // Starting from a string makes each + join text instead of adding numbers.
    return string("") + (char)('A' + tableIndex) + string(".") + ultoa(columnNumber);
}

long TExprField::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    SetDecisive(decisive, true);
    // A column depends on one table only, so its answer is decisive: either that table is unbound
    // and named here, or nothing remains to be bound for it. The sign test comes first because the
    // position is used as an index.
    return tableIndex >= 0 && recordSet.rowIDs[tableIndex] == kInvalidRowID ? tableIndex : -1;
}

void TExprField::ListColumns(SimpleVector<const TExprField*>& found) const
{
    found.push_back(this);
}

// ---- Arithmetic ----

TovikDataType TExprMath::GetType(const TovikTableList* tables) const
{
    if (!left || !right)
        return kTypeNone;
    // These rules have to agree with the choices Evaluate makes on the actual values, or the
    // announced type would differ from the computed one. A String on the left allows only a join;
    // otherwise one number is enough to make the result numeric, and one Double makes it a Double.
    TovikDataType l = left->GetType(tables), r = right->GetType(tables);
    if (l == kTypeString)
        return op == '+' ? kTypeString : kTypeNone;
    if (IsNumericType(l) || IsNumericType(r))
        return l == kTypeDouble || r == kTypeDouble ? kTypeDouble : kTypeInteger;
    return kTypeNone;
}

bool TExprMath::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    // The left value is computed straight into `result`, so the right one needs a value of its
    // own. When the right side fails, `result` still holds the left operand.
    if (!EvaluateInto(left, context, result))
        return false;
    TovikValue rightValue;
    if (!EvaluateInto(right, context, rightValue))
        return false;
    TovikDataType l = result.GetType(), r = rightValue.GetType();
    // Only the left type makes a text join: 'a' + 1 is a1, 1 + 'a' is 1.
    if (l == kTypeString) {
        if (op != '+')
            return false;
        result.SetText(result.GetString() + rightValue.GetString(), kTypeString);
        return true;
    }
    // One Double operand moves the whole operation to doubles: 1 / 2 is 0, but 1 / 2.0 is 0.5.
    // Division by zero also differs, giving an infinity or a NaN here and no result between
    // Integers.
    if (l == kTypeDouble || r == kTypeDouble) {
        double value;
        if (!DoubleMath(op, result.GetDouble(), rightValue.GetDouble(), &value))
            return false;
        result.SetDouble(value);
        return true;
    }
    if (l == kTypeInteger || r == kTypeInteger) {
        int64_t value;
        const bool computed =
            IntegerMath(op, (int32_t)result.GetInteger(), (int32_t)rightValue.GetInteger(), &value);
        // Two failures are kept apart. 2000000000 + 2000000000 is computed as 4000000000, does not
        // fit, and is noted in the context so that the statement fails. Division by zero has no
        // computed value: it only answers false, without the note.
        if (!computed || !FitsInteger(value)) {
            if (computed)
                context.NoteOutOfRange();
            // No result: an Integer NULL rather than the left operand's value.
            result.SetNull(kTypeInteger);
            return false;
        }
        result.SetInteger((long)value);
        return true;
    }
    return false;
}

string TExprMath::Description() const
{
    return string("(") + ExprText(left) + string(" ") + op + string(" ") +
           ExprText(right) + string(")");
}

long TExprMath::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    long a = ChooseIn(left, recordSet, nullptr);
    long b = ChooseIn(right, recordSet, nullptr);
    SetDecisive(decisive, a != -1 || b != -1);
    return a != -1 ? a : b;
}

void TExprMath::ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const
{
    VisitAll({left, right}, visit);
}

// ---- Comparison ----

bool TExprCompare::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    if (!EvaluateInto(left, context, result))
        return false;
    TovikValue rightValue;
    if (!EvaluateInto(right, context, rightValue))
        return false;
    TovikDataType l = result.GetType(), r = rightValue.GetType();
    // A Boolean on either side turns both into Booleans. Setting l and r as well steers the pair
    // past the text and Double branches below, so it is compared as whole numbers.
    if (l == kTypeBoolean || r == kTypeBoolean) {
        result.CoerceToType(kTypeBoolean);
        rightValue.CoerceToType(kTypeBoolean);
        l = r = kTypeBoolean;
    }
    // How two values compare follows their kinds together, never the side
    // each stands on, so that a < b and b > a agree: a number against a
    // text reads the text's leading number (as a number column stores it),
    // and otherwise a text, date or time on either side compares as text,
    // a date or time without its type word against another kind.
    const bool numberAgainstText =
        (IsNumericType(l) && r == kTypeString) || (IsNumericType(r) && l == kTypeString);
    bool holds;
    // The order of the branches decides the outcome: the Integer 10 against the text '9' compares
    // as numbers and is greater, while the texts '10' and '9' compare as text, where '1' sorts
    // before '9' and the first is less.
    if (!numberAgainstText && (IsComparedAsText(l) || IsComparedAsText(r))) {
        string a = result.GetString(), b = rightValue.GetString();
        // Two values of the same type carry the same type word, so it cannot affect their order
        // and is left in place. With different types it is removed from the date or time side
        // only; a String is compared as written.
        if (l != r) {
            if (l != kTypeString && IsComparedAsText(l))
                a = WithoutDatePrefix(a);
            if (r != kTypeString && IsComparedAsText(r))
                b = WithoutDatePrefix(b);
        }
        holds = SignSatisfies(op, a.CompareWithCase(b));
    } else if (l == kTypeDouble || r == kTypeDouble) {
        holds = DoublesSatisfy(op, result.GetDouble(), rightValue.GetDouble());
    } else {
        // The sign comes from two comparisons and not from a - b, because the difference of two
        // 64-bit numbers read from texts could overflow.
        const int64_t a = WholeNumber(result), b = WholeNumber(rightValue);
        holds = SignSatisfies(op, a < b ? -1 : a > b ? 1 : 0);
    }
    result.SetInteger(holds ? 1 : 0);
    return true;
}

string TExprCompare::Description() const
{
    return string("(") + ExprText(left) + string(" ") + string(CompareOperatorText(op)) +
           string(" ") + ExprText(right) + string(")");
}

long TExprCompare::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    long a = ChooseIn(left, recordSet, nullptr);
    long b = ChooseIn(right, recordSet, nullptr);
    if (a == -1) {
        SetDecisive(decisive, true);
        return b;
    }
    // Binding the left table is enough only if the right side needs no table or the same one. With
    // tables 0 and 1 both unbound, the answer is 0 and not decisive; once 0 is bound, the left
    // side gives -1 and the answer becomes 1, now decisive.
    SetDecisive(decisive, b == -1 || b == a);
    return a;
}

void TExprCompare::ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const
{
    VisitAll({left, right}, visit);
}

// ---- LIKE ----

TExprCompareLike::~TExprCompareLike()
{
    delete operand;
    delete pattern;
    delete escape;
}

bool TExprCompareLike::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    // The operands go into values of their own, so unlike in arithmetic and comparison `result`
    // stays untouched until the match is known.
    TovikValue text, patternValue;
    if (!EvaluateInto(operand, context, text) || !EvaluateInto(pattern, context, patternValue))
        return false;
    unsigned char escapeChar = 0;
    if (escape) {
        TovikValue escapeValue;
        if (!escape->Evaluate(context, escapeValue))
            return false;
        string escapeText = escapeValue.GetString();
        // An ESCAPE text that is empty or longer than one character makes the condition impossible
        // to compute, which is not the same as a mismatch: a NOT above it fails too instead of
        // turning it into 1.
        if (escapeText.Length() != 1)
            return false;
        escapeChar = (unsigned char)escapeText.CString()[0];
    }
    bool matches = WildcardMatch(text.GetString(), patternValue.GetString(), escapeChar);
    result.SetInteger(matches ? 1 : 0);
    return true;
}

string TExprCompareLike::Description() const
{
    string text = ExprText(operand) + string(" LIKE ") + ExprText(pattern);
    if (escape)
        text += string(" ESCAPE ") + escape->Description();
    return text;
}

long TExprCompareLike::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    long a = ChooseIn(operand, recordSet, nullptr);
    long b = ChooseIn(pattern, recordSet, nullptr);
    long c = escape ? ChooseIn(escape, recordSet, nullptr) : -1;
    // The first unbound table in the order operand, pattern, escape is the answer, and it is
    // decisive when the remaining parts name no table or the same one. Answers of 0, 1 and -1 give
    // table 0, not decisive; -1, 1 and -1 give table 1, decisive.
    if (a == -1 && b == -1) {
        SetDecisive(decisive, true);
        return c;
    }
    if (a == -1) {
        SetDecisive(decisive, c == -1 || c == b);
        return b;
    }
    SetDecisive(decisive, (b == -1 || b == a) && (c == -1 || c == a));
    return a;
}

bool TExprCompareLike::Valid() const
{
    return IsValid(operand) && IsValid(pattern);
}

bool TExprCompareLike::HasAggregate() const
{
    return HoldsAggregate(operand) || HoldsAggregate(pattern);
}

void TExprCompareLike::ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const
{
    VisitAll({operand, pattern, escape}, visit);
}

// ---- NOT ----

bool TExprNot::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    if (!EvaluateInto(operand, context, result))
        return false;
    // Truth is read as an integer, so 5 becomes 0 and 0 becomes 1. A NULL reads as 0, so its
    // negation is 1 and not NULL.
    result.SetInteger(result.GetInteger() == 0 ? 1 : 0);
    return true;
}

string TExprNot::Description() const
{
    return string("NOT ") + ExprText(operand);
}

long TExprNot::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    return ChooseIn(operand, recordSet, decisive);
}

bool TExprNot::Valid() const
{
    return IsValid(operand);
}

bool TExprNot::HasAggregate() const
{
    return HoldsAggregate(operand);
}

void TExprNot::ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const
{
    VisitAll({operand}, visit);
}

// ---- AND, OR ----

template <bool kIsOr>
bool TExprJunctionOf<kIsOr>::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    return EvaluateJunction(operands, kIsOr, context, result);
}

template <bool kIsOr>
string TExprJunctionOf<kIsOr>::Description() const
{
    return JoinedDescription(operands, kIsOr ? " OR " : " AND ");
}

template <bool kIsOr>
long TExprJunctionOf<kIsOr>::ChooseWildcardTable(const TovikRecSet& recordSet,
                                                 bool* decisive) const
{
    return ChooseInJunction(operands, recordSet, decisive);
}

template <bool kIsOr>
bool TExprJunctionOf<kIsOr>::Valid() const
{
    return AllValid(operands);
}

template <bool kIsOr>
bool TExprJunctionOf<kIsOr>::HasAggregate() const
{
    return AnyAggregate(operands);
}

template <bool kIsOr>
void TExprJunctionOf<kIsOr>::ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const
{
    for (unsigned long i = 0; i < operands.count; ++i)
        VisitAll({operands.items[i]}, visit);
}

// The template's members are defined in this source while the header declares both instantiations
// extern. Without these two lines, other sources that use TExprAnd or TExprOr would not link.
template class TExprJunctionOf<false>;
template class TExprJunctionOf<true>;

// ---- Scalar functions ----

TExprScalarFunc::~TExprScalarFunc()
{
    delete first;
    delete second;
    delete third;
}

TovikDataType TExprScalarFunc::GetType(const TovikTableList*) const
{
    return TovikFuncResultType(code);
}

bool TExprScalarFunc::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    // An absent argument stays absent, so a function that needs it refuses.
    TovikValue a, b, c;
    if ((first && !first->Evaluate(context, a)) || (second && !second->Evaluate(context, b)) ||
        (third && !third->Evaluate(context, c)))
        return false;
    // Passing nil for an absent argument, not an empty value, lets the function tell "not given"
    // from a NULL that was given.
    return TovikFuncEval(code, context.database, first ? &a : nullptr, second ? &b : nullptr,
                         third ? &c : nullptr, &result);
}

string TExprScalarFunc::Description() const
{
    string text = TovikFuncName(code) + string("(");
    const TovikExpr* const arguments[] = {first, second, third};
    bool any = false;
    for (const TovikExpr* argument : arguments) {
        if (!argument)
            continue;
        // The comma depends on whether something was already printed and not on the position, so
        // an absent first argument leaves no leading comma.
        if (any)
            text += ", ";
        text += argument->Description();
        any = true;
    }
    return text + string(")");
}

long TExprScalarFunc::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    bool fa = true, fb = false, fc = false;
    long a = first ? first->ChooseWildcardTable(recordSet, &fa) : -1;
    long b = second ? second->ChooseWildcardTable(recordSet, &fb) : -1;
    long c = third ? third->ChooseWildcardTable(recordSet, &fc) : -1;
    // Equal answers mean that no argument names an unbound table or that all three name the same
    // one. The flags of an absent second or third argument stay false, so a call with fewer
    // arguments and no unbound table answers -1 and is not decisive.
    if (a == b && b == c) {
        // Without table references a function decides nothing.
        SetDecisive(decisive, fa && fb && fc);
        return a;
    }
    // The first argument that names a table wins. Answers of -1, 2 and 2 give table 2, decisive;
    // -1, 2 and 3 also give table 2, but not decisive, since table 3 would still be missing.
    long answer = a != -1 ? a : b != -1 ? b : c;
    SetDecisive(decisive, (a == -1 || a == answer) && (b == -1 || b == answer) &&
                              (c == -1 || c == answer));
    return answer;
}

bool TExprScalarFunc::HasAggregate() const
{
    return HoldsAggregate(first) || HoldsAggregate(second) || HoldsAggregate(third);
}

void TExprScalarFunc::ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const
{
    VisitAll({first, second, third}, visit);
}

// ---- Aggregates ----

namespace {

// Indexed by the aggregate's kind, so the order must match TovikAggregateKind, from AVG at 0 to
// SUM at 4.
const char* const kAggregateNames[] = {"AVG", "COUNT", "MAX", "MIN", "SUM"};

// The argument's values over the group without repeats, in group order;
// values compare as Equals does (a NULL equals a NULL, texts ignore case).
void CollectDistinct(const TovikExpr* argument, const TovikRecSetList& group,
                     TovikEvalContext& rowContext, SimpleVector<TovikValue*>& values)
{
    TovikValue working;
    for (unsigned long i = 0; i < group.count; ++i) {
        rowContext.recordSet = group.items[i];
        // The answer is not tested: a row whose argument cannot be computed takes part with
        // whatever `working` holds afterwards, which can be the value of the row before. TakeRow
        // treats such rows the same way.
        argument->Evaluate(rowContext, working);
        bool seen = false;
        for (unsigned long j = 0; j < values.count && !seen; ++j)
            seen = values.items[j]->Equals(working);
        // `working` is overwritten by the next row, so each new value is kept as a heap copy. The
        // caller owns these copies and must delete them.
        if (!seen)
            values.push_back(new TovikValue(working));
    }
}

}  // namespace

bool TExprAggregate::GathersByRow() const
{
    if (kind < kAggregateAvg || kind > kAggregateSum)
        return false;
    // Without an argument only COUNT has a meaning, that of COUNT(*), which needs nothing but the
    // number of rows.
    if (!argument)
        return kind == kAggregateCount;
    // An argument that itself holds an aggregate is ruled out because rows are taken in with a
    // context of one row and no group, where the inner aggregate could not be computed.
    return !UsesDistinctValues() && !argument->HasAggregate();
}

bool TExprAggregate::UsesDistinctValues() const
{
    // The least and the greatest value are the same over each value once.
    return distinct && argument && kind != kAggregateMax && kind != kAggregateMin;
}

void TExprAggregate::TakeValue(const TovikValue& value, TovikDataType type, TovikAggregateState& state) const
{
    if (kind == kAggregateMax || kind == kAggregateMin) {
        const bool wantGreater = kind == kAggregateMax;
        // The first value is taken without a comparison, because `best` means nothing until a row
        // has been counted. This relies on `rows` being increased only at the end of the method.
        bool replaces = state.rows == 0;
        if (!replaces && type == kTypeInteger) {
            long a = value.GetInteger(), b = state.best.GetInteger();
            replaces = wantGreater ? a > b : a < b;
        } else if (!replaces && type == kTypeDouble) {
            double a = value.GetDouble(), b = state.best.GetDouble();
            replaces = wantGreater ? a > b : a < b;
        } else if (!replaces) {
            // As < compares two values of one such type: byte by byte,
            // letter case counting.
            int sign = value.GetString().CompareWithCase(state.best.GetString());
            replaces = wantGreater ? sign > 0 : sign < 0;
        }
        // The comparisons are strict, so among equal values the earliest row's value stays.
        if (replaces)
            state.best = value;
    } else if (kind == kAggregateAvg || (kind == kAggregateSum && type == kTypeDouble)) {
        // Added in the rows' order, each sum rounded to a Double.
        state.sum += value.GetDouble();
    } else if (kind == kAggregateSum) {
        // The running total is kept in 64 bits and its range is tested only in Finish, so it may
        // leave the Integer range on the way: 2000000000 + 2000000000 - 3000000000 still gives
        // 1000000000.
        state.integerSum += WholeNumber(value);
    }
    ++state.rows;
}

TovikDataType TExprAggregate::ArgumentType(const TovikTableList* tables) const
{
    return argument ? argument->GetType(tables) : kTypeNone;
}

void TExprAggregate::TakeRow(const TovikEvalContext& rowContext, TovikAggregateState& state,
                             TovikDataType argumentType) const
{
    // COUNT of rows needs no value of theirs.
    if (kind == kAggregateCount) {
        // The argument, if there is one, is not even computed, so a row where it is NULL counts
        // too: three rows with one NULL give 3. COUNT with DISTINCT goes through TakeValue
        // instead, which counts the distinct values.
        ++state.rows;
        return;
    }
    // The argument is present here: COUNT has already returned, and both Evaluate and GathersByRow
    // turn down the other kinds without one.
    argument->Evaluate(rowContext, state.working);
    TakeValue(state.working, argumentType, state);
}

bool TExprAggregate::Finish(const TovikAggregateState& state, const TovikTableList* tables,
                            TovikValue& result) const
{
    // The type is worked out again from the tables, so they must be the ones the rows were taken
    // in with; otherwise the result would be read from a field of the state that was not filled.
    const TovikDataType type = argument ? argument->GetType(tables) : kTypeInteger;
    if (kind == kAggregateMax || kind == kAggregateMin) {
        if (type == kTypeInteger)
            result.SetInteger(state.best.GetInteger());
        else if (type == kTypeDouble)
            result.SetDouble(state.best.GetDouble());
        else {
            result.SetText(state.rows > 0 ? state.best.GetString() : string(""), kTypeString);
            // Of a date or time, a value of its type, which compares and
            // shows as the column's values do (not a text with the type
            // word); a NULL among them reads as its text does.
            if (state.rows > 0 && type != kTypeString && IsComparedAsText(type))
                result.CoerceToType(type);
        }
    } else if (kind == kAggregateCount) {
        result.SetInteger((long)state.rows);
    } else if (kind == kAggregateAvg) {
        result.SetDouble(state.rows > 0 ? state.sum / (double)state.rows
                                        : std::numeric_limits<double>::quiet_NaN());
    } else if (type == kTypeDouble) {
        result.SetDouble(state.sum);
    } else if (FitsInteger(state.integerSum)) {
        result.SetInteger((long)state.integerSum);
    } else {
        // Two rows of 2000000000 add up to 4000000000, which lands here. This is the only way
        // Finish answers false, and Finished relies on that when it notes every failure as out of
        // range.
        result.SetNull(kTypeInteger);
        return false;
    }
    return true;
}

bool TExprAggregate::Evaluate(const TovikEvalContext& context, TovikValue& result) const
{
    if (!context.group || (!argument && kind != kAggregateCount) || kind < kAggregateAvg ||
        kind > kAggregateSum)
        return false;
    // A node finds its state by its own address in the list. One that is not listed, such as a SUM
    // with DISTINCT, which cannot be gathered by row, falls through to the loops over the group
    // below.
    if (const TovikGatheredAggregates* gathered = context.gathered)
        for (unsigned long i = 0; i < gathered->nodes->count; ++i)
            if (gathered->nodes->items[i] == this)
                return Finished(gathered->states[i], context, result);
    // The row context passes on the caller's outOfRange pointer, so an Integer overflow inside the
    // argument, as in SUM(a * b), still reaches the statement even though the row's failed answer
    // is not tested.
    const TovikRecSetList& group = *context.group;
    // Each row of the group in a context of its own: that row, no group.
    TovikEvalContext rowContext(nullptr, nullptr, context.tables, context.database, context.outOfRange);
    TovikAggregateState state;
    if (!UsesDistinctValues()) {
        const TovikDataType type = ArgumentType(context.tables);
        for (unsigned long i = 0; i < group.count; ++i) {
            rowContext.recordSet = group.items[i];
            TakeRow(rowContext, state, type);
        }
    } else {
        // Each value once, as the first row that has it gives it.
        SimpleVector<TovikValue*> values;
        // Rows of 5, 5 and 7 leave the values 5 and 7, so with DISTINCT the SUM is 12, the COUNT 2
        // and the AVG 6. MAX and MIN do not come this way, so the state holds only sums and a
        // count once the copies are deleted.
        CollectDistinct(argument, group, rowContext, values);
        const TovikDataType type = argument->GetType(context.tables);
        for (unsigned long i = 0; i < values.count; ++i) {
            TakeValue(*values.items[i], type, state);
            delete values.items[i];
        }
    }
    return Finished(state, context, result);
}

bool TExprAggregate::Finished(const TovikAggregateState& state, const TovikEvalContext& context,
                              TovikValue& result) const
{
    if (Finish(state, context.tables, result))
        return true;
    // Finish has no context to write to, so the note is made here, for gathered states and for
    // states filled by the loops alike.
    context.NoteOutOfRange();
    return false;
}

string TExprAggregate::Description() const
{
    // `kind` is a plain long, so its range is tested before it is used as an index; an unknown
    // kind prints an empty name.
    const char* name = kind >= kAggregateAvg && kind <= kAggregateSum ? kAggregateNames[kind] : "";
    string inner = argument ? argument->Description() : string(kind == kAggregateCount ? "*" : "");
    return string(name) + string("(") + inner + string(")");
}

long TExprAggregate::ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const
{
    // COUNT(*) has no argument and so waits for no table: it answers -1, decisive.
    return ChooseIn(argument, recordSet, decisive);
}

void TExprAggregate::ListAggregates(SimpleVector<const TExprAggregate*>& found) const
{
    found.push_back(this);
}

bool TExprAggregate::Valid() const
{
    // A nil argument is legitimate only as the star of COUNT(*). For the other kinds it means the
    // operand was lost, and the tree is incomplete.
    return argument ? argument->Valid() : kind == kAggregateCount;
}
