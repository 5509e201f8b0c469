// Expression nodes: every scalar expression of a statement (a select item, a
// WHERE or HAVING condition, a SET or INSERT value) is evaluated as a tree of
// these, bound to the FROM tables by position. NULL is a value like any
// other: it reads as 0, 0.0 or the text "NULL" wherever a number or a text is
// needed, and no operator propagates it.
//
// Besides evaluating, a node tells its result type, prints itself (the text
// that names a result column without an alias), names the still unbound FROM
// table it refers to (which drives the join order and the early pruning of
// partial rows), and tells whether it holds an aggregate.
#pragma once

#include <functional>

#include "Universal/QZString.h"
#include "Universal/SimpleVector.h"
#include "dbengine/sql/TovikFunctions.h"
#include "dbengine/storage/RowMap.h"
#include "dbengine/storage/TovikTable.h"
#include "dbengine/storage/TovikTempTable.h"
#include "dbengine/storage/TovikValue.h"

class TovikDatabase;

typedef SimpleVector<TovikTable*> TovikTableList;
typedef SimpleVector<TovikRecSet*> TovikRecSetList;

class TExprAggregate;
class TExprField;
struct TovikGatheredAggregates;

// What an expression is evaluated against. Every part may be absent.
struct TovikEvalContext {
    TovikEvalContext()
        : recordSet(nullptr), group(nullptr), tables(nullptr), database(nullptr), gathered(nullptr),
          outOfRange(nullptr)
    {
    }
    TovikEvalContext(const TovikRecSet* rows, const TovikRecSetList* rowGroup,
                     const TovikTableList* fromTables, TovikDatabase* db, bool* outOfRangeNote = nullptr)
        : recordSet(rows), group(rowGroup), tables(fromTables), database(db), gathered(nullptr),
          outOfRange(outOfRangeNote)
    {
    }

    const TovikRecSet* recordSet;  // the current row of each FROM table
    const TovikRecSetList* group;  // the rows of one group, while aggregating
    const TovikTableList* tables;  // the FROM tables in FROM order
    TovikDatabase* database;       // for the clock functions and LAST_ROWID
    // What some aggregates gathered from the group's rows as they were
    // read; the others go through the group's rows. May be nil.
    const TovikGatheredAggregates* gathered;
    // Set to true when an Integer result (of +, -, *, / or SUM) does not
    // fit 32 bits: the evaluation answers false, and the statement that
    // evaluated fails, whatever it makes of the answer. May be nil.
    bool* outOfRange;

    // Notes an Integer result beyond 32 bits.
    void NoteOutOfRange() const
    {
        if (outOfRange)
            *outOfRange = true;
    }
};

class TovikExpr {
public:
    TovikExpr() {}
    virtual ~TovikExpr() {}
    TovikExpr(const TovikExpr&) = delete;
    TovikExpr& operator=(const TovikExpr&) = delete;

    // The type the node yields, given the FROM tables (may be nil).
    virtual TovikDataType GetType(const TovikTableList* tables) const;
    // Computes the value into `result` and answers true, or answers false
    // when it cannot be computed; `result` then holds whatever was written
    // before the failure. Never stops the program.
    virtual bool Evaluate(const TovikEvalContext& context, TovikValue& result) const = 0;
    virtual string Description() const = 0;
    // The FROM position of a table the node refers to that is unbound in
    // `recordSet`, or -1; `decisive` (may be nil) receives whether binding
    // that one table makes the node computable.
    virtual long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const = 0;
    // Whether the tree is complete (no operand lost in binding).
    virtual bool Valid() const { return true; }
    virtual bool HasAggregate() const { return false; }
    // Calls `visit` with each operand the node holds (absent ones left out).
    virtual void ForEachOperand(const std::function<void(const TovikExpr&)>&) const {}
    // Appends the aggregates of the tree, without those inside an
    // aggregate's argument.
    virtual void ListAggregates(SimpleVector<const TExprAggregate*>& found) const;
    // Appends the columns the tree reads outside its aggregates: what a
    // grouped query reads of a group's first row.
    virtual void ListColumns(SimpleVector<const TExprField*>& found) const;

    // Evaluates with a context that holds only the database (and where to
    // note an Integer result beyond 32 bits).
    bool EvaluateInIsolation(TovikValue& result, TovikDatabase* database, bool* outOfRange = nullptr) const;

