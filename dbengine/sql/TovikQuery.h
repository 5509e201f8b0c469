// A SELECT bound to the database's tables and ready to run: a nested-loop
// join that enumerates record sets depth first, lets the WHERE choose which
// table to bind next and tests it on partial record sets where that is safe;
// grouping sorts the qualifying record sets by a key text; ordering and
// duplicate removal work on the finished result table.
#pragma once

#include "Universal/SimpleVector.h"
#include "dbengine/sql/TovikExpr.h"
#include "dbengine/storage/TovikTempTable.h"

class TovikDatabase;

class TovikQuery {
public:
    TovikQuery() : database(nullptr), where(nullptr), having(nullptr), distinct(false) {}
    // Deletes the outputs, the WHERE, the HAVING and the GROUP BY columns; a
    // caller that lent a WHERE takes it back first.
    ~TovikQuery();
    TovikQuery(const TovikQuery&) = delete;
    TovikQuery& operator=(const TovikQuery&) = delete;

    // A new result table, owned by the caller; every row remembers the
    // record set it came from. Never fails: expressions that cannot be
    // computed act through the values they leave.
    TovikTempTable* RunQuery();

    // The steps of RunQuery. `row` holds one value per output, reused for
    // every result row; record sets handed in are handed on or freed.
    void ConsiderOutputRecord(TovikTempTable* result, TovikRecSet* recordSet, TovikRow& row);
    void ConsiderAggRecord(TovikRecSetList& list, TovikRecSet* recordSet, TovikRow& row);
    void EvalAggregates(TovikRecSetList& list, TovikTempTable* result, TovikRow& row);
    void SortIntoGroups(TovikRecSetList& list, SimpleVector<unsigned long>& groupStarts);
    bool Evaluate(const TovikExpr* field, const TovikRecSet* recordSet, TovikValue& value);

    TovikDatabase* database;
    TovikTableList tables;  // the FROM list, not owned
    TovikExprList outputs;  // one per result column
    TovikExpr* where;       // or nil
    SimpleVector<TExprField*> groupBy;
    TovikExpr* having;  // or nil
    SimpleVector<long> orderByColumns;     // result column indexes
    SimpleVector<long> orderByDirections;  // +1 ascending, -1 descending
    bool distinct;

private:
    // Whether the WHERE (when there is one) keeps the record set: its value
    // is not 0, whatever its answer.
    bool Qualifies(const TovikRecSet* recordSet);
    // Evaluates every output with the context into the row's values.
    void EvaluateOutputs(const TovikEvalContext& context, TovikRow& row);
};

// The IDs of the table's rows that the WHERE keeps, in the order a query of
// that one table yields them: the rows DELETE and UPDATE change. The WHERE
// is lent and stays the caller's.
void FindRowIDsWhere(TovikDatabase* database, TovikTable* table, TovikExpr* where,
                     SimpleVector<unsigned long>& rowIDs);

// Adds the row unless an existing row equals it in every column (texts
// without regard to case, a NULL equal to a NULL); a duplicate's record set
// is freed.
void AddDistinctRow(TovikTempTable* result, TovikRow& row, TovikRecSet* recordSet);
