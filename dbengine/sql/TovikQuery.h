// A SELECT bound to the database's tables and ready to run: a nested-loop
// join that enumerates record sets depth first, lets the WHERE choose which
// table to bind next and tests it on partial record sets where that is safe;
// grouping sorts the qualifying record sets by a key text; ordering and
// duplicate removal work on the finished result table.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Universal/SimpleVector.h"
#include "dbengine/sql/TovikExpr.h"
#include "dbengine/storage/TovikTempTable.h"

class TovikDatabase;

// The rows a DISTINCT result keeps: a row is added unless an earlier row
// equals it in every column (TovikValue::Equals of the earlier value with
// the new one: texts that differ in letter case only, TovikCaseFolding.h,
// a NULL equal to a NULL). Rows are found by a hash that equal values
// share, so each new row is compared with the few that share its hash, not
// with every earlier row. A value the hash cannot place (a column whose
// values are of kinds that compare across kinds, such as an Integer and a
// Double) makes its row "loose": a loose row is compared with every
// earlier row, and every later row with it, as all rows once were. The
// rows kept are exactly those of comparing all rows.
class TovikDistinctRows {
public:
    // Adds the row unless it is a duplicate; the result takes the record set
    // (which becomes nil) with the row, and a duplicate leaves it and takes
    // the record set of the row it equals, which then has none.
    void Add(TovikTempTable* result, TovikRow& row, TovikRecSet*& recordSet);

private:
    enum Kind { kKindUnset, kKindInteger, kKindDouble, kKindText };
    // The row's hash; false when a value cannot be placed.
    bool Hash(const TovikRow& row, uint64_t& hash);
    // True when the result's row `r` equals the row in every column.
    static bool Equal(const TovikTempTable* result, unsigned long r, const TovikRow& row);

    // Per column: the kind of its values.
    std::vector<Kind> mKinds;
    std::string mFolded;  // a text's folded form, while it is hashed
    std::unordered_multimap<uint64_t, unsigned long> mRowsByHash;  // hash, result row
    std::vector<unsigned long> mLooseRows;
};

class TovikQuery {
public:
    TovikQuery() : database(nullptr), where(nullptr), having(nullptr), distinct(false) {}
    // Deletes the outputs, the WHERE, the HAVING and the GROUP BY columns; a
    // caller that lent a WHERE takes it back first.
    ~TovikQuery();
    TovikQuery(const TovikQuery&) = delete;
    TovikQuery& operator=(const TovikQuery&) = delete;

    // A new result table, owned by the caller; every row remembers the
    // record set it came from. Expressions that cannot be computed act
    // through the values they leave; one whose Integer result does not fit
    // 32 bits sets outOfRange, and the statement must not use the result.
    TovikTempTable* RunQuery();

    // The steps of RunQuery. `row` holds one value per output, reused for
    // every result row; a record set handed in is taken (and becomes nil)
    // when the result or the list keeps it, and stays the caller's when not.
    void ConsiderOutputRecord(TovikTempTable* result, TovikRecSet*& recordSet, TovikRow& row);
    void ConsiderAggRecord(TovikRecSetList& list, TovikRecSet*& recordSet, TovikRow& row);
    void EvalAggregates(TovikRecSetList& list, TovikTempTable* result, TovikRow& row);
    // Puts the record sets in group order; `groupKeys` receives each group's
    // key number, or kNoKey for a group of several keys.
    void SortIntoGroups(TovikRecSetList& list, SimpleVector<unsigned long>& groupStarts,
                        SimpleVector<unsigned long>& groupKeys);
    bool Evaluate(const TovikExpr* field, const TovikRecSet* recordSet, TovikValue& value);

    TovikDatabase* database;
    TovikTableList tables;  // the FROM list, not owned
    // One per result column, then the sort keys that are no result column
    // (hiddenOutputs of them at the end): the result has their columns
    // while it is sorted, and loses them before RunQuery returns it.
    TovikExprList outputs;
    unsigned long hiddenOutputs = 0;
    TovikExpr* where;       // or nil
    SimpleVector<TExprField*> groupBy;
    TovikExpr* having;  // or nil
    SimpleVector<long> orderByColumns;     // result column indexes
    SimpleVector<long> orderByDirections;  // +1 ascending, -1 descending
    bool distinct;
    // Set by RunQuery when an Integer result did not fit 32 bits.
    bool outOfRange = false;
    // Set by RunQuery to the first output that could not be computed (a
    // division by zero) for a row or group it evaluated, or -1. Such a
    // value shows as NULL, which a statement that stores it must not take
    // for a NULL written as such.
    long uncomputedOutput = -1;

    static const unsigned long kNoKey = ~0UL;

private:
    TovikDistinctRows mDistinctRows;
    // Aggregating: the group key of each record set that qualifies (the
    // `index`th of the list), numbered as keys first come, with the records
    // of each key chained in their order; and each aggregate that gathers
    // row by row takes the record in, into its state for the key, while the
    // record is at hand.
    void GatherGroupRow(unsigned long index, const TovikRecSet* recordSet);
    // Each aggregate of mGathered takes the row into its state.
    void TakeGathered(const TovikEvalContext& rowContext, TovikAggregateState* states);
    std::unordered_map<std::string, unsigned long> mKeyNumbers;  // key -> its number
    std::vector<const std::string*> mKeys;                       // by key number
    // By key number: the key with its texts case-folded
    // (TovikCaseFolding.h); keys that fold alike are one group.
    std::vector<std::string> mFoldedKeys;
    std::vector<unsigned long> mFirstOfKey, mLastOfKey;          // by key number
    std::vector<unsigned long> mNextOfKey;                       // by record
    SimpleVector<const TExprAggregate*> mGathered;
    std::vector<TovikDataType> mGatheredTypes;  // each one's ArgumentType
    // By key number: a state per aggregate of mGathered.
    std::vector<std::unique_ptr<TovikAggregateState[]>> mStates;
    std::string mKey;
    std::vector<TovikValue> mKeyParts;  // the GROUP BY values of the record at hand
    // Records that qualified so far while aggregating.
    unsigned long mRowsTaken = 0;
    // Without GROUP BY, when every aggregate gathers row by row, only the
    // first qualifying record set is read again (by a column outside an
    // aggregate): the list keeps that one alone.
    bool mKeepFirstOnly = false;
    // Whether the WHERE (when there is one) keeps the record set: its value
    // is not 0, whatever its answer.
    bool Qualifies(const TovikRecSet* recordSet);
    // Whether the HAVING (when there is one) keeps the group of the context.
    bool HavingHolds(const TovikEvalContext& groupContext) const;
    // Evaluates every output with the context into the row's values.
    void EvaluateOutputs(const TovikEvalContext& context, TovikRow& row);
};

// The IDs of the table's rows that the WHERE keeps, in the order a query of
// that one table yields them: the rows DELETE and UPDATE change. The WHERE
// is lent and stays the caller's. `outOfRange` (may be nil) is set when an
// Integer result did not fit 32 bits: the rows found are then not the
// statement's to change.
void FindRowIDsWhere(TovikDatabase* database, TovikTable* table, TovikExpr* where,
                     SimpleVector<unsigned long>& rowIDs, bool* outOfRange = nullptr);