    // When not empty, the name of the result column the node produces.
    const string& Name() const { return mName; }
    void SetName(const string& name) { mName = name; }

private:
    string mName;
};

typedef SimpleVector<TovikExpr*> TovikExprList;

// Deletes the expressions of a list and empties it.
void DeleteExprs(TovikExprList& exprs);

class TExprConstant : public TovikExpr {
public:
    explicit TExprConstant(const TovikValue& constant) : value(constant) {}
    TovikDataType GetType(const TovikTableList* tables) const override;
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;

    TovikValue value;
};

class TExprField : public TovikExpr {
public:
    TExprField(long fromPosition, long column) : tableIndex(fromPosition), columnNumber(column) {}
    TovikDataType GetType(const TovikTableList* tables) const override;
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    void ListColumns(SimpleVector<const TExprField*>& found) const override;

    long tableIndex;    // the position in the FROM list, from 0
    long columnNumber;  // as TovikTable::Column counts, 0 being the row ID
};

// The two operands of an arithmetic or comparison node, owned; either may be
// nil (lost in binding), and the node is then not Valid.
struct TovikOperandPair {
    TovikOperandPair(TovikExpr* lhs, TovikExpr* rhs) : left(lhs), right(rhs) {}
    ~TovikOperandPair()
    {
        delete left;
        delete right;
    }
    TovikOperandPair(const TovikOperandPair&) = delete;
    TovikOperandPair& operator=(const TovikOperandPair&) = delete;

    bool BothValid() const { return left && right && left->Valid() && right->Valid(); }
    // Both present and either holds an aggregate.
    bool PairHasAggregate() const
    {
        return left && right && (left->HasAggregate() || right->HasAggregate());
    }

    TovikExpr* left;
    TovikExpr* right;
};

class TExprMath : public TovikExpr, public TovikOperandPair {
public:
    TExprMath(TovikExpr* lhs, TovikExpr* rhs, char opByte) : TovikOperandPair(lhs, rhs), op(opByte)
    {
    }
    TovikDataType GetType(const TovikTableList* tables) const override;
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool Valid() const override { return BothValid(); }
    bool HasAggregate() const override { return PairHasAggregate(); }
    void ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const override;

    char op;  // '+', '-', '*' or '/'
};

// The operator's characters, the first in the high byte of a pair.
enum : unsigned short {
    kCompareEqual = 0x3D3D,         // ==
    kCompareNotEqual = 0x213D,      // !=
    kCompareLess = 0x003C,          // <
    kCompareLessOrEqual = 0x3C3D,   // <=
    kCompareGreater = 0x003E,       // >
    kCompareGreaterOrEqual = 0x3E3D,  // >=
};

class TExprCompare : public TovikExpr, public TovikOperandPair {
public:
    TExprCompare(TovikExpr* lhs, TovikExpr* rhs, unsigned short opCode)
        : TovikOperandPair(lhs, rhs), op(opCode)
    {
    }
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool Valid() const override { return BothValid(); }
    bool HasAggregate() const override { return PairHasAggregate(); }
    void ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const override;

    unsigned short op;  // one of the kCompare codes
};

// NOT LIKE is a TExprNot over this node.
class TExprCompareLike : public TovikExpr {
public:
    TExprCompareLike(TovikExpr* text, TovikExpr* likePattern, TovikExpr* escapeExpr)
        : operand(text), pattern(likePattern), escape(escapeExpr)
    {
    }
    ~TExprCompareLike() override;
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool Valid() const override;
    bool HasAggregate() const override;
    void ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const override;

    TovikExpr* operand;
    TovikExpr* pattern;
    TovikExpr* escape;  // nil without ESCAPE
};

class TExprNot : public TovikExpr {
public:
    explicit TExprNot(TovikExpr* negated) : operand(negated) {}
    ~TExprNot() override { delete operand; }
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool Valid() const override;
    bool HasAggregate() const override;
    void ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const override;

    TovikExpr* operand;
};

// AND and OR evaluate their operands in order; a zero decides an AND (the
// result 0), a non-zero decides an OR (the result 1). One template makes both
// node classes, which differ only in that value and in their keyword.
template <bool kIsOr>
class TExprJunctionOf : public TovikExpr {
public:
    TExprJunctionOf() {}
    ~TExprJunctionOf() override { DeleteExprs(operands); }
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool Valid() const override;
    bool HasAggregate() const override;
    void ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const override;

    TovikExprList operands;  // may hold nil (lost in binding)
};

// Both are instantiated once, with the node code.
extern template class TExprJunctionOf<false>;
extern template class TExprJunctionOf<true>;
typedef TExprJunctionOf<false> TExprAnd;
typedef TExprJunctionOf<true> TExprOr;

class TExprScalarFunc : public TovikExpr {
public:
    TExprScalarFunc(TovikFuncCode funcCode, TovikExpr* arg1, TovikExpr* arg2, TovikExpr* arg3)
        : code(funcCode), first(arg1), second(arg2), third(arg3)
    {
    }
    ~TExprScalarFunc() override;
    TovikDataType GetType(const TovikTableList* tables) const override;
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool HasAggregate() const override;
    void ForEachOperand(const std::function<void(const TovikExpr&)>& visit) const override;

    TovikFuncCode code;
    TovikExpr* first;  // each may be nil
    TovikExpr* second;
    TovikExpr* third;
};

enum TovikAggregateKind : long {
    kAggregateAvg = 0,
    kAggregateCount = 1,
    kAggregateMax = 2,
    kAggregateMin = 3,
    kAggregateSum = 4,
};

// What an aggregate has taken in from the rows it has seen, in their order.
struct TovikAggregateState {
    TovikAggregateState() : sum(0.0), integerSum(0), rows(0) {}

    // The argument's value for the last row; a row whose argument cannot be
    // computed leaves in it what the computation wrote over it.
    TovikValue working;
    TovikValue best;      // MAX and MIN: the value so far
    double sum;          // AVG, and SUM of Doubles
    int64_t integerSum;  // SUM of anything else, whole: no row count can take it past 64 bits
    unsigned long rows;  // the values taken in
};

class TExprAggregate : public TovikExpr {
public:
    TExprAggregate(TovikExpr* arg, long aggregateKind, bool isDistinct)
        : argument(arg), kind(aggregateKind), distinct(isDistinct)
    {
    }
    ~TExprAggregate() override { delete argument; }
    bool Evaluate(const TovikEvalContext& context, TovikValue& result) const override;
    string Description() const override;
    long ChooseWildcardTable(const TovikRecSet& recordSet, bool* decisive) const override;
    bool Valid() const override;
    bool HasAggregate() const override { return true; }
    // Itself: its argument's aggregates are its own affair.
    void ListAggregates(SimpleVector<const TExprAggregate*>& found) const override;
    // None: the columns of its argument are read over the whole group.
    void ListColumns(SimpleVector<const TExprField*>&) const override {}

    // Whether the result can be gathered a row at a time (TakeRow), in the
    // group's order, without keeping the rows: not so where DISTINCT
    // compares each value with the earlier ones.
    bool GathersByRow() const;
    // Takes in the row of `rowContext` (a context of that one row), given
    // ArgumentType(rowContext.tables): the tables' columns decide it, so a
    // run over many rows asks it once.
    void TakeRow(const TovikEvalContext& rowContext, TovikAggregateState& state, TovikDataType argumentType) const;
    TovikDataType ArgumentType(const TovikTableList* tables) const;
    // The result of the rows taken in; false when it is an Integer SUM
    // beyond 32 bits (the result is then an Integer NULL).
    bool Finish(const TovikAggregateState& state, const TovikTableList* tables, TovikValue& result) const;

    TovikExpr* argument;  // nil for COUNT(*)
    long kind;            // a TovikAggregateKind
    bool distinct;

private:
    // Whether the result is of the argument's values each taken once
    // (COUNT, SUM and AVG with DISTINCT).
    bool UsesDistinctValues() const;
    // Takes in one value of the argument.
    void TakeValue(const TovikValue& value, TovikDataType type, TovikAggregateState& state) const;
    // Finish, noting in the context a result beyond 32 bits.
    bool Finished(const TovikAggregateState& state, const TovikEvalContext& context, TovikValue& result) const;
};

// The aggregates of one group gathered row by row while its rows were read:
// the state of `nodes[i]` is `states[i]`.
struct TovikGatheredAggregates {
    const SimpleVector<const TExprAggregate*>* nodes;
    const TovikAggregateState* states;
};
